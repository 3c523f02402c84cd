// Demo type detection by extension and content signatures.
#include "demos/detect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/demo_names.h"
#include "core/lower_case.h"
#include "demos/demo_reader.h"
#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace demos {

namespace {

struct Signature {
    std::string_view extension;
    std::string_view bytes;
    std::string_view type;
};

// Model and sound paths that only one game's demos hold. Two signatures of one extension never
// begin at the same position, so "the first one found" is well defined.
constexpr std::array<Signature, 10> kSignatures{{
    {"dem", "models/", "H2"},
    {"dem", "progs/", "Q1"},
    {"qwd", "models/", "HW"},
    {"qwd", "progs/", "QW"},
    {"dm2", "environment/", "SIN"},
    {"dm2", "sprites/", "SIN"},
    {"dm2", "world/", "Q2"},
    {"dm2", "models/weapons", "Q2"},
    {"dm2", "models/objects", "Q2"},
    {"dm2", "models/items", "Q2"},
}};

// Calls visit(position) for every '/' in data[0, size) that follows one of the bytes in `before`,
// in ascending order, until visit returns false. Every signature holds one '/' with a byte before
// it, so this one pass finds every candidate. With SSE2 it looks for '/' 64 bytes per step and
// only checks the byte before a slash where there is one, which keeps the scan cheap beside
// reading the file.
template <typename Visit>
void ForEachSlash(const char* data, std::size_t size, std::string_view before, Visit visit) {
    std::array<bool, 256> wanted{};
    for (char c : before) wanted[static_cast<unsigned char>(c)] = true;
    auto candidate = [&](std::size_t at) {
        return at > 0 && wanted[static_cast<unsigned char>(data[at - 1])];
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi8('/');
    auto slashes = [&](std::size_t at) -> std::uint64_t {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slash)));
    };
    for (; i + 64 <= size; i += 64) {
        std::uint64_t mask =
            slashes(i) | slashes(i + 16) << 16 | slashes(i + 32) << 32 | slashes(i + 48) << 48;
        while (mask != 0) {
            std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (candidate(at) && !visit(at)) return;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i)
        if (data[i] == '/' && candidate(i) && !visit(i)) return;
}

}  // namespace

std::string ScanForSignature(const DemoSource& demo, std::string_view extension,
                             std::stop_token stop) {
    struct Row {
        std::size_t slash;  // where the signature's one '/' stands in it
        std::string_view bytes;
        std::string_view type;
    };
    std::vector<Row> rows;
    std::size_t longest = 0, latest_slash = 0;
    std::string before_slash;  // the bytes that stand before a signature's '/'

    for (const Signature& row : kSignatures) {
        if (row.extension != extension) continue;
        const std::size_t slash = row.bytes.find('/');
        rows.push_back({slash, row.bytes, row.type});
        longest = std::max(longest, row.bytes.size());
        latest_slash = std::max(latest_slash, slash);
        if (before_slash.find(row.bytes[slash - 1]) == std::string::npos)
            before_slash += row.bytes[slash - 1];
    }
    if (rows.empty()) return "";

    DemoReader file(demo);
    // Each block is searched together with the last (longest - 1) bytes of the block before, so
    // that a signature split across two reads is still found, and found at its true position.
    const std::size_t carry = longest - 1;
    std::unique_ptr<char[]> buffer(new char[carry + kDetectBlockSize]);
    std::size_t held = 0;
    for (;;) {
        if (stop.stop_requested()) return "";
        std::size_t got = file.read(buffer.get() + held, kDetectBlockSize);
        if (got == 0) return "";
        held += got;
        const char* data = buffer.get();
        // Every signature holds exactly one '/', so one pass over the slashes finds every
        // candidate; the bytes around each slash are then compared with each signature. The match
        // that begins first wins, so the search goes on until no later slash can begin an earlier
        // match.
        std::size_t best = std::string_view::npos;
        std::string_view type;
        ForEachSlash(data, held, before_slash, [&](std::size_t at) {
            if (best != std::string_view::npos && at > best + latest_slash) return false;
            for (const Row& row : rows) {
                if (at < row.slash) continue;
                const std::size_t begin = at - row.slash;
                if (begin + row.bytes.size() <= held && begin < best &&
                    std::memcmp(data + begin, row.bytes.data(), row.bytes.size()) == 0) {
                    best = begin;
                    type = row.type;
                }
            }
            return true;
        });
        if (best != std::string_view::npos) return std::string(type);
        std::size_t keep = std::min(carry, held);
        std::memmove(buffer.get(), buffer.get() + held - keep, keep);
        held = keep;
    }
}

