// The entities of a demo rebuilt from DZip's packed form: the packer keeps, per frame, each
// entity's changes since the last frame (and moves it predicts from the last move left out);
// here they are applied and written back as Quake's server sends an entity, against its baseline.
#include <bit>

#include "archives/dzip_rebuild.h"

namespace archives::dzip_packed {

namespace {

// Quake's entity update bits.
enum EntityBit : std::uint32_t {
    kMoreBits = 1u << 0,
    kOrigin0 = 1u << 1,
    kOrigin1 = 1u << 2,
    kOrigin2 = 1u << 3,
    kAngle1 = 1u << 4,
    kNoLerp = 1u << 5,
    kFrame = 1u << 6,
    // Set in each update written here; it is what tells an entity update from a numbered message.
    kSignal = 1u << 7,
    kAngle0 = 1u << 8,
    kAngle2 = 1u << 9,
    kModel = 1u << 10,
    kColormap = 1u << 11,
    kSkin = 1u << 12,
    kEffects = 1u << 13,
    kLongEntity = 1u << 14,
    // Bit 15 has two meanings: transparency data under the protocol netquake_ stands for, a third
    // flag byte under the others.
    kNehahraTransparency = 1u << 15,
    kExtend1 = 1u << 15,  // by protocol
    kAlpha = 1u << 16,
    kFrame2 = 1u << 17,
    kModel2 = 1u << 18,
    kLerpFinish = 1u << 19,
    kScale = 1u << 20,
    kExtend2 = 1u << 23,
};

// The packed form's flags for an entity's changes since the last frame.
enum EntityChange : std::uint32_t {
    kChangeOrigin2 = 1u << 0,
    kChangeOrigin1 = 1u << 1,
    kChangeOrigin0 = 1u << 2,
    kChangeAngle0 = 1u << 3,
    kChangeAngle1 = 1u << 4,
    kChangeAngle2 = 1u << 5,
    // Needs no further byte, which makes the common step to the next animation frame cheap.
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
    // Bits 18 and 19 are shared in the same way: apply_changes looks at netquake_ to know what to
    // read for them, and the lengths differ.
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

}  // namespace

// An entity update the packer kept as it was (one out of order in its frame).
void DemoRebuilder::entity_as_it_was(Packed& packed, Demo& demo) {
    // Only the length is worked out, by peeking; the update is then copied untouched, and current_
    // and previous_ do not learn of it. The mask drops kSignal.
    std::uint32_t bits = packed.peek() & 0x7f;
    std::size_t length = 1;
    if (bits & kMoreBits) {
        bits |= static_cast<std::uint32_t>(packed.peek(length++)) << 8;
        // The lengths below do not cover Nehahra's transparency floats, so an update with them is
        // refused.
        if (netquake_ && (bits & kNehahraTransparency)) damaged();
    }
    if (!netquake_ && (bits & kExtend1))
        bits |= static_cast<std::uint32_t>(packed.peek(length++)) << 16;
    if (bits & kExtend2) damaged();
    // Counts the low byte of the number; kLongEntity adds the other below. Flag bytes 0x83 0x40
    // mean a long number and one origin: 2 for flags, 2 for the number and 2 for the origin make
    // 6.
    length += 1;  // the entity number
    for (std::uint32_t one_byte : {kLongEntity, kModel, kFrame, kColormap, kSkin, kEffects, kAngle0,
                                   kAngle1, kAngle2, kAlpha, kScale, kFrame2, kModel2, kLerpFinish})
        if (bits & one_byte) ++length;
    for (std::uint32_t two_bytes : {kOrigin0, kOrigin1, kOrigin2})
        if (bits & two_bytes) length += 2;
    demo.bytes(packed.take(length));
}

// One frame's entities: which ones turn up, their changes, then every known entity written
// as Quake sends it, as a difference from its baseline.
void DemoRebuilder::entities(Packed& packed, Demo& demo) {
    // The steps must keep this order: list the entities, read their changes, toggle the forces,
    // then write, so that a force already counts in the frame that brings it.
    packed.byte();
    int offset = 0;
    int link = 0;
    for (std::uint8_t step; (step = packed.byte()) != 0;) {
        // 0xff names no entity but moves the base on by 254. Entity 300 is packed as 0xff 0x2e,
        // since 254 + 46 = 300. The base does not move after a named entity, so the next step
        // counts from the same base.
        if (step == 0xff) {
            offset += 0xfe;
            continue;
        }
        const int number = offset + step;
        // Numbers from kMaxEntities up mark the end of the linked list, so none may be an entity.
        if (number >= kMaxEntities) damaged();
        reach(number);
        current_[static_cast<std::size_t>(number)].active = true;
        // The known entities form a list in rising order, with slot 0 as its head. The search goes
        // on from the last place found, which relies on the numbers rising within a frame.
        while (next_entity_[static_cast<std::size_t>(link)] <= number)
            link = next_entity_[static_cast<std::size_t>(link)];
        // An entity already listed is its own link and is not inserted twice. To put 3 between 1
        // and 5, slot 3 takes over the 5 before slot 1 is set to 3.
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
        // Each listed entity first repeats its last move, active or not: at 100 with a step of 5
        // it goes to 105 without a packed byte.
        for (std::size_t axis = 0; axis < 3; ++axis) now.origin[axis] += now.step[axis];
        // An inactive entity has no change byte; reading one would take the byte of the next
        // entity.
        if (!now.active) {
            before = number;
            continue;
        }
        std::uint32_t changes = packed.byte();
        // This value is kChangeMoreBits with nothing else, so it must be caught before the test
        // for more flag bytes.
        if (changes == kBackToBaseline) {
            previous_[at] = current_[at] = baseline_[at];
            // Unlinks the entity, so it is not written this frame. Its own link is left in place
            // for the loop to move on by, and before stays, as the entity after it now follows
            // that one.
            next_entity_[static_cast<std::size_t>(before)] = next_entity_[at];
            continue;
        }
        before = number;
        // No change means the prediction holds. The entity leaves the active ones but stays
        // listed: it keeps moving and being written, and costs nothing until it is named again.
        if (changes == 0) {
            now.active = false;
            continue;
        }
        if (changes & kChangeMoreBits) changes += static_cast<std::uint32_t>(packed.byte()) << 8;
        if (changes & kChangeMoreBits2) changes += static_cast<std::uint32_t>(packed.byte()) << 16;
        apply_changes(packed, changes, previous_[at], now);
    }

    // Forces make write_entity send fields that equal the baseline, as the original demo did in
    // places.
    if (packed.peek() == kEntityForces) {
        packed.byte();
        // The cast to unsigned keeps a set top bit from spreading into the upper half, where it
        // would look like further flags. A zero short ends the list.
        for (std::uint32_t forces; (forces = static_cast<std::uint16_t>(packed.int16())) != 0;) {
            if (forces & kForceMoreBits) forces |= static_cast<std::uint32_t>(packed.byte()) << 16;
            if (!netquake_ && (forces & kForceMoreBits2))
                forces |= static_cast<std::uint32_t>(packed.byte()) << 24;
            const int number = static_cast<int>(forces & 0x3ff);
            reach(number);
            current_[static_cast<std::size_t>(number)].forced ^= forces & ~0x3ffu;
        }
    }
    // The same list for larger numbers: the flags sit eight bits higher to make room, so their
    // tests are shifted by 8 and the result is shifted back. This can fill five bytes, hence 64
    // bits.
    if (packed.peek() == kEntityForcesLong) {
        packed.byte();
        for (std::uint64_t forces; (forces = static_cast<std::uint16_t>(packed.int16())) != 0;) {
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
        // Kept after writing as the state the next frame's changes start from.
        previous_[at] = current_[at];
    }
}

// On entry next has already made its predicted move, while old is the entity as last written. Sums
// start from old so that the move is not counted twice.
void DemoRebuilder::apply_changes(Packed& packed, std::uint32_t changes, const Entity& old,
                                  Entity& next) const {
    // Origins, last axis first: a small step from the last one, or the coordinate whole.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> origin_changes = {
        {{kChangeOrigin2, kChangeOrigin2Whole},
         {kChangeOrigin1, kChangeOrigin1Whole},
         {kChangeOrigin0, kChangeOrigin0Whole}}};
    // The bytes are packed in the order of the flag bits, which start with axis 2.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t axis = 2 - i;
        if (changes & origin_changes[i].first) {
            // The byte changes the step, not the coordinate. From 100 with a step of 5, a byte
            // that makes the step 7 gives 107; adding to the predicted 105 would give 112.
            next.step[axis] = plus(packed.byte(), old.step[axis]);
            next.origin[axis] = old.origin[axis] + next.step[axis];
        }
        // The step is derived again, so the next prediction follows the jump: from 100 to 400
        // makes it 300. With both flags set, this later value stands.
        if (changes & origin_changes[i].second) {
            next.origin[axis] = packed.int16();
            next.step[axis] = next.origin[axis] - old.origin[axis];
        }
    }
    const std::array<std::uint32_t, 3> angle_changes = {kChangeAngle0, kChangeAngle1,
                                                        kChangeAngle2};
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (changes & angle_changes[axis])
            next.angles[axis] = static_cast<std::uint8_t>(plus(packed.byte(), old.angles[axis]));
    if (changes & kChangeFrameByOne) next.frame = static_cast<std::int16_t>(old.frame + 1);
    // As with the player's wide fields, a frame that was below 256 wraps within a byte, and a
    // larger one keeps all 16 bits.
    if (changes & kChangeFrame) {
        const int frame = plus(packed.byte(), old.frame);
        next.frame = (old.frame & 0xff00)
                         ? static_cast<std::int16_t>(frame)
                         : static_cast<std::int16_t>(static_cast<std::uint8_t>(frame));
    }
    if (changes & kChangeFrame2) next.frame = packed.int16();
    if (changes & kChangeEffects) next.effects = packed.byte();
    // The two halves of the model change separately, each keeping the other: low byte 0x05 and
    // high byte 0x01 give 0x0105.
    if (changes & kChangeModel)
        next.model = static_cast<std::int16_t>((next.model & 0xff00) | packed.byte());
    if (changes & kChangeModel2)
        next.model = static_cast<std::int16_t>((next.model & 0x00ff) | packed.byte() << 8);
    if (changes & kChangeNoLerp) next.no_lerp = !old.no_lerp;
    if (changes & kChangeColormap) next.colormap = packed.byte();
    if (changes & kChangeSkin) next.skin = packed.byte();
    if (netquake_) {
        // These are the raw bits of a float, kept as an integer so that they come back exactly.
        if (changes & kChangeNehahraAlpha) next.alpha_bits = packed.uint32();
        if (changes & kChangeNehahraFullbright) next.fullbright = packed.byte();
    } else {
        if (changes & kChangeAlpha) next.transparency = packed.byte();
        if (changes & kChangeScale) next.scale = packed.byte();
    }
    if (changes & kChangeLerpFinish) next.lerp_finish = packed.byte();
}

// Fields are compared with the baseline, not with the last frame, because the client takes
// whatever is left out from the baseline.
void DemoRebuilder::write_entity(int number, const Entity& now, const Entity& base,
                                 Demo& demo) const {
    std::uint32_t bits = kSignal;
    MessageBytes fields;
    const auto put16 = [&](int value) {
        fields.push_back(static_cast<std::uint8_t>(value & 0xff));
        fields.push_back(static_cast<std::uint8_t>(value >> 8 & 0xff));
    };
    // A force makes a small number take two bytes as well, where the demo had it so.
    if (number > 0xff || (now.forced & kForceLongEntity)) {
        put16(number);
        bits |= kLongEntity;
    } else {
        fields.push_back(static_cast<std::uint8_t>(number));
    }
    const auto byte_field = [&](int value, int base_value, std::uint32_t bit, std::uint32_t force) {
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
    // Only low bytes are compared here. With baseline model 5 and model 261 both are 5, so just
    // the high byte is sent, under kModel2.
    byte_field(now.model & 0xff, base.model & 0xff, kModel, kForceModel);
    byte_field(now.frame & 0xff, base.frame & 0xff, kFrame, kForceFrame);
    byte_field(now.colormap, base.colormap, kColormap, kForceColormap);
    byte_field(now.skin, base.skin, kSkin, kForceSkin);
    byte_field(now.effects, base.effects, kEffects, kForceEffects);
    // Origins and angles alternate by axis in the message, unlike in the packed form.
    origin(0, kOrigin0, kForceOrigin0);
    byte_field(now.angles[0], base.angles[0], kAngle0, kForceAngle0);
    origin(1, kOrigin1, kForceOrigin1);
    byte_field(now.angles[1], base.angles[1], kAngle1, kForceAngle1);
    origin(2, kOrigin2, kForceOrigin2);
    byte_field(now.angles[2], base.angles[2], kAngle2, kForceAngle2);
    // Sent on its force alone; there is no comparison with the baseline.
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
        // fullbright is stored one higher than its value so that 0 can mean none: 1 is written as
        // 0.0 and 2 as 1.0.
        if (now.fullbright)
            put_float(static_cast<float>(static_cast<std::int8_t>(now.fullbright - 1)));
        bits |= kNehahraTransparency;
    }
    if (!netquake_) byte_field(now.transparency, base.transparency, kAlpha, kForceAlpha);
    byte_field(now.scale, base.scale, kScale, kForceScale);
    // A high byte of zero is left out even where the baseline's is not, unless it is forced.
    const auto high_byte = [&](int value, int base_value, std::uint32_t bit, std::uint32_t force) {
        if ((value != base_value && value != 0) || (now.forced & force)) {
            fields.push_back(static_cast<std::uint8_t>(value));
            bits |= bit;
        }
    };
    high_byte(now.frame >> 8, base.frame >> 8, kFrame2, kForceFrame2);
    high_byte(now.model >> 8, base.model >> 8, kModel2, kForceModel2);
    byte_field(now.lerp_finish, base.lerp_finish, kLerpFinish, kForceLerpFinish);
    if (now.no_lerp) bits |= kNoLerp;
    // A bit in the third byte needs both announcements. With kAlpha alone, 0x10080 becomes
    // 0x18081, sent as 0x81 0x80 0x01.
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
void DemoRebuilder::reach(int number) {
    // The three lists grow together, so the size of one stands for all. Growing can move them in
    // memory: a reference to an entity must not be held across this call.
    const auto size = static_cast<std::size_t>(number) + 1;
    if (current_.size() >= size) return;
    baseline_.resize(size);
    previous_.resize(size);
    current_.resize(size);
}

}  // namespace archives::dzip_packed
