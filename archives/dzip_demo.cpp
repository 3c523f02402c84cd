// The demo rebuilt from DZip's packed form. The packed form is defined by DZip's own packer: what
// it leaves out (fields equal to the baseline or to the last frame, origins that move as they
// moved before) is put back here in the order Quake's client reads it, so that the rebuilt demo
// matches the checksum DZip kept of the original. This part: the pieces (the first line, frames,
// runs kept as they were) and Quake's messages inside a frame, sounds, baselines and temporary
// entities among them.
#include "archives/dzip_demo.h"

#include <bit>

#include "archives/dzip_rebuild.h"

namespace archives {

namespace dzip_packed {

namespace {

// The packed form's own messages.
constexpr std::uint8_t kLongTime = 35, kPackedShowPicture = 38, kKeptAsItWas = 0xff;

constexpr std::uint8_t kSoundWithFlags = 0x38, kSoundWithFitzFlags = 0x60;

// Messages of the message number and one string: print, stufftext, centerprint, finale,
// cutscene, and Nehahra's hidelmp and skybox.
constexpr std::array<std::uint8_t, 7> kStringMessages = {8, 9, 26, 31, 34, 36, 37};

// Temporary entities' message lengths by their kind; Nehahra's kind 17 also carries a string.
constexpr std::array<std::uint8_t, 17> kTempEntityLength = {8,  8, 8, 8,  8,  16, 16, 8, 8,
                                                            16, 8, 8, 10, 16, 8,  8,  14};

constexpr std::uint8_t kNehahraBeam = 17;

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

}  // namespace

std::size_t DemoRebuilder::decode(std::span<const std::uint8_t> bytes, Demo demo) {
    Packed packed(bytes);
    if (!began_) {
        began_ = true;
        first_line(packed, demo);
    } else if (packed.peek() == kKeptAsItWas) {
        packed.byte();
        const std::uint32_t length = packed.uint32();
        if (length > DzipDemoDecoder::kLongestPiece - 5) damaged();
        demo.bytes(packed.take(length));
    } else {
        frame(packed, demo);
    }
    return packed.at();
}

// The CD track line ("-1\n"), at most 12 characters.
void DemoRebuilder::first_line(Packed& packed, Demo& demo) {
    for (std::size_t length = 1; length <= 12; ++length) {
        if (packed.peek(length - 1) != '\n') continue;
        demo.bytes(packed.take(length));
        return;
    }
    damaged();
}

void DemoRebuilder::frame(Packed& packed, Demo& demo) {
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

void DemoRebuilder::message(Packed& packed, Demo& demo) {
    const std::uint8_t id = packed.peek();
    if ((id & 0xf8) == kEntityChanges) return entities(packed, demo);
    if (id >= 1 && id <= kLastQuakeMessage) return quake_message(packed, demo);
    if ((id & 0xf0) == kClientChanges) return client_data(packed, demo);
    if ((id & 0xf8) == kSoundWithFlags || (id & 0xe0) == kSoundWithFitzFlags)
        return sound(packed, demo);
    if (id & 0x80) return entity_as_it_was(packed, demo);
    damaged();
}

void DemoRebuilder::quake_message(Packed& packed, Demo& demo) {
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
std::size_t DemoRebuilder::string_length_after(const Packed& packed, std::size_t skip) {
    for (std::size_t length = 1;; ++length)
        if (packed.peek(skip + length - 1) == 0) return length;
}

void DemoRebuilder::server_info(Packed& packed, Demo& demo) {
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

void DemoRebuilder::temp_entity(Packed& packed, Demo& demo) {
    const std::uint8_t kind = packed.peek(1);
    if (kind == kNehahraBeam) return demo.bytes(packed.take(string_length_after(packed, 2) + 16));
    if (kind >= kTempEntityLength.size()) damaged();
    demo.bytes(packed.take(kTempEntityLength[kind]));
}

void DemoRebuilder::sound(Packed& packed, Demo& demo) {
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

void DemoRebuilder::baseline(Packed& packed, Demo& demo) {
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

}  // namespace dzip_packed

DzipDemoDecoder::DzipDemoDecoder() : rebuilder_(std::make_unique<dzip_packed::DemoRebuilder>()) {}

DzipDemoDecoder::~DzipDemoDecoder() = default;

std::size_t DzipDemoDecoder::decode(std::span<const std::uint8_t> packed,
                                    std::vector<std::uint8_t>& demo) {
    return rebuilder_->decode(packed, dzip_packed::Demo(demo));
}

}  // namespace archives
