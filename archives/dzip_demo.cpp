// The demo rebuilt from DZip's packed form. The packed form is defined by DZip's own packer: what
// it leaves out (fields equal to the baseline or to the last frame, origins that move as they
// moved before) is put back here in the order Quake's client reads it, so that the rebuilt demo
// matches the checksum DZip kept of the original.
#include "archives/dzip_demo.h"

#include <zlib.h>

#include <array>
#include <bit>
#include <cstring>

#include "core/damaged_demo.h"

namespace archives {

namespace {

constexpr int kMaxEntities = 32768;     // the entity numbers FitzQuake's protocol can name
constexpr int kBaselineNumbers = 1024;  // the packed baselines' running number wraps here
constexpr std::int32_t kNetQuake = 15;  // Quake's own protocol; FitzQuake's is 666

// Quake's server messages that the packed form keeps or rebuilds.
enum Message : std::uint8_t {
    kSound = 6,
    kTime = 7,
    kServerInfo = 11,
    kLightStyle = 12,
    kUpdateName = 13,
    kClientData = 15,
    kSpawnBaseline = 22,
    kTempEntity = 23,
    kNehahraShowPicture = 35,
    kFitzSpawnBaseline = 42,
    kFitzSpawnStatic = 43,
    kLastQuakeMessage = 44,
};
// The packed form's own messages.
constexpr std::uint8_t kLongTime = 35, kPackedShowPicture = 38, kKeptAsItWas = 0xff;
constexpr std::uint8_t kEntityChanges = 0x30, kEntityForces = 0x31, kEntityForcesLong = 0x32;
constexpr std::uint8_t kClientChanges = 0x40, kClientForces = 0x50;
constexpr std::uint8_t kSoundWithFlags = 0x38, kSoundWithFitzFlags = 0x60;

// The fixed lengths of the messages copied as they are (0: not one of them).
constexpr std::array<std::uint8_t, kLastQuakeMessage + 1> kCopiedLength = [] {
    std::array<std::uint8_t, kLastQuakeMessage + 1> lengths{};
    lengths[1] = 1;    // nop
    lengths[2] = 1;    // disconnect
    lengths[3] = 6;    // updatestat
    lengths[4] = 5;    // version
    lengths[5] = 3;    // setview
    lengths[10] = 4;   // setangle
    lengths[14] = 4;   // updatefrags
    lengths[16] = 3;   // stopsound
    lengths[17] = 3;   // updatecolors
    lengths[18] = 12;  // particle
    lengths[19] = 9;   // damage
    lengths[20] = 14;  // spawnstatic
    lengths[21] = 1;   // spawnbinary
    lengths[24] = 2;   // setpause
    lengths[25] = 2;   // signonnum
    lengths[27] = 1;   // killedmonster
    lengths[28] = 1;   // foundsecret
    lengths[29] = 10;  // spawnstaticsound
    lengths[30] = 1;   // intermission
    lengths[32] = 3;   // cdtrack
    lengths[33] = 1;   // sellscreen
    lengths[41] = 6;   // FitzQuake's fog
    lengths[44] = 11;  // FitzQuake's spawnstaticsound2
    return lengths;
}();
// Messages of the message number and one string: print, stufftext, centerprint, finale,
// cutscene, and Nehahra's hidelmp and skybox.
constexpr std::array<std::uint8_t, 7> kStringMessages = {8, 9, 26, 31, 34, 36, 37};
// Temporary entities' message lengths by their kind; Nehahra's kind 17 also carries a string.
constexpr std::array<std::uint8_t, 17> kTempEntityLength = {8,  8, 8, 8,  8,  16, 16, 8, 8,
                                                            16, 8, 8, 10, 16, 8,  8,  14};
constexpr std::uint8_t kNehahraBeam = 17;

// Quake's entity update bits.
enum EntityBit : std::uint32_t {
    kMoreBits = 1u << 0,
    kOrigin0 = 1u << 1,
    kOrigin1 = 1u << 2,
    kOrigin2 = 1u << 3,
    kAngle1 = 1u << 4,
    kNoLerp = 1u << 5,
    kFrame = 1u << 6,
    kSignal = 1u << 7,
    kAngle0 = 1u << 8,
    kAngle2 = 1u << 9,
    kModel = 1u << 10,
    kColormap = 1u << 11,
    kSkin = 1u << 12,
    kEffects = 1u << 13,
    kLongEntity = 1u << 14,
    kNehahraTransparency = 1u << 15,
    kExtend1 = 1u << 15,  // by protocol
    kAlpha = 1u << 16,
    kFrame2 = 1u << 17,
    kModel2 = 1u << 18,
    kLerpFinish = 1u << 19,
    kScale = 1u << 20,
    kExtend2 = 1u << 23,
};

// The packed form's flags for fields sent although they equal the baseline.
enum EntityForce : std::uint32_t {
    kForceOrigin1 = 1u << 10,
    kForceAngle0 = 1u << 11,
    kForceAngle1 = 1u << 12,
    kForceAngle2 = 1u << 13,
    kForceFrame = 1u << 14,
    kForceMoreBits = 1u << 15,
    kForceOrigin0 = 1u << 16,
    kForceOrigin2 = 1u << 17,
    kForceModel = 1u << 18,
    kForceColormap = 1u << 19,
    kForceSkin = 1u << 20,
    kForceEffects = 1u << 21,
    kForceLongEntity = 1u << 22,
    kForceNehahraTransparency = 1u << 23,
    kForceMoreBits2 = 1u << 23,  // by protocol
    kForceAlpha = 1u << 24,
    kForceScale = 1u << 25,
    kForceLerpFinish = 1u << 26,
    kForceModel2 = 1u << 27,
    kForceFrame2 = 1u << 28,
};

// The packed form's flags for an entity's changes since the last frame.
enum EntityChange : std::uint32_t {
    kChangeOrigin2 = 1u << 0,
    kChangeOrigin1 = 1u << 1,
    kChangeOrigin0 = 1u << 2,
    kChangeAngle0 = 1u << 3,
    kChangeAngle1 = 1u << 4,
    kChangeAngle2 = 1u << 5,
    kChangeFrameByOne = 1u << 6,
    kChangeMoreBits = 1u << 7,
    kChangeFrame = 1u << 8,
    kChangeOrigin0Whole = 1u << 9,
    kChangeOrigin1Whole = 1u << 10,
    kChangeOrigin2Whole = 1u << 11,
    kChangeEffects = 1u << 12,
    kChangeModel = 1u << 13,
    kChangeNoLerp = 1u << 14,
    kChangeMoreBits2 = 1u << 15,
    kChangeColormap = 1u << 16,
    kChangeSkin = 1u << 17,
    kChangeNehahraAlpha = 1u << 18,
    kChangeAlpha = 1u << 18,  // by protocol
    kChangeNehahraFullbright = 1u << 19,
    kChangeScale = 1u << 19,  // by protocol
    kChangeLerpFinish = 1u << 20,
    kChangeModel2 = 1u << 21,
    kChangeFrame2 = 1u << 22,
};
// An entity's change byte of this value puts it back to its baseline and forgets it.
constexpr std::uint8_t kBackToBaseline = 0x80;

// The packed form's flags for the player's state (its first byte also holds the message's
// identifier in bits 4 to 7).
enum PlayerChange : std::uint64_t {
    kPlayerVelocity2 = 1ull << 0,
    kPlayerVelocity0 = 1ull << 1,
    kPlayerVelocity1 = 1ull << 2,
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
    kPlayerArmorWhole = 1ull << 32,
    kPlayerShellsWhole = 1ull << 33,
    kPlayerNailsWhole = 1ull << 34,
    kPlayerRocketsWhole = 1ull << 35,
    kPlayerWeaponWhole = 1ull << 36,
    kPlayerCellsWhole = 1ull << 37,
    kPlayerWeaponAlpha = 1ull << 38,
};
// The player's fields sent although they hold their usual value.
enum PlayerForce : std::uint32_t {
    kForceVelocity0 = 1u << 0,
    kForceVelocity1 = 1u << 1,
    kForceVelocity2 = 1u << 2,
    kForcePlayerMoreBits = 1u << 3,
    kForcePunch0 = 1u << 8,
    kForcePunch1 = 1u << 9,
    kForcePunch2 = 1u << 10,
    kForceViewHeight = 1u << 11,
    kForceIdealPitch = 1u << 12,
    kForceWeaponFrame = 1u << 13,
    kForceArmor = 1u << 14,
    kForceWeapon = 1u << 15,
    kPlayerForceBits = 0xff07,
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
constexpr std::uint8_t kUsualViewHeight = 22;

// Sound flags.
constexpr std::uint8_t kSoundVolume = 1, kSoundAttenuation = 2, kSoundLargeEntity = 8,
                       kSoundLargeSound = 16;
// FitzQuake's baseline bits, and the packed form's baseline flags.
constexpr std::uint8_t kLargeModel = 1, kLargeFrame = 2, kBaselineAlpha = 4;
enum BaselineFlag : std::uint32_t {
    kBaselineMoreBits = 1u << 0,
    kBaselineFrame = 1u << 2,
    kBaselineColormap = 1u << 3,
    kBaselineSkin = 1u << 4,
    kBaselineOrigin = 1u << 5,
    kBaselineAngle1 = 1u << 6,
    kBaselineAngles0And2 = 1u << 7,
    kBaselineLargeEntity = 1u << 8,
    kBaselineLargeModel = 1u << 9,
    kBaselineLargeFrame = 1u << 10,
    kBaselineHasAlpha = 1u << 11,
};

[[noreturn]] void damaged() { throw core::DamagedDemo(Z_DATA_ERROR, "its packed demo is damaged"); }

// A signed byte added to a value, as the packed form stores small changes.
int plus(std::uint8_t change, int value) { return value + static_cast<std::int8_t>(change); }

// The packed bytes of one piece, read in order; running past them is damage.
class Packed {
public:
    explicit Packed(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t peek(std::size_t ahead = 0) const {
        need(ahead + 1);
        return bytes_[at_ + ahead];
    }
    std::uint8_t byte() {
        need(1);
        return bytes_[at_++];
    }
    std::int16_t int16() {
        need(2);
        const auto value = static_cast<std::int16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    std::uint32_t uint32() {
        need(4);
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return value;
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        need(count);
        const auto taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    // The length of the string at the reading position, with its ending zero.
    std::size_t string_length() const {
        for (std::size_t i = at_; i < bytes_.size(); ++i)
            if (bytes_[i] == 0) return i - at_ + 1;
        damaged();
    }
    std::size_t at() const { return at_; }

private:
    void need(std::size_t count) const {
        if (bytes_.size() - at_ < count) damaged();
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The rebuilt demo's bytes, little-endian as Quake writes them.
class Demo {
public:
    explicit Demo(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void byte(unsigned value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    void int16(int value) {
        byte(static_cast<unsigned>(value) & 0xff);
        byte(static_cast<unsigned>(value) >> 8 & 0xff);
    }
    void uint32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) byte(value >> (8 * i) & 0xff);
    }
    void bytes(std::span<const std::uint8_t> values) {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
    }
    std::size_t size() const { return bytes_.size(); }
    void put_uint32_at(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = value >> (8 * i) & 0xff;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

// A message built on the stack, its fields first and then the bits that say which are there in
// front of them: the longest, an entity update, is under 40 bytes.
class MessageBytes {
public:
    void push_back(std::uint8_t value) {
        if (end_ == bytes_.size()) damaged();
        bytes_[end_++] = value;
    }
    // The whole message, `head` (at most kHeadRoom bytes) before the fields.
    std::span<const std::uint8_t> with_head(std::span<const std::uint8_t> head) {
        const std::size_t begin = kHeadRoom - head.size();
        std::memcpy(bytes_.data() + begin, head.data(), head.size());
        return std::span(bytes_.data() + begin, end_ - begin);
    }

private:
    static constexpr std::size_t kHeadRoom = 8;
    std::array<std::uint8_t, 80> bytes_;  // written before read
    std::size_t end_ = kHeadRoom;
};

struct Entity {
    std::int16_t model = 0;
    std::int16_t frame = 0;
    std::uint8_t colormap = 0;
    std::uint8_t skin = 0;
    std::uint8_t effects = 0;
    std::array<std::uint8_t, 3> angles{};
    std::array<std::int32_t, 3> origin{};
    // The last move, which the packer expects the entity to make again.
    std::array<std::int32_t, 3> step{};
    bool no_lerp = false;
    bool active = false;            // has a change byte in each packed frame
    std::uint32_t forced = 0;       // EntityForce flags
    std::uint8_t fullbright = 0;    // Nehahra
    std::uint32_t alpha_bits = 0;   // Nehahra's alpha, a float kept as its bits
    std::uint8_t transparency = 0;  // FitzQuake's alpha
    std::uint8_t scale = 0;
    std::uint8_t lerp_finish = 0;
};

struct Player {
    std::uint8_t view_height = kUsualViewHeight;
    std::uint8_t ideal_pitch = 0;
    std::array<std::uint8_t, 3> punch{};
    std::array<std::uint8_t, 3> velocity{};
    std::uint32_t items = 0x4001;
    bool on_ground = false;
    bool in_water = false;
    bool items_left_out = false;
    std::int16_t weapon_frame = 0;
    std::int16_t armor = 0;
    std::int16_t weapon_model = 0;
    std::int32_t health = 0;
    std::int16_t ammo = 0, shells = 0, nails = 0, rockets = 0, cells = 0;
    std::uint8_t weapon = 0;
    std::uint32_t forced = 0;  // PlayerForce flags
    std::uint8_t weapon_alpha = 0;
};

}  // namespace

class DzipDemoDecoder::State {
public:
    State() : next_entity_(kMaxEntities) { next_entity_[0] = kMaxEntities; }

    std::size_t decode(std::span<const std::uint8_t> bytes, Demo demo) {
        Packed packed(bytes);
        if (!began_) {
            began_ = true;
            first_line(packed, demo);
        } else if (packed.peek() == kKeptAsItWas) {
            packed.byte();
            const std::uint32_t length = packed.uint32();
            if (length > kLongestPiece - 5) damaged();
            demo.bytes(packed.take(length));
        } else {
            frame(packed, demo);
        }
        return packed.at();
    }

private:
    // The CD track line ("-1\n"), at most 12 characters.
    static void first_line(Packed& packed, Demo& demo) {
        for (std::size_t length = 1; length <= 12; ++length) {
            if (packed.peek(length - 1) != '\n') continue;
            demo.bytes(packed.take(length));
            return;
        }
        damaged();
    }

    void frame(Packed& packed, Demo& demo) {
        const std::uint8_t view_changes = packed.byte();
        for (int axis = 0; axis < 3; ++axis)
            if (view_changes & (1u << axis))
                view_angles_[static_cast<std::size_t>(axis)] += packed.uint32();
        const std::size_t length_at = demo.size();
        demo.uint32(0);
        for (std::uint32_t angle : view_angles_) demo.uint32(angle);
        while (packed.peek() != 0) message(packed, demo);
        packed.byte();
        demo.put_uint32_at(length_at, static_cast<std::uint32_t>(demo.size() - length_at - 16));
        if (baselines_changed_) {
            baselines_changed_ = false;
            previous_ = baseline_;
            current_ = baseline_;
        }
    }

    void message(Packed& packed, Demo& demo) {
        const std::uint8_t id = packed.peek();
        if ((id & 0xf8) == kEntityChanges) return entities(packed, demo);
        if (id >= 1 && id <= kLastQuakeMessage) return quake_message(packed, demo);
        if ((id & 0xf0) == kClientChanges) return client_data(packed, demo);
        if ((id & 0xf8) == kSoundWithFlags || (id & 0xe0) == kSoundWithFitzFlags)
            return sound(packed, demo);
        if (id & 0x80) return entity_as_it_was(packed, demo);
        damaged();
    }

    void quake_message(Packed& packed, Demo& demo) {
        const std::uint8_t id = packed.peek();
        if (kCopiedLength[id] != 0) return demo.bytes(packed.take(kCopiedLength[id]));
        for (std::uint8_t string_message : kStringMessages)
            if (id == string_message)
                return demo.bytes(packed.take(1 + string_length_after(packed, 1)));
        switch (id) {
            case kSound:
                return sound(packed, demo);
            case kTime: {
                packed.byte();
                game_time_ += static_cast<std::uint16_t>(packed.int16());
                demo.byte(kTime);
                return demo.uint32(game_time_);
            }
            case kLongTime: {
                packed.byte();
                game_time_ += packed.uint32();
                demo.byte(kTime);
                return demo.uint32(game_time_);
            }
            case kServerInfo:
                return server_info(packed, demo);
            case kLightStyle:
            case kUpdateName:
                return demo.bytes(packed.take(2 + string_length_after(packed, 2)));
            case kClientData:
                return client_data(packed, demo);
            case kSpawnBaseline:
            case kFitzSpawnBaseline:
                return baseline(packed, demo);
            case kTempEntity:
                return temp_entity(packed, demo);
            case kPackedShowPicture: {
                packed.byte();
                demo.byte(kNehahraShowPicture);
                const std::size_t name = packed.string_length();
                demo.bytes(packed.take(name));
                return demo.bytes(packed.take(packed.string_length() + 2));
            }
            case kFitzSpawnStatic: {
                const std::uint8_t bits = packed.peek(1);
                return demo.bytes(packed.take(15u + ((bits & kLargeModel) ? 1 : 0) +
                                              ((bits & kLargeFrame) ? 1 : 0) +
                                              ((bits & kBaselineAlpha) ? 1 : 0)));
            }
            default:
                damaged();  // numbers the packer never writes
        }
    }

    // The length of the string `skip` bytes after the reading position, with its zero.
    static std::size_t string_length_after(const Packed& packed, std::size_t skip) {
        for (std::size_t length = 1;; ++length)
            if (packed.peek(skip + length - 1) == 0) return length;
    }

    void server_info(Packed& packed, Demo& demo) {
        demo.byte(packed.byte());
        const std::uint32_t protocol = packed.uint32();
        netquake_ = static_cast<std::int32_t>(protocol) == kNetQuake;
        demo.uint32(protocol);
        demo.bytes(packed.take(2));                       // players, deathmatch
        demo.bytes(packed.take(packed.string_length()));  // the level's title
        for (int list = 0; list < 2; ++list) {            // models, then sounds
            std::size_t length;
            do {
                length = packed.string_length();
                demo.bytes(packed.take(length));
            } while (length > 1);
        }
        baseline_number_ = 0;
    }

    void temp_entity(Packed& packed, Demo& demo) {
        const std::uint8_t kind = packed.peek(1);
        if (kind == kNehahraBeam)
            return demo.bytes(packed.take(string_length_after(packed, 2) + 16));
        if (kind >= kTempEntityLength.size()) damaged();
        demo.bytes(packed.take(kTempEntityLength[kind]));
    }

    void sound(Packed& packed, Demo& demo) {
        const std::uint8_t id = packed.byte();
        std::uint8_t flags;
        if (id > kSound) {
            // Packed with the identifier: FitzQuake's two flags are stored inverted.
            flags = id & 0x07;
            if (!(id & kSoundLargeEntity)) flags |= kSoundLargeEntity;
            if (!(id & kSoundLargeSound)) flags |= kSoundLargeSound;
        } else {
            flags = packed.byte();
        }
        demo.byte(kSound);
        demo.byte(flags);
        if (flags & kSoundVolume) demo.byte(packed.byte());
        if (flags & kSoundAttenuation) demo.byte(packed.byte());
        std::uint32_t entity;
        if (flags & kSoundLargeEntity) {
            const std::int16_t number = packed.int16();
            demo.int16(number);
            entity = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
            demo.byte(packed.byte());  // channel
        } else {
            // Entity number and channel in one short; the channel is stored as 2 minus itself.
            const std::uint8_t low = packed.byte(), high = packed.byte();
            const std::uint8_t channel = low & 7;
            const auto restored = static_cast<std::uint8_t>((low & 0xf8) + ((2 - channel) & 7));
            demo.byte(restored);
            demo.byte(high);
            entity = static_cast<std::uint32_t>(restored | high << 8) >> 3;
        }
        demo.bytes(packed.take((flags & kSoundLargeSound) ? 2 : 1));
        if (entity >= static_cast<std::uint32_t>(kMaxEntities)) return;
        // The position is stored relative to the entity making the sound.
        const Entity& source = entity < current_.size() ? current_[entity] : Entity{};
        for (std::int32_t coordinate : source.origin) demo.int16(packed.int16() + coordinate);
    }

    void baseline(Packed& packed, Demo& demo) {
        std::uint8_t version = packed.byte();
        int index;
        std::uint32_t flags;
        std::uint8_t bits = 0;
        if (version == kFitzSpawnBaseline) {
            index = packed.int16();
            flags = packed.byte();
            if (flags & kBaselineMoreBits) flags |= static_cast<std::uint32_t>(packed.byte()) << 8;
            if (flags & kBaselineLargeModel) bits |= kLargeModel;
            if (flags & kBaselineLargeFrame) bits |= kLargeFrame;
            if (flags & kBaselineHasAlpha) bits |= kBaselineAlpha;
        } else {
            // The entity number as a step from the last baseline's, the flags above it.
            const int packed_flags = packed.int16();
            baseline_number_ =
                (baseline_number_ + (packed_flags & (kBaselineNumbers - 1))) % kBaselineNumbers;
            index = baseline_number_;
            flags = static_cast<std::uint32_t>(packed_flags >> 8);
        }
        if (index < 0) damaged();
        Entity entity;
        entity.model = (bits & kLargeModel) ? packed.int16() : packed.byte();
        if (flags & kBaselineFrame)
            entity.frame = (bits & kLargeFrame) ? packed.int16() : packed.byte();
        if (flags & kBaselineColormap) entity.colormap = packed.byte();
        if (flags & kBaselineSkin) entity.skin = packed.byte();
        if (flags & kBaselineOrigin)
            for (std::int32_t& coordinate : entity.origin) coordinate = packed.int16();
        if (flags & kBaselineAngle1) entity.angles[1] = packed.byte();
        if (flags & kBaselineAngles0And2) {
            entity.angles[0] = packed.byte();
            entity.angles[2] = packed.byte();
        }
        if (bits & kBaselineAlpha) entity.transparency = packed.byte();
        // FitzQuake's message only to carry a large entity number: written as Quake's.
        if (flags & kBaselineLargeEntity) version = kSpawnBaseline;

        demo.byte(version);
        demo.int16(index);
        if (version == kFitzSpawnBaseline) demo.byte(bits);
        if (bits & kLargeModel)
            demo.int16(entity.model);
        else
            demo.byte(entity.model & 0xff);
        if (bits & kLargeFrame)
            demo.int16(entity.frame);
        else
            demo.byte(entity.frame & 0xff);
        demo.byte(entity.colormap);
        demo.byte(entity.skin);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            demo.int16(entity.origin[axis]);
            demo.byte(entity.angles[axis]);
        }
        if (bits & kBaselineAlpha) demo.byte(entity.transparency);
        reach(index);
        baseline_[static_cast<std::size_t>(index)] = entity;
        baselines_changed_ = true;
    }

    // An entity update the packer kept as it was (one out of order in its frame).
    void entity_as_it_was(Packed& packed, Demo& demo) {
        std::uint32_t bits = packed.peek() & 0x7f;
        std::size_t length = 1;
        if (bits & kMoreBits) {
            bits |= static_cast<std::uint32_t>(packed.peek(length++)) << 8;
            if (netquake_ && (bits & kNehahraTransparency)) damaged();
        }
        if (!netquake_ && (bits & kExtend1))
            bits |= static_cast<std::uint32_t>(packed.peek(length++)) << 16;
        if (bits & kExtend2) damaged();
        length += 1;  // the entity number
        for (std::uint32_t one_byte :
             {kLongEntity, kModel, kFrame, kColormap, kSkin, kEffects, kAngle0, kAngle1, kAngle2,
              kAlpha, kScale, kFrame2, kModel2, kLerpFinish})
            if (bits & one_byte) ++length;
        for (std::uint32_t two_bytes : {kOrigin0, kOrigin1, kOrigin2})
            if (bits & two_bytes) length += 2;
        demo.bytes(packed.take(length));
    }

    void client_data(Packed& packed, Demo& demo) {
        std::uint64_t changes = packed.byte();
        if (changes & kPlayerMoreBits) changes += static_cast<std::uint64_t>(packed.byte()) << 8;
        if (changes & kPlayerMoreBits1) changes += static_cast<std::uint64_t>(packed.byte()) << 16;
        if (changes & kPlayerMoreBits2) changes += static_cast<std::uint64_t>(packed.byte()) << 24;
        if (changes & kPlayerMoreBits3) changes += static_cast<std::uint64_t>(packed.byte()) << 32;

        const Player& old = player_;
        Player now = player_;
        const auto small = [&](std::uint64_t change, std::uint8_t& field, std::uint8_t before) {
            if (changes & change) field = static_cast<std::uint8_t>(plus(packed.byte(), before));
        };
        const auto wide = [&](std::uint64_t change, std::uint64_t whole, std::int16_t& field,
                              std::int16_t before) {
            if (changes & whole) {
                field = packed.int16();
            } else if (changes & change) {
                const int value = plus(packed.byte(), before);
                field = (before & 0xff00)
                            ? static_cast<std::int16_t>(value)
                            : static_cast<std::int16_t>(static_cast<std::uint8_t>(value));
            }
        };
        small(kPlayerVelocity2, now.velocity[2], old.velocity[2]);
        small(kPlayerVelocity0, now.velocity[0], old.velocity[0]);
        small(kPlayerVelocity1, now.velocity[1], old.velocity[1]);
        wide(kPlayerWeaponFrame, kPlayerWeaponFrameWhole, now.weapon_frame, old.weapon_frame);
        if (changes & kPlayerOnGround) now.on_ground = !old.on_ground;
        small(kPlayerPunch0, now.punch[0], old.punch[0]);
        wide(kPlayerAmmo, kPlayerAmmoWhole, now.ammo, old.ammo);
        if (changes & kPlayerHealth) now.health += packed.int16();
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

        if ((packed.peek() & 0xf0) == kClientForces) {
            std::uint32_t forces = packed.byte();
            if (forces & kForcePlayerMoreBits)
                forces |= static_cast<std::uint32_t>(packed.byte()) << 8;
            now.forced ^= forces & kPlayerForceBits;
        }
        write_client_data(now, demo);
        player_ = now;
    }

    void write_client_data(const Player& now, Demo& demo) const {
        std::uint32_t bits = now.items_left_out ? 0u : static_cast<std::uint32_t>(kItems);
        MessageBytes fields;
        const auto low_byte = [&](int value, int usual, std::uint32_t bit, std::uint32_t force) {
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
        const auto put = [&](std::uint32_t value, int count) {
            for (int i = 0; i < count; ++i)
                fields.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        low_byte(now.view_height, kUsualViewHeight, kViewHeight, kForceViewHeight);
        low_byte(now.ideal_pitch, 0, kIdealPitch, kForceIdealPitch);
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
        put(static_cast<std::uint32_t>(now.health), 2);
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
        if (bits & 0xff000000) bits |= kClientExtend2;
        if (bits & 0xffff0000) bits |= kClientExtend1;
        const std::array<std::uint8_t, 5> head = {
            kClientData, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
        demo.bytes(fields.with_head(std::span(head).first((bits & 0xff000000)   ? 5
                                                          : (bits & 0xffff0000) ? 4
                                                                                : 3)));
    }

    // One frame's entities: which ones turn up, their changes, then every known entity written
    // as Quake sends it, as a difference from its baseline.
    void entities(Packed& packed, Demo& demo) {
        packed.byte();
        int offset = 0;
        int link = 0;
        for (std::uint8_t step; (step = packed.byte()) != 0;) {
            if (step == 0xff) {
                offset += 0xfe;
                continue;
            }
            const int number = offset + step;
            if (number >= kMaxEntities) damaged();
            reach(number);
            current_[static_cast<std::size_t>(number)].active = true;
            while (next_entity_[static_cast<std::size_t>(link)] <= number)
                link = next_entity_[static_cast<std::size_t>(link)];
            if (link < number) {
                next_entity_[static_cast<std::size_t>(number)] =
                    next_entity_[static_cast<std::size_t>(link)];
                next_entity_[static_cast<std::size_t>(link)] = number;
            }
        }

        for (int before = 0, number = next_entity_[0]; number < kMaxEntities;
             number = next_entity_[static_cast<std::size_t>(number)]) {
            const auto at = static_cast<std::size_t>(number);
            Entity& now = current_[at];
            for (std::size_t axis = 0; axis < 3; ++axis) now.origin[axis] += now.step[axis];
            if (!now.active) {
                before = number;
                continue;
            }
            std::uint32_t changes = packed.byte();
            if (changes == kBackToBaseline) {
                previous_[at] = current_[at] = baseline_[at];
                next_entity_[static_cast<std::size_t>(before)] = next_entity_[at];
                continue;
            }
            before = number;
            if (changes == 0) {
                now.active = false;
                continue;
            }
            if (changes & kChangeMoreBits)
                changes += static_cast<std::uint32_t>(packed.byte()) << 8;
            if (changes & kChangeMoreBits2)
                changes += static_cast<std::uint32_t>(packed.byte()) << 16;
            apply_changes(packed, changes, previous_[at], now);
        }

        if (packed.peek() == kEntityForces) {
            packed.byte();
            for (std::uint32_t forces;
                 (forces = static_cast<std::uint16_t>(packed.int16())) != 0;) {
                if (forces & kForceMoreBits)
                    forces |= static_cast<std::uint32_t>(packed.byte()) << 16;
                if (!netquake_ && (forces & kForceMoreBits2))
                    forces |= static_cast<std::uint32_t>(packed.byte()) << 24;
                const int number = static_cast<int>(forces & 0x3ff);
                reach(number);
                current_[static_cast<std::size_t>(number)].forced ^= forces & ~0x3ffu;
            }
        }
        if (packed.peek() == kEntityForcesLong) {
            packed.byte();
            for (std::uint64_t forces;
                 (forces = static_cast<std::uint16_t>(packed.int16())) != 0;) {
                forces |= static_cast<std::uint64_t>(packed.byte()) << 16;
                if (forces & (static_cast<std::uint64_t>(kForceMoreBits) << 8))
                    forces |= static_cast<std::uint64_t>(packed.byte()) << 24;
                if (!netquake_ && (forces & (static_cast<std::uint64_t>(kForceMoreBits2) << 8)))
                    forces |= static_cast<std::uint64_t>(packed.byte()) << 32;
                const int number = static_cast<int>(forces & (kMaxEntities - 1));
                reach(number);
                current_[static_cast<std::size_t>(number)].forced ^= static_cast<std::uint32_t>(
                    (forces & ~static_cast<std::uint64_t>(kMaxEntities - 1)) >> 8);
            }
        }

        for (int number = next_entity_[0]; number < kMaxEntities;
             number = next_entity_[static_cast<std::size_t>(number)]) {
            const auto at = static_cast<std::size_t>(number);
            write_entity(number, current_[at], baseline_[at], demo);
            previous_[at] = current_[at];
        }
    }

    void apply_changes(Packed& packed, std::uint32_t changes, const Entity& old,
                       Entity& next) const {
        // Origins, last axis first: a small step from the last one, or the coordinate whole.
        const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> origin_changes = {
            {{kChangeOrigin2, kChangeOrigin2Whole},
             {kChangeOrigin1, kChangeOrigin1Whole},
             {kChangeOrigin0, kChangeOrigin0Whole}}};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t axis = 2 - i;
            if (changes & origin_changes[i].first) {
                next.step[axis] = plus(packed.byte(), old.step[axis]);
                next.origin[axis] = old.origin[axis] + next.step[axis];
            }
            if (changes & origin_changes[i].second) {
                next.origin[axis] = packed.int16();
                next.step[axis] = next.origin[axis] - old.origin[axis];
            }
        }
        const std::array<std::uint32_t, 3> angle_changes = {kChangeAngle0, kChangeAngle1,
                                                            kChangeAngle2};
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (changes & angle_changes[axis])
                next.angles[axis] =
                    static_cast<std::uint8_t>(plus(packed.byte(), old.angles[axis]));
        if (changes & kChangeFrameByOne) next.frame = static_cast<std::int16_t>(old.frame + 1);
        if (changes & kChangeFrame) {
            const int frame = plus(packed.byte(), old.frame);
            next.frame = (old.frame & 0xff00)
                             ? static_cast<std::int16_t>(frame)
                             : static_cast<std::int16_t>(static_cast<std::uint8_t>(frame));
        }
        if (changes & kChangeFrame2) next.frame = packed.int16();
        if (changes & kChangeEffects) next.effects = packed.byte();
        if (changes & kChangeModel)
            next.model = static_cast<std::int16_t>((next.model & 0xff00) | packed.byte());
        if (changes & kChangeModel2)
            next.model = static_cast<std::int16_t>((next.model & 0x00ff) | packed.byte() << 8);
        if (changes & kChangeNoLerp) next.no_lerp = !old.no_lerp;
        if (changes & kChangeColormap) next.colormap = packed.byte();
        if (changes & kChangeSkin) next.skin = packed.byte();
        if (netquake_) {
            if (changes & kChangeNehahraAlpha) next.alpha_bits = packed.uint32();
            if (changes & kChangeNehahraFullbright) next.fullbright = packed.byte();
        } else {
            if (changes & kChangeAlpha) next.transparency = packed.byte();
            if (changes & kChangeScale) next.scale = packed.byte();
        }
        if (changes & kChangeLerpFinish) next.lerp_finish = packed.byte();
    }

    void write_entity(int number, const Entity& now, const Entity& base, Demo& demo) const {
        std::uint32_t bits = kSignal;
        MessageBytes fields;
        const auto put16 = [&](int value) {
            fields.push_back(static_cast<std::uint8_t>(value & 0xff));
            fields.push_back(static_cast<std::uint8_t>(value >> 8 & 0xff));
        };
        if (number > 0xff || (now.forced & kForceLongEntity)) {
            put16(number);
            bits |= kLongEntity;
        } else {
            fields.push_back(static_cast<std::uint8_t>(number));
        }
        const auto byte_field = [&](int value, int base_value, std::uint32_t bit,
                                    std::uint32_t force) {
            if (value != base_value || (now.forced & force)) {
                fields.push_back(static_cast<std::uint8_t>(value));
                bits |= bit;
            }
        };
        const auto origin = [&](std::size_t axis, std::uint32_t bit, std::uint32_t force) {
            if (now.origin[axis] != base.origin[axis] || (now.forced & force)) {
                bits |= bit;
                put16(now.origin[axis]);
            }
        };
        byte_field(now.model & 0xff, base.model & 0xff, kModel, kForceModel);
        byte_field(now.frame & 0xff, base.frame & 0xff, kFrame, kForceFrame);
        byte_field(now.colormap, base.colormap, kColormap, kForceColormap);
        byte_field(now.skin, base.skin, kSkin, kForceSkin);
        byte_field(now.effects, base.effects, kEffects, kForceEffects);
        origin(0, kOrigin0, kForceOrigin0);
        byte_field(now.angles[0], base.angles[0], kAngle0, kForceAngle0);
        origin(1, kOrigin1, kForceOrigin1);
        byte_field(now.angles[1], base.angles[1], kAngle1, kForceAngle1);
        origin(2, kOrigin2, kForceOrigin2);
        byte_field(now.angles[2], base.angles[2], kAngle2, kForceAngle2);
        if (netquake_ && (now.forced & kForceNehahraTransparency)) {
            // Nehahra's transparency: a float 2 when a fullbright value follows, else 1.
            const float kind = now.fullbright ? 2.0f : 1.0f;
            const auto put_float = [&](float value) {
                const auto value_bits = std::bit_cast<std::uint32_t>(value);
                for (int i = 0; i < 4; ++i)
                    fields.push_back(static_cast<std::uint8_t>(value_bits >> (8 * i)));
            };
            put_float(kind);
            for (int i = 0; i < 4; ++i)
                fields.push_back(static_cast<std::uint8_t>(now.alpha_bits >> (8 * i)));
            if (now.fullbright)
                put_float(static_cast<float>(static_cast<std::int8_t>(now.fullbright - 1)));
            bits |= kNehahraTransparency;
        }
        if (!netquake_) byte_field(now.transparency, base.transparency, kAlpha, kForceAlpha);
        byte_field(now.scale, base.scale, kScale, kForceScale);
        const auto high_byte = [&](int value, int base_value, std::uint32_t bit,
                                   std::uint32_t force) {
            if ((value != base_value && value != 0) || (now.forced & force)) {
                fields.push_back(static_cast<std::uint8_t>(value));
                bits |= bit;
            }
        };
        high_byte(now.frame >> 8, base.frame >> 8, kFrame2, kForceFrame2);
        high_byte(now.model >> 8, base.model >> 8, kModel2, kForceModel2);
        byte_field(now.lerp_finish, base.lerp_finish, kLerpFinish, kForceLerpFinish);
        if (now.no_lerp) bits |= kNoLerp;
        if (bits & 0xffff00) bits |= kMoreBits;
        if (bits & 0xff0000) bits |= kExtend1;
        const std::array<std::uint8_t, 3> head = {static_cast<std::uint8_t>(bits),
                                                  static_cast<std::uint8_t>(bits >> 8),
                                                  static_cast<std::uint8_t>(bits >> 16)};
        demo.bytes(fields.with_head(std::span(head).first((bits & 0xff0000)   ? 3
                                                          : (bits & 0xffff00) ? 2
                                                                              : 1)));
    }

    // Entities are known up to the highest number seen, all three views alike.
    void reach(int number) {
        const auto size = static_cast<std::size_t>(number) + 1;
        if (current_.size() >= size) return;
        baseline_.resize(size);
        previous_.resize(size);
        current_.resize(size);
    }

    bool began_ = false;
    bool netquake_ = true;
    std::uint32_t game_time_ = 0;  // the bits of the last time's float, which the packer subtracts
    std::array<std::uint32_t, 3> view_angles_{};
    int baseline_number_ = 0;
    bool baselines_changed_ = false;
    Player player_;
    std::vector<Entity> baseline_, previous_, current_;
    // The entities the frames carry, as a list in ascending order: each one's successor, 0 the
    // head, kMaxEntities the end.
    std::vector<int> next_entity_;
};

DzipDemoDecoder::DzipDemoDecoder() : state_(std::make_unique<State>()) {}

DzipDemoDecoder::~DzipDemoDecoder() = default;

std::size_t DzipDemoDecoder::decode(std::span<const std::uint8_t> packed,
                                    std::vector<std::uint8_t>& demo) {
    return state_->decode(packed, Demo(demo));
}

}  // namespace archives
