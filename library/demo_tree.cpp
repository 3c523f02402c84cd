// The tree is built as nested folders over the rows shown, then laid out row by row, closed
// folders without what is under them.
#include "library/demo_tree.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/natural_order.h"
#include "platform/platform.h"

namespace library {

namespace {

// Turns the flat list of shown demos into the rows of a folder view, and a row back into its
// demos. DemoTree walks each demo's folder down from the place that holds it, adding the demo to
// the totals of every node it passes; lay_out then writes the nodes out depth first and skips what
// is under a closed one. A node owns its folders and packs, but the demos are plain pointers to
// the caller's rows, which must outlive the tree. DemosUnder builds the tree again with everything
// open, so that a folder's demos keep the order they are seen in.
struct Node {
    std::string name, path;
    bool pack = false;
    // Its folders by the natural order of their names; its demos and packs in the list's order.
    std::map<std::string, std::unique_ptr<Node>> folders = {};
    // One pointer of the two is set. The pack is owned by `packs`, and its address holds while
    // that map grows, since the map keeps a unique_ptr to it.
    struct Item {
        const DemoRow* demo;  // or a pack
        Node* pack;
    };
    std::vector<Item> items = {};
    std::map<std::string, std::unique_ptr<Node>> packs = {};  // by path
    std::size_t demos = 0, watched = 0;
    std::uint64_t bytes = 0;
};

bool is_separator(char c) { return c == '/' || c == platform::separator(); }

// The place a path is under (the longest that holds it); none.
const std::string* place_of(const std::string& path, const std::vector<std::string>& places) {
    const std::string* best = nullptr;
    for (const std::string& place : places) {
        // The character after the place must be a separator, so that /demos does not hold
        // /demos2/a. A place that ends in a separator itself, such as /, has it inside the part
        // already compared.
        const bool under = path.size() > place.size() && path.compare(0, place.size(), place) == 0 &&
                           (is_separator(path[place.size()]) || (!place.empty() && is_separator(place.back())));
        if (under && (best == nullptr || place.size() > best->size())) best = &place;
    }
    return best;
}

Node* child_folder(Node& parent, const std::string& name, const std::string& path) {
    // The natural key puts the folders in order; the name behind it keeps two names apart should
    // their keys be equal.
    std::unique_ptr<Node>& child = parent.folders[core::NaturalKey(name) + '\0' + name];
    if (!child) child = std::make_unique<Node>(Node{name, path});
    return child.get();
}

void count(Node& node, const DemoRow& row) {
    ++node.demos;
    node.watched += row.watched ? 1 : 0;
    node.bytes += row.demo.size;
}

void lay_out(const Node& node, int depth, const IsOpen& open, std::vector<TreeRow>& rows) {
    const bool is_open = open(node.path, depth);
    // The totals were summed while the tree was built, so a closed folder's row has them although
    // nothing under it is laid out.
    rows.push_back({depth, nullptr, node.name, node.path, is_open, node.demos, node.watched, node.bytes});
    if (!is_open) return;
    for (const auto& [key, folder] : node.folders) lay_out(*folder, depth + 1, open, rows);
    for (const Node::Item& item : node.items) {
        if (item.pack != nullptr)
            lay_out(*item.pack, depth + 1, open, rows);
        else
            rows.push_back({depth + 1, item.demo});
    }
}

std::string indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }

}  // namespace

std::vector<TreeRow> DemoTree(const std::vector<const DemoRow*>& shown,
                              const std::vector<std::string>& places,
                              const IsOpen& is_open) {
    std::vector<std::unique_ptr<Node>> tops_by_place;
    std::map<std::string, Node*> tops;  // by path, in the order first met
    std::vector<Node*> top_order;
    for (const DemoRow* row : shown) {
        // place_of wants a path longer than the place, so the separator added here lets a demo
        // lying right in the place count: /d/ is under /d.
        const std::string* place = place_of(row->folder + platform::separator(), places);
        const std::string top_path = place != nullptr ? *place : row->folder;
        Node*& node_of_top = tops[top_path];
        if (node_of_top == nullptr) {
            tops_by_place.push_back(std::make_unique<Node>(Node{top_path, top_path}));
            node_of_top = tops_by_place.back().get();
            top_order.push_back(node_of_top);
        }
        Node* node = node_of_top;
        count(*node, *row);
        // The folders between the top and the demo's own.
        std::size_t at = top_path.size();
        // With the top /d and the folder /d/quake/runs this makes quake (path /d/quake), then runs
        // (path /d/quake/runs). A demo right in the top skips the loop and stays with the top's
        // node.
        while (at < row->folder.size()) {
            while (at < row->folder.size() && is_separator(row->folder[at])) ++at;
            if (at >= row->folder.size()) break;
            std::size_t end = at;
            while (end < row->folder.size() && !is_separator(row->folder[end])) ++end;
            node = child_folder(*node, row->folder.substr(at, end - at), row->folder.substr(0, end));
            count(*node, *row);
            at = end;
        }
        if (row->pack.empty()) {
            node->items.push_back({row, nullptr});
            continue;
        }
        // A pack's demos come together, the pack where its first one is.
        std::unique_ptr<Node>& pack_node = node->packs[row->path];
        if (!pack_node) {
            pack_node = std::make_unique<Node>(Node{row->pack, row->path, true});
            node->items.push_back({nullptr, pack_node.get()});
        }
        Node* pack = pack_node.get();
        count(*pack, *row);
        pack->items.push_back({row, nullptr});
    }
    std::vector<TreeRow> rows;
    for (const Node* node : top_order) lay_out(*node, 0, is_open, rows);
    return rows;
}

std::string TreeRowText(const TreeRow& row) {
    if (row.demo != nullptr) {
        std::string text = DemoList::RowText(*row.demo);
        // The file name is the second cell, so the indent goes in behind the first tab, not before
        // the tick.
        const std::size_t file = text.find('\t') + 1;
        text.insert(file, indent(row.depth));
        return text;
    }
    const std::string count = std::to_string(row.demos) + (row.demos == 1 ? " demo" : " demos");
    std::string text = row.demos > 0 && row.watched == row.demos ? "\u2713" : "";
    text += '\t' + indent(row.depth) + (row.open ? "\u2013 " : "+ ") + row.name;
    // Pack, Game, Map, Players, POV, Length: the count where the map goes.
    text += "\t\t\t" + count + "\t\t\t";
    // The size is the ninth cell; Date stays empty and the path comes under Folder. The number of
    // tabs must match the window's columns.
    text += '\t' + SizeText(row.bytes) + "\t\t" + row.path;
    return text;
}

std::vector<const DemoRow*> DemosUnder(const std::vector<const DemoRow*>& shown,
                                       const std::vector<std::string>& places, const TreeRow& row) {
    if (row.demo != nullptr) return {row.demo};
    std::vector<const DemoRow*> under;
    for (const DemoRow* demo : shown) {
        const std::string& folder = demo->folder;
        // A pack's row has the path of its file, which its members share, so the first test finds
        // a pack's demos and the others a folder's.
        if (demo->path == row.path || folder == row.path ||
            (folder.size() > row.path.size() && folder.starts_with(row.path) &&
             (is_separator(folder[row.path.size()]) || is_separator(row.path.back()))))
            under.push_back(demo);
    }
    // In the tree's order: its folders first.
    std::vector<const DemoRow*> demos;
    for (const TreeRow& laid_out : DemoTree(under, places, [](const std::string&, int) { return true; }))
        if (laid_out.demo != nullptr) demos.push_back(laid_out.demo);
    return demos;
}

}  // namespace library
