// The list's rows as the window shows them: every demo read so far, those the search finds, in
// the order of the column last clicked (by folder and file until then; numbers by value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/natural_order.h"
#include "library/list_reader.h"

namespace library {

enum ListColumn {
    WatchedColumn,
    FileColumn,
    PackColumn,
    GameColumn,
    MapColumn,
    PlayersColumn,
    PovColumn,
    LengthColumn,
    SizeColumn,
    DateColumn,
    FolderColumn,
    kColumnCount
};

struct DemoRow {
    std::string path;  // the demo file's, or its pack's
    std::uint64_t size;
    std::int64_t modified_seconds;
    LibraryDemo demo;
    std::string folder;  // the folder of the demo file, or of its pack
    std::string pack;    // a pack's demo: the pack's file name
    bool watched;
    // What the search looks in, folded the first time a search needs it.
    mutable std::string folded = {};
    mutable bool is_folded = false;
};

class DemoList {
public:
    explicit DemoList(std::set<std::string> watched) : watched_(std::move(watched)) {}

    // Takes the reader's news in: the rows of each file given replace its earlier ones.
    void apply(const ListUpdate& update);
    // The same, the files taken over; and for files alone (what the cache held).
    void apply(ListUpdate&& update);
    void apply(std::vector<LibraryFile>&& files);
    // The watched marks as they are kept now (another start marked a demo it played): true when
    // a row's mark changed.
    bool set_watched(std::set<std::string> watched);
    // What the player typed in the search box.
    void set_search(const std::string& typed);
    // Only the demos of one game (one of kGameFilters, its multi-view demos and cinematics with
    // it); the first of them, or an unknown one, shows every game's.
    void set_game(const std::string& game);
    // Orders the list by `column`; the same column again turns the order round.
    void sort_by(int column);
    // Orders the list by `column` (-1: the folders' order), rising or falling.
    void set_order(int column, bool rising);
    int sort_column() const { return sort_column_; }
    bool rising() const { return rising_; }

    // How many demos the list holds of the files that `holds` takes (by the file's path).
    std::size_t count_of(const std::function<bool(const std::string& path)>& holds) const;
    // The row of a demo file (`member` -1) or of a pack's demo; nullptr when the list has none.
    const DemoRow* find(const std::string& path, int member) const;
    // The rows shown, in order.
    const std::vector<const DemoRow*>& shown() const { return shown_; }
    std::size_t total() const { return total_; }
    // The bytes of the demos shown, in all.
    std::uint64_t shown_bytes() const { return shown_bytes_; }
    // A row's cells, apart by tabs.
    static std::string RowText(const DemoRow& row);

private:
    void refresh();
    void put(LibraryFile file);
    void remove(const std::string& path);

    std::set<std::string> watched_;
    // The order a person reads paths in (core::NaturalCompare, then the bytes themselves), told
    // as the map compares: no key of its own to keep for each file.
    struct PlaceOrder {
        bool operator()(const std::string& a, const std::string& b) const {
            const int order = core::NaturalCompare(a, b);
            return order != 0 ? order < 0 : a < b;
        }
    };
    // By path, in that order: the list's own order without a sort.
    std::map<std::string, std::vector<DemoRow>, PlaceOrder> files_;
    std::size_t total_ = 0;
    std::uint64_t shown_bytes_ = 0;
    // Every row in the list's own order, made again after files come or go: a search goes
    // through these rather than through the map's nodes.
    std::vector<const DemoRow*> all_;
    bool all_changed_ = true;
    std::vector<std::string> words_;
    std::string game_;  // empty: every game
    int sort_column_ = -1;  // -1: by folder and file
    bool rising_ = true;
    std::vector<const DemoRow*> shown_;
};

// The game filter's choices: every game, then each game alone.
inline constexpr const char* kGameFilters[] = {"All games", "Quake",    "QuakeWorld", "Quake II",
                                               "Hexen II",  "HexenWorld", "Sin"};
// True when a demo of `game` (the Game column's text) is one of `filter`'s.
bool IsOfGame(const std::string& game, const std::string& filter);

// A size as a person reads it: "820 bytes", "4.5 KB", "41 MB", "1.2 GB" (of 1024).
std::string SizeText(std::uint64_t bytes);

// The Date column's text: the file's last change in local time, "2026-12-31 22:43".
std::string DateText(std::int64_t modified_seconds);

}  // namespace library
