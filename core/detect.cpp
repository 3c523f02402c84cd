// Demo type detection by extension and content signatures.
#include "core/detect.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace core {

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

// Large enough that the per-block work vanishes beside the reading, small enough to stay in the
// processor's cache while every signature of the extension is searched in it.
constexpr std::size_t kBlockSize = 256 * 1024;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string ScanForSignature(const std::string& path, std::string_view extension) {
    std::vector<const Signature*> rows;
    std::size_t longest = 0;
    for (const Signature& row : kSignatures) {
        if (row.extension != extension) continue;
        rows.push_back(&row);
        longest = std::max(longest, row.bytes.size());
    }
    if (rows.empty()) return "";

    platform::File file = platform::File::open_read(path);
    // Each block is searched together with the last (longest - 1) bytes of the block before, so
    // that a signature split across two reads is still found, and found at its true position.
    const std::size_t carry = longest - 1;
    std::unique_ptr<char[]> buffer(new char[carry + kBlockSize]);
    std::size_t held = 0;
    for (;;) {
        std::size_t got = file.read(buffer.get() + held, kBlockSize);
        if (got == 0) return "";
        held += got;
        std::string_view window(buffer.get(), held);
        // The earliest match wins; each later search only needs to look before the best so far.
        std::size_t best = std::string_view::npos;
        std::string_view type;
        for (const Signature* row : rows) {
            std::string_view before_best =
                best == std::string_view::npos ? window
                                               : window.substr(0, best + row->bytes.size() - 1);
            std::size_t at = before_best.find(row->bytes);
            if (at < best) {
                best = at;
                type = row->type;
            }
        }
        if (best != std::string_view::npos) return std::string(type);
        std::size_t keep = std::min(carry, held);
        std::copy(buffer.get() + held - keep, buffer.get() + held, buffer.get());
        held = keep;
    }
}

std::string DetectDemoType(const std::string& path) {
    std::string extension = lower(path.size() > 3 ? path.substr(path.size() - 3) : path);
    if (extension == "cin") return "CIN";
    if (extension == "dem" || extension == "qwd" || extension == "dm2")
        return ScanForSignature(path, extension);
    return "";
}

}  // namespace core
