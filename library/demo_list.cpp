// Rows, search and order.
#include "library/demo_list.h"

#include <algorithm>
#include <ctime>

#include "core/natural_order.h"
#include "library/demo_search.h"
#include "library/list_files.h"
#include "platform/platform.h"

namespace library {

namespace {

std::string cell(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string folder_of(const std::string& path) {
    const std::size_t cut = path.find_last_of(std::string("/") + platform::separator());
    return cut == std::string::npos ? "" : cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

}  // namespace

std::string DateText(std::int64_t modified_seconds) {
    const std::time_t time = static_cast<std::time_t>(modified_seconds);
    const std::tm* local = std::localtime(&time);
    if (local == nullptr) return "";
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local) ? text : "";
}

void DemoList::apply(const ListUpdate& update) {
    for (const LibraryFile& file : update.files) {
        std::vector<DemoRow>& rows = files_[file.path];
        total_ -= rows.size();
        rows.clear();
        const bool pack = !file.demos.empty() && file.demos.front().member != LibraryDemo::kNoMember;
        for (const LibraryDemo& demo : file.demos) {
            DemoRow row{file.path, file.size, file.modified_seconds, demo,
                        pack || demo.member != LibraryDemo::kNoMember ? file.path : folder_of(file.path),
                        "", false};
            row.folded = FoldForSearch(demo.name + '\n' + demo.summary.map + '\n' +
                                       demo.summary.players + '\n' + row.folder);
            row.watched = watched_.contains(
                WatchedKey(file.path, demo.member, file.size, file.modified_seconds));
            rows.push_back(std::move(row));
        }
        total_ += rows.size();
        if (rows.empty()) files_.erase(file.path);
    }
    for (const std::string& path : update.removed) {
        const auto found = files_.find(path);
        if (found == files_.end()) continue;
        total_ -= found->second.size();
        files_.erase(found);
    }
    if (!update.files.empty() || !update.removed.empty()) refresh();
}

void DemoList::set_search(const std::string& typed) {
    words_ = SearchWords(typed);
    refresh();
}

void DemoList::sort_by(int column) {
    if (column < 0 || column >= kColumnCount) return;
    rising_ = column == sort_column_ ? !rising_ : true;
    sort_column_ = column;
    refresh();
}

void DemoList::refresh() {
    shown_.clear();
    for (const auto& [path, rows] : files_)
        for (const DemoRow& row : rows)
            if (MatchesEveryWord(row.folded, words_)) shown_.push_back(&row);
    // By path, a pack among the files beside it, its demos in its own order.
    auto by_place = [](const DemoRow* a, const DemoRow* b) {
        if (a->path != b->path) return core::NaturallyBefore(a->path, b->path);
        return a->demo.member < b->demo.member;
    };
    std::stable_sort(shown_.begin(), shown_.end(), by_place);
    if (sort_column_ < 0) return;
    const int column = sort_column_;
    auto before = [column](const DemoRow* a, const DemoRow* b) {
        const core::DemoSummary& x = a->demo.summary;
        const core::DemoSummary& y = b->demo.summary;
        switch (column) {
            case WatchedColumn: return a->watched < b->watched;
            case FileColumn: return core::NaturallyBefore(a->demo.name, b->demo.name);
            case GameColumn: return core::NaturallyBefore(x.game, y.game);
            case MapColumn: return core::NaturallyBefore(x.map, y.map);
            case PlayersColumn: return core::NaturallyBefore(x.players, y.players);
            case LengthColumn: return x.seconds < y.seconds;
            case DateColumn: return a->modified_seconds < b->modified_seconds;
            default: return core::NaturallyBefore(a->folder, b->folder);
        }
    };
    // Equal ones stay in the folders' order, whichever way round.
    std::stable_sort(shown_.begin(), shown_.end(), [&](const DemoRow* a, const DemoRow* b) {
        return rising_ ? before(a, b) : before(b, a);
    });
}

std::string DemoList::RowText(const DemoRow& row) {
    const core::DemoSummary& s = row.demo.summary;
    return std::string(row.watched ? "\u2713" : "") + '\t' + cell(row.demo.name) + '\t' +
           cell(s.game) + '\t' + cell(s.map) + '\t' + cell(s.players) + '\t' + cell(s.length) +
           '\t' + DateText(row.modified_seconds) + '\t' + cell(row.folder);
}

}  // namespace library
