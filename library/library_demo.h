// One demo of the player's list: a demo file, or one demo of a pack, with what it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/demo_summary.h"

namespace library {

struct LibraryDemo {
    // The demo's place among its pack's demos; a plain demo file has none.
    static constexpr int kNoMember = -1;
    int member = kNoMember;
    std::string name;  // the file's name, or the member's name in its pack
    core::DemoSummary summary;
    std::uint64_t size = 0;  // the demo file's bytes, or the member's unpacked
};

// A file of the list as it was when it was read: its demos (a pack's, in its order; one for a
// demo file), known by the file's full path, size and last change.
struct LibraryFile {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0;
    std::vector<LibraryDemo> demos;

    // The same file unchanged: what was read of it still holds.
    bool same_file_as(std::uint64_t other_size, std::int64_t other_modified) const {
        return size == other_size && modified_seconds == other_modified;
    }
};

}  // namespace library
