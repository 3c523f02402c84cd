// The player's state in a demo rebuilt from DZip's packed form: the packer keeps the changes of
// Quake's client data since the last frame; here they are applied and the message written back
// with the fields Quake sends for those values.
#include <bit>

#include "archives/dzip_rebuild.h"

namespace archives::dzip_packed {

namespace {

// The packed form's flags for the player's state (its first byte also holds the message's
// identifier in bits 4 to 7).
enum PlayerChange : std::uint64_t {
    kPlayerVelocity2 = 1ull << 0,
    kPlayerVelocity0 = 1ull << 1,
    kPlayerVelocity1 = 1ull << 2,
    // Bit 3 asks for a second flag byte because bits 4 to 7 of the first hold the identifier; the
    // later bytes use their top bit for this.
    kPlayerMoreBits = 1ull << 3,
    kPlayerWeaponFrame = 1ull << 8,
    kPlayerOnGround = 1ull << 9,
    kPlayerPunch0 = 1ull << 10,
    kPlayerAmmo = 1ull << 11,
    kPlayerHealth = 1ull << 12,
    kPlayerItems = 1ull << 13,
    kPlayerArmor = 1ull << 14,
    kPlayerMoreBits1 = 1ull << 15,
    kPlayerIdealPitch = 1ull << 16,
    kPlayerShells = 1ull << 17,
    kPlayerNails = 1ull << 18,
    kPlayerRockets = 1ull << 19,
    kPlayerWeapon = 1ull << 20,
    kPlayerWeaponIndex = 1ull << 21,
    kPlayerInWater = 1ull << 22,
    kPlayerMoreBits2 = 1ull << 23,
    kPlayerViewHeight = 1ull << 24,
    kPlayerCells = 1ull << 25,
    kPlayerPunch1 = 1ull << 26,
    kPlayerPunch2 = 1ull << 27,
    kPlayerItemsLeftOut = 1ull << 28,
    kPlayerWeaponFrameWhole = 1ull << 29,
    kPlayerAmmoWhole = 1ull << 30,
    kPlayerMoreBits3 = 1ull << 31,
    // The Whole flags from here on lie above bit 31, so the set of changes needs 64 bits.
    kPlayerArmorWhole = 1ull << 32,
    kPlayerShellsWhole = 1ull << 33,
    kPlayerNailsWhole = 1ull << 34,
    kPlayerRocketsWhole = 1ull << 35,
    kPlayerWeaponWhole = 1ull << 36,
    kPlayerCellsWhole = 1ull << 37,
    kPlayerWeaponAlpha = 1ull << 38,
};

// Quake's client data bits.
enum ClientDataBit : std::uint32_t {
    kViewHeight = 1u << 0,
    kIdealPitch = 1u << 1,
    kPunch0 = 1u << 2,
    kPunch1 = 1u << 3,
    kPunch2 = 1u << 4,
    kVelocity0 = 1u << 5,
    kVelocity1 = 1u << 6,
    kVelocity2 = 1u << 7,
    kItems = 1u << 9,
    kOnGround = 1u << 10,
    kInWater = 1u << 11,
    kWeaponFrame = 1u << 12,
    kArmor = 1u << 13,
    kWeapon = 1u << 14,
    kClientExtend1 = 1u << 15,
    kWeapon2 = 1u << 16,
    kArmor2 = 1u << 17,
    kAmmo2 = 1u << 18,
    kShells2 = 1u << 19,
    kNails2 = 1u << 20,
    kRockets2 = 1u << 21,
    kCells2 = 1u << 22,
    kClientExtend2 = 1u << 23,
    kWeaponFrame2 = 1u << 24,
    kWeaponAlpha = 1u << 25,
};

}  // namespace

// Reads up to five flag bytes, then the flagged values in a fixed order. A value has no tag of its
// own, so reading one out of turn would shift all that follow.
void DemoRebuilder::client_data(Packed& packed, Demo& demo) {
    std::uint64_t changes = packed.byte();
    // Each further byte is read only if the one before asked for it. Bytes 0x08 then 0x02 give
    // 0x0208, which includes kPlayerOnGround. The cast comes before the shift so that the last
    // byte can reach bits 32 and up.
    if (changes & kPlayerMoreBits) changes += static_cast<std::uint64_t>(packed.byte()) << 8;
    if (changes & kPlayerMoreBits1) changes += static_cast<std::uint64_t>(packed.byte()) << 16;
    if (changes & kPlayerMoreBits2) changes += static_cast<std::uint64_t>(packed.byte()) << 24;
    if (changes & kPlayerMoreBits3) changes += static_cast<std::uint64_t>(packed.byte()) << 32;

    // A field without a flag keeps its value from the last client data, since the new state starts
    // as a copy.
    const Player& old = player_;
    Player now = player_;
    // The sum is cut to eight bits, so a result of 260 is stored as 4.
    const auto small = [&](std::uint64_t change, std::uint8_t& field, std::uint8_t before) {
        if (changes & change) field = static_cast<std::uint8_t>(plus(packed.byte(), before));
    };
    // For 16-bit fields. The whole flag wins: with both flags set, one short is read and no step
    // byte.
    const auto wide = [&](std::uint64_t change, std::uint64_t whole, std::int16_t& field,
                          std::int16_t before) {
        if (changes & whole) {
            field = packed.int16();
        } else if (changes & change) {
            const int value = plus(packed.byte(), before);
            // Where the old value fitted in a byte the result wraps within a byte: from 250, a sum
            // of 260 becomes 4. From 300, a sum of 310 stays 310.
            field = (before & 0xff00) ? static_cast<std::int16_t>(value)
                                      : static_cast<std::int16_t>(static_cast<std::uint8_t>(value));
        }
    };
    small(kPlayerVelocity2, now.velocity[2], old.velocity[2]);
    small(kPlayerVelocity0, now.velocity[0], old.velocity[0]);
    small(kPlayerVelocity1, now.velocity[1], old.velocity[1]);
    wide(kPlayerWeaponFrame, kPlayerWeaponFrameWhole, now.weapon_frame, old.weapon_frame);
    // A set flag flips the state and takes no further byte, as for in_water and items_left_out.
    if (changes & kPlayerOnGround) now.on_ground = !old.on_ground;
    small(kPlayerPunch0, now.punch[0], old.punch[0]);
    wide(kPlayerAmmo, kPlayerAmmoWhole, now.ammo, old.ammo);
    if (changes & kPlayerHealth) now.health += packed.int16();
    // The four bytes hold the item bits that flipped: 0x5 with a change of 0x1 becomes 0x4.
    if (changes & kPlayerItems) now.items ^= packed.uint32();
    wide(kPlayerArmor, kPlayerArmorWhole, now.armor, old.armor);
    small(kPlayerIdealPitch, now.ideal_pitch, old.ideal_pitch);
    wide(kPlayerShells, kPlayerShellsWhole, now.shells, old.shells);
    wide(kPlayerNails, kPlayerNailsWhole, now.nails, old.nails);
    wide(kPlayerRockets, kPlayerRocketsWhole, now.rockets, old.rockets);
    wide(kPlayerWeapon, kPlayerWeaponWhole, now.weapon_model, old.weapon_model);
    small(kPlayerWeaponIndex, now.weapon, old.weapon);
    if (changes & kPlayerInWater) now.in_water = !old.in_water;
    small(kPlayerViewHeight, now.view_height, old.view_height);
    wide(kPlayerCells, kPlayerCellsWhole, now.cells, old.cells);
    small(kPlayerPunch1, now.punch[1], old.punch[1]);
    small(kPlayerPunch2, now.punch[2], old.punch[2]);
    if (changes & kPlayerItemsLeftOut) now.items_left_out = !old.items_left_out;
    small(kPlayerWeaponAlpha, now.weapon_alpha, old.weapon_alpha);

    // This part is optional, so its identifier is only peeked at; another message is left for the
    // caller to read.
    if ((packed.peek() & 0xf0) == kClientForces) {
        std::uint32_t forces = packed.byte();
        if (forces & kForcePlayerMoreBits) forces |= static_cast<std::uint32_t>(packed.byte()) << 8;
        // Forces are toggled too: one stays on in later frames until it is named again.
        now.forced ^= forces & kPlayerForceBits;
    }
    // Must come before player_ is replaced: the writer compares the new weapon_alpha with the one
    // still in player_, and after the assignment they would always be equal.
    write_client_data(now, demo);
    player_ = now;
}

// Builds the fields first and gathers their bits on the way, because the length of the head is
// known only once the last field is done.
void DemoRebuilder::write_client_data(const Player& now, Demo& demo) const {
    // Only the bit depends on items_left_out; the four bytes of items are written below either
    // way.
    std::uint32_t bits = now.items_left_out ? 0u : static_cast<std::uint32_t>(kItems);
    MessageBytes fields;
    const auto low_byte = [&](int value, int usual, std::uint32_t bit, std::uint32_t force) {
        // Only the low byte is compared. A weapon frame of 256 has low byte 0 and is left out
        // here, while high_byte later writes its 1. A force writes a field that has its usual
        // value.
        if ((value & 0xff) != usual || (now.forced & force)) {
            bits |= bit;
            fields.push_back(static_cast<std::uint8_t>(value & 0xff));
        }
    };
    const auto high_byte = [&](std::int16_t value, std::uint32_t bit) {
        if ((value >> 8) != 0) {
            bits |= bit;
            fields.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
        }
    };
    // Writes the lowest byte first, as Quake's messages store numbers.
    const auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            fields.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    low_byte(now.view_height, kUsualViewHeight, kViewHeight, kForceViewHeight);
    low_byte(now.ideal_pitch, 0, kIdealPitch, kForceIdealPitch);
    // Punch and velocity alternate axis by axis, which is the order the client reads them in.
    low_byte(now.punch[0], 0, kPunch0, kForcePunch0);
    low_byte(now.velocity[0], 0, kVelocity0, kForceVelocity0);
    low_byte(now.punch[1], 0, kPunch1, kForcePunch1);
    low_byte(now.velocity[1], 0, kVelocity1, kForceVelocity1);
    low_byte(now.punch[2], 0, kPunch2, kForcePunch2);
    low_byte(now.velocity[2], 0, kVelocity2, kForceVelocity2);
    put(now.items, 4);
    if (now.on_ground) bits |= kOnGround;
    if (now.in_water) bits |= kInWater;
    low_byte(now.weapon_frame, 0, kWeaponFrame, kForceWeaponFrame);
    low_byte(now.armor, 0, kArmor, kForceArmor);
    low_byte(now.weapon_model, 0, kWeapon, kForceWeapon);
    // Health, the ammo counts and the weapon have no bit of their own and are written every time.
    put(static_cast<std::uint32_t>(now.health), 2);
    // Just the low byte goes here: 300 shells give 44, and high_byte adds the 1 under kShells2.
    for (std::int16_t count : {now.ammo, now.shells, now.nails, now.rockets, now.cells})
        put(static_cast<std::uint32_t>(count), 1);
    put(now.weapon, 1);
    high_byte(now.weapon_model, kWeapon2);
    high_byte(now.armor, kArmor2);
    high_byte(now.ammo, kAmmo2);
    high_byte(now.shells, kShells2);
    high_byte(now.nails, kNails2);
    high_byte(now.rockets, kRockets2);
    high_byte(now.cells, kCells2);
    high_byte(now.weapon_frame, kWeaponFrame2);
    if (now.weapon_alpha != player_.weapon_alpha) {
        bits |= kWeaponAlpha;
        fields.push_back(now.weapon_alpha);
    }
    // The fourth flag byte is announced by a bit of the third, and the third by a bit of the
    // second. A weapon frame of 256 sets bit 24, which brings in bits 23 and 15.
    if (bits & 0xff000000) bits |= kClientExtend2;
    if (bits & 0xffff0000) bits |= kClientExtend1;
    const std::array<std::uint8_t, 5> head = {
        kClientData, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    // The message number and two flag bytes are the least that is sent; the third and fourth
    // follow only when used.
    demo.bytes(fields.with_head(std::span(head).first((bits & 0xff000000)   ? 5
                                                      : (bits & 0xffff0000) ? 4
                                                                            : 3)));
}

}  // namespace archives::dzip_packed