namespace {

// The frame types of a multi-view demo (ezQuake's and MVDSV's protocol.h) and the server data.
constexpr unsigned char kFrameRead = 1, kFrameSet = 2, kFrameMultiple = 3, kFrameSingle = 4,
                        kFrameAll = 6, kFrameTypeMask = 7;
constexpr unsigned char kServerData = 11;
constexpr std::uint32_t kProtocol = 28;
// Extension headers before the protocol number: "FTEX", "FTE2" and "MVD1" read as little-endian
// numbers, each followed by its extension bits.
constexpr std::array<std::uint32_t, 3> kExtensionHeaders{0x58455446u, 0x32455446u, 0x3144564du};
constexpr std::size_t kLongestStart = 64;

std::uint32_t little_endian(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads the demo's first `size` bytes (inflated when compressed), or all of a shorter one; how
// many it read.
std::size_t read_start(const DemoSource& demo, unsigned char* start, std::size_t size) {
    DemoReader file(demo);
    std::size_t held = 0;
    while (held < size) {
        const std::size_t got = file.read(reinterpret_cast<char*>(start) + held, size - held);
        if (got == 0) break;
        held += got;
    }
    return held;
}

}  // namespace

bool BeginsAsMultiviewDemo(const DemoSource& demo) {
    unsigned char start[kLongestStart];
    const std::size_t held = read_start(demo, start, sizeof start);
    std::size_t at = 0;
    auto have = [&](std::size_t count) { return at + count <= held; };
    // Frames that set the sequence numbers: a time, the type and two numbers.
    while (have(2) && (start[at + 1] & kFrameTypeMask) == kFrameSet) at += 2 + 8;
    if (!have(2)) return false;
    const unsigned char type = start[at + 1] & kFrameTypeMask;
    at += 2;
    if (type == kFrameMultiple)
        at += 4;  // the players it is for
    else if (type != kFrameRead && type != kFrameSingle && type != kFrameAll)
        return false;
    if (!have(4 + 1) || little_endian(start + at) == 0) return false;
    at += 4;
    if (start[at++] != kServerData) return false;
    for (std::size_t header = 0; header <= kExtensionHeaders.size() && have(4); ++header) {
        const std::uint32_t number = little_endian(start + at);
        if (number == kProtocol) return true;
        if (std::find(kExtensionHeaders.begin(), kExtensionHeaders.end(), number) ==
            kExtensionHeaders.end())
            return false;
        at += 8;
    }
    return false;
}

bool BeginsAsQuake2MultiviewDemo(const DemoSource& demo) {
    // The magic, the first message's length, mvd_serverdata (4, its flags in the top three bits)
    // and the protocol, 37.
    unsigned char start[4 + 2 + 1 + 4];
    if (read_start(demo, start, sizeof start) < sizeof start) return false;
    constexpr unsigned char kServerData = 4, kCommandMask = 0x1f;
    constexpr std::uint32_t kProtocol = 37;
    return std::memcmp(start, "MVD2", 4) == 0 && (start[4] | start[5]) != 0 &&
           (start[6] & kCommandMask) == kServerData && little_endian(start + 7) == kProtocol;
}

std::string ForeignDemoType(const DemoSource& demo) {
    // Valve's engines begin their demos with a magic of their own; their model paths would
    // otherwise pass for a Hexen II demo's.
    unsigned char start[8];
    const std::size_t held = read_start(demo, start, sizeof start);
    if (held >= 8 && std::memcmp(start, "HL2DEMO", 8) == 0) return kSourceDemoType;
    if (held >= 7 && std::memcmp(start, "HLDEMO", 7) == 0) return kHalfLifeDemoType;
    return "";
}

std::string ForeignDemoName(std::string_view type) {
    if (type == kHalfLifeDemoType) return "a Half-Life demo";
    if (type == kSourceDemoType) return "a Half-Life 2 or other Source engine demo";
    return "";
}

std::string DetectDemoType(const DemoSource& demo, std::stop_token stop) {
    const std::string extension = core::DemoExtension(demo.name());
    if (extension == "cin") return "CIN";
    if (extension == "dem")
        if (std::string foreign = ForeignDemoType(demo); !foreign.empty()) return foreign;
    if (extension == "mvd") return BeginsAsMultiviewDemo(demo) ? "MVD" : "";
    if (extension == "mvd2") return BeginsAsQuake2MultiviewDemo(demo) ? "MVD2" : "";
    if (extension == "dem" || extension == "qwd" || extension == "dm2")
        return ScanForSignature(demo, extension, std::move(stop));
    return "";
}

}  // namespace demos
