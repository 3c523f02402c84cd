// The list by folder: the demos shown, under the folders they were found in (each place the list
// looks in at the top) and their packs, which open like folders of their members. A folder or
// pack is a row of its own, open or closed; its demos come in the list's order, its folders
// first and by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/demo_list.h"

namespace library {

struct TreeRow {
    int depth = 0;
    const DemoRow* demo = nullptr;  // a demo's row; none for a folder's or a pack's
    // A folder's or pack's: its own name and full path, whether it is open, and what is under
    // it (every demo, however deep).
    std::string name = {};
    std::string path = {};
    bool open = false;
    std::size_t demos = 0;
    std::size_t watched = 0;
    std::uint64_t bytes = 0;
};

// The rows of `shown` (in their order) by folder: `places` are the tops; a demo under none of
// them is under its own folder, at the top. `is_open` tells which folders and packs show what is
// under them, by path and depth (0: a top).
using IsOpen = std::function<bool(const std::string& path, int depth)>;
std::vector<TreeRow> DemoTree(const std::vector<const DemoRow*>& shown,
                              const std::vector<std::string>& places, const IsOpen& is_open);

// A tree row's cells, apart by tabs, as DemoList::RowText gives a demo's: a folder's name
// indented by its depth, after a sign that says whether it is open, and how many demos it holds.
std::string TreeRowText(const TreeRow& row);

// The demos of `shown` under a tree row (itself, for a demo), in the tree's order.
std::vector<const DemoRow*> DemosUnder(const std::vector<const DemoRow*>& shown,
                                       const std::vector<std::string>& places, const TreeRow& row);

}  // namespace library
