// The rebuilding of a Quake demo from DZip's packed form, in three parts: the frames and Quake's
// messages (dzip_demo.cpp), the entities (dzip_entities.cpp) and the player's state
// (dzip_client_data.cpp). Here: the packed form's vocabulary shared by the parts, its bytes read
// and the demo's bytes written, and the state carried from frame to frame.
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/damaged_demo.h"

namespace archives::dzip_packed {

inline constexpr int kMaxEntities = 32768;     // the entity numbers FitzQuake's protocol can name
inline constexpr int kBaselineNumbers = 1024;  // the packed baselines' running number wraps here
inline constexpr std::int32_t kNetQuake = 15;  // Quake's own protocol; FitzQuake's is 666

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

inline constexpr std::uint8_t kEntityChanges = 0x30, kEntityForces = 0x31, kEntityForcesLong = 0x32;

inline constexpr std::uint8_t kClientChanges = 0x40, kClientForces = 0x50;

// The fixed lengths of the messages copied as they are (0: not one of them).
inline constexpr std::array<std::uint8_t, kLastQuakeMessage + 1> kCopiedLength = [] {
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

inline constexpr std::uint8_t kUsualViewHeight = 22;

[[noreturn]] inline void damaged() {
    throw core::DamagedDemo(Z_DATA_ERROR, "its packed demo is damaged");
}

// A signed byte added to a value, as the packed form stores small changes.
inline int plus(std::uint8_t change, int value) { return value + static_cast<std::int8_t>(change); }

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

// The demo rebuilt a piece at a time, and what the packer left out that the next pieces need.
class DemoRebuilder {
public:
    DemoRebuilder() : next_entity_(kMaxEntities) { next_entity_[0] = kMaxEntities; }
    std::size_t decode(std::span<const std::uint8_t> bytes, Demo demo);

private:
    // The CD track line ("-1\n"), at most 12 characters.
    static void first_line(Packed& packed, Demo& demo);
    void frame(Packed& packed, Demo& demo);
    void message(Packed& packed, Demo& demo);
    void quake_message(Packed& packed, Demo& demo);
    // The length of the string `skip` bytes after the reading position, with its zero.
    static std::size_t string_length_after(const Packed& packed, std::size_t skip);
    void server_info(Packed& packed, Demo& demo);
    void temp_entity(Packed& packed, Demo& demo);
    void sound(Packed& packed, Demo& demo);
    void baseline(Packed& packed, Demo& demo);
    // An entity update the packer kept as it was (one out of order in its frame).
    void entity_as_it_was(Packed& packed, Demo& demo);
    // One frame's entities: which ones turn up, their changes, then every known entity written
    // as Quake sends it, as a difference from its baseline.
    void entities(Packed& packed, Demo& demo);
    void apply_changes(Packed& packed, std::uint32_t changes, const Entity& old,
                       Entity& next) const;
    void write_entity(int number, const Entity& now, const Entity& base, Demo& demo) const;
    // Entities are known up to the highest number seen, all three views alike.
    void reach(int number);
    void client_data(Packed& packed, Demo& demo);
    void write_client_data(const Player& now, Demo& demo) const;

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

}  // namespace archives::dzip_packed
