// Rows, search and order.
#include "library/demo_list.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string_view>

#include "core/natural_order.h"
#include "library/demo_search.h"
#include "library/list_files.h"
#include "platform/platform.h"

namespace library {

namespace {

// RowText joins cells with tabs, so a tab or line break inside a name would shift every cell after
// it. Each becomes one space: "a\tb" gives "a b". The text is taken by value, so the row itself
// keeps its own characters.
std::string cell(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// A path without a separator has no folder and gives empty text. A separator at position 0 is
// kept, as it is the root itself: "/a.dem" gives "/", while "/demos/a.dem" gives "/demos".
std::string folder_of(const std::string& path) {
    const std::size_t cut = path.find_last_of(std::string("/") + platform::separator());
    return cut == std::string::npos ? "" : cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

}  // namespace

std::string DateText(std::int64_t modified_seconds) {
    const std::time_t time = static_cast<std::time_t>(modified_seconds);
    const std::tm* local = std::localtime(&time);
    // A time the system cannot express in local time leaves the cell empty.
    if (local == nullptr) return "";
    char text[32];
    // strftime returns 0 when the text does not fit, and the buffer's contents are then not to be
    // used.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local) ? text : "";
}

namespace {


// Fills the row's mutable cache through a const reference, so filtering can work on const rows.
// The cache is never renewed: a field used here must not change once the row has been searched.
// put() keeps to this by building new rows for a changed file.
const std::string& folded(const DemoRow& row) {
    if (!row.is_folded) {
        // The line breaks keep the end of one field and the start of the next from running
        // together into a match that neither holds.
        row.folded = FoldForSearch(row.demo.name + '\n' + row.pack + '\n' + row.demo.summary.game + '\n' +
                                   row.demo.summary.map + '\n' + row.demo.summary.players +
                                   '\n' + row.folder);
        row.is_folded = true;
    }
    return row.folded;
}

}  // namespace

// Replaces all rows of one file; a file without demos just loses its earlier rows. Erasing rows
// leaves dangling pointers in all_ and shown_, so the caller must call refresh() before either is
// used. The apply overloads do so once, after their whole batch.
void DemoList::put(LibraryFile file) {
    std::string key = file.path;
    // Files come mostly in the list's order (the cache keeps it): then each goes at the end.
    auto place = files_.empty() || files_.key_comp()(files_.rbegin()->first, key) ? files_.end()
                                                                                 : files_.lower_bound(key);
    if (place != files_.end() && place->first == key) {
        total_ -= place->second.size();
        // erase returns the next element, which is still the right hint for inserting the same key
        // below.
        place = files_.erase(place);
    }
    // Set before the early return, because rows may already have been erased above.
    all_changed_ = true;
    if (file.demos.empty()) return;
    std::vector<DemoRow>& rows = files_.emplace_hint(place, std::move(key), std::vector<DemoRow>{})->second;
    const bool pack = file.demos.front().member != LibraryDemo::kNoMember;
    std::string folder = folder_of(file.path);
    // Without a separator, npos + 1 wraps round to 0 and the whole path is the name.
    const std::string pack_name =
        pack ? file.path.substr(file.path.find_last_of(std::string("/") + platform::separator()) + 1) : "";
    rows.reserve(file.demos.size());
    for (std::size_t i = 0; i < file.demos.size(); ++i) {
        LibraryDemo& demo = file.demos[i];
        // Looked up before the row is built: the last round moves the path away, and the key needs
        // it.
        const bool watched =
            !watched_.empty() &&
            watched_.contains(WatchedKey(file.path, demo.member, file.size, file.modified_seconds));
        // The last row takes the file's own texts; the others copy them.
        const bool last = i + 1 == file.demos.size();
        rows.push_back({last ? std::move(file.path) : file.path, file.size, file.modified_seconds,
                        std::move(demo), last ? std::move(folder) : folder, pack_name, watched});
    }
    total_ += rows.size();
}

void DemoList::remove(const std::string& path) {
    const auto found = files_.find(path);
    if (found == files_.end()) return;
    total_ -= found->second.size();
    files_.erase(found);
    all_changed_ = true;
}

void DemoList::apply(std::vector<LibraryFile>&& files) {
    for (LibraryFile& file : files) put(std::move(file));
    // Moving from the elements leaves the vector's size as it was, so this still tells whether any
    // file came.
    if (!files.empty()) refresh();
    files.clear();
}

// Removals come after the files, so a path in both lists ends up removed.
void DemoList::apply(ListUpdate&& update) {
    for (LibraryFile& file : update.files) put(std::move(file));
    for (const std::string& path : update.removed) remove(path);
    if (!update.files.empty() || !update.removed.empty()) refresh();
}

void DemoList::apply(const ListUpdate& update) { apply(ListUpdate(update)); }

// The pointer stays good until the row's file is put again or removed.
const DemoRow* DemoList::find(const std::string& path, int member) const {
    const auto found = files_.find(path);
    if (found == files_.end()) return nullptr;
    for (const DemoRow& row : found->second)
        if (row.demo.member == member) return &row;
    return nullptr;
}

// The rows of one file share its path, so `holds` is asked once a file and its answer counts for
// all of them.
std::size_t DemoList::count_of(const std::function<bool(const std::string& path)>& holds) const {
    std::size_t count = 0;
    for (const auto& [key, rows] : files_)
        if (!rows.empty() && holds(rows.front().path)) count += rows.size();
    return count;
}

bool DemoList::set_watched(std::set<std::string> watched) {
    // Kept even when no present row changes, since put() marks later files from it.
    watched_ = std::move(watched);
    bool changed = false;
    for (auto& [key, rows] : files_)
        for (DemoRow& row : rows) {
            const bool now = watched_.contains(
                WatchedKey(row.path, row.demo.member, row.size, row.modified_seconds));
            changed = changed || now != row.watched;
            row.watched = now;
        }
    // A changed mark can move rows when the list is ordered by the watched column.
    if (changed) refresh();
    return changed;
}

// The prefix alone is not enough: "Quake II" starts with "Quake", but the rest, " II", is refused,
// while "Quake multi-view" passes.
bool IsOfGame(const std::string& game, const std::string& filter) {
    if (!game.starts_with(filter)) return false;
    const std::string_view rest = std::string_view(game).substr(filter.size());
    return rest.empty() || rest == " multi-view" || rest == " cinematic";
}

void DemoList::set_game(const std::string& game) {
    // The search starts at the second filter, so "All games" counts as unknown and gives the empty
    // game_ that refresh() takes as no filter.
    const bool known = std::find(std::begin(kGameFilters) + 1, std::end(kGameFilters), game) !=
                       std::end(kGameFilters);
    game_ = known ? game : "";
    refresh();
}

namespace {

// True when whatever `now` finds, `before` found too: each word before is in a word now (the
// player typed on, or added a word).
bool narrows(const std::vector<std::string>& before, const std::vector<std::string>& now) {
    // From "qu" to "quake" narrows; from "quake" back to "qu" does not. No words before narrows to
    // anything, as all_of holds for an empty list.
    return std::all_of(before.begin(), before.end(), [&](const std::string& earlier) {
        return std::any_of(now.begin(), now.end(),
                           [&](const std::string& word) { return word.find(earlier) != std::string::npos; });
    });
}

}  // namespace

void DemoList::set_search(const std::string& typed) {
    std::vector<std::string> words = SearchWords(typed);
    // Must be asked before words_ is replaced below.
    const bool narrower = narrows(words_, words);
    words_ = std::move(words);
    if (!narrower) return refresh();
    // The rows shown are every row the words before found, in the list's order: those the words
    // now find are among them, in the same order.
    std::erase_if(shown_, [&](const DemoRow* row) { return !MatchesEveryWord(folded(*row), words_); });
    shown_bytes_ = 0;
    for (const DemoRow* row : shown_) shown_bytes_ += row->demo.size;
}

void DemoList::sort_by(int column) {
    if (column < 0 || column >= kColumnCount) return;
    // A different column starts rising; sort_column_ of -1 never equals a valid column, so the
    // first click does too.
    rising_ = column == sort_column_ ? !rising_ : true;
    sort_column_ = column;
    refresh();
}

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / 1024;
    const char* unit = "KB";
    // 4608 bytes is 4.5 and stops at KB; 42991616 bytes is 41984 KB, then 41 MB. Past TB the
    // number just grows.
    for (const char* larger : {"MB", "GB", "TB"}) {
        if (value < 1024) break;
        value /= 1024;
        unit = larger;
    }
    char text[32];
    // One decimal below ten, as 4.5 KB; whole numbers above, as 41 MB.
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, unit);
    return text;
}

void DemoList::set_order(int column, bool rising) {
    sort_column_ = column >= 0 && column < kColumnCount ? column : -1;
    rising_ = rising;
    refresh();
}

// Rebuilds shown_ in stages: all_ from the map if files changed, then the game and search filters,
// then the sort. Both lists hold pointers into files_, so all_ must be renewed before any row is
// read through it.
void DemoList::refresh() {
    // By path already (a pack among the files beside it, its demos in its own order).
    if (all_changed_) {
        all_.clear();
        all_.reserve(total_);
        for (const auto& [key, rows] : files_)
            for (const DemoRow& row : rows) all_.push_back(&row);
        all_changed_ = false;
    }
    shown_.clear();
    for (const DemoRow* row : all_)
        if ((game_.empty() || IsOfGame(row->demo.summary.game, game_)) &&
            (words_.empty() || MatchesEveryWord(folded(*row), words_)))
            shown_.push_back(row);
    shown_bytes_ = 0;
    for (const DemoRow* row : shown_) shown_bytes_ += row->demo.size;
    // The filter kept the map's order, which is the order wanted here.
    if (sort_column_ < 0) return;
    const int column = sort_column_;
    auto before_by_number = [column](const DemoRow* a, const DemoRow* b) {
        switch (column) {
            case WatchedColumn: return a->watched < b->watched;
            case LengthColumn: return a->demo.summary.seconds < b->demo.summary.seconds;
            case SizeColumn: return a->demo.size < b->demo.size;
            default: return a->modified_seconds < b->modified_seconds;
        }
    };
    // Equal ones stay in the folders' order, whichever way round.
    if (column == WatchedColumn || column == LengthColumn || column == SizeColumn ||
        column == DateColumn) {
        // Falling order swaps the arguments instead of negating the result: a negated comparison
        // would call equal rows less than each other, which a sort does not allow.
        std::stable_sort(shown_.begin(), shown_.end(), [&](const DemoRow* a, const DemoRow* b) {
            return rising_ ? before_by_number(a, b) : before_by_number(b, a);
        });
        return;
    }
    // Text by the keys of its natural order, made once for the sort.
    auto text = [column](const DemoRow& row) -> const std::string& {
        const core::DemoSummary& s = row.demo.summary;
        return column == FileColumn ? row.demo.name : column == PackColumn ? row.pack
               : column == GameColumn ? s.game
               : column == MapColumn ? s.map : column == PlayersColumn ? s.players
               : column == PovColumn ? s.pov : row.folder;
    };
    std::vector<std::pair<std::string, const DemoRow*>> keyed;
    keyed.reserve(shown_.size());
    for (const DemoRow* row : shown_) keyed.emplace_back(core::NaturalKey(text(*row)), row);
    // Compares the keys alone: comparing whole pairs would order equal texts by their rows'
    // addresses.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return rising_ ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].second;
}

// The cells follow the order of ListColumn, so the two must change together. Size and date are
// made here from numbers and need no cell().
std::string DemoList::RowText(const DemoRow& row) {
    const core::DemoSummary& s = row.demo.summary;
    return std::string(row.watched ? "\u2713" : "") + '\t' + cell(row.demo.name) + '\t' +
           cell(row.pack) + '\t' + cell(s.game) + '\t' + cell(s.map) + '\t' + cell(s.players) + '\t' + cell(s.pov) + '\t' + cell(s.length) +
           '\t' + SizeText(row.demo.size) + '\t' + DateText(row.modified_seconds) + '\t' + cell(row.folder);
}

}  // namespace library
