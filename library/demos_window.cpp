// The window's table and handlers.
#include "library/demos_window.h"

#include <algorithm>
#include <set>

#include "games/game_install.h"
#include "library/demo_places.h"
#include "library/list_files.h"
#include "platform/platform.h"

namespace library {

namespace {

using platform::Control;
using platform::Kind;

constexpr int kWidth = 900, kHeight = 520;
constexpr std::array<platform::Column, kColumnCount> kColumns{{
    {"Watched", 60, true},
    {"File", 150},
    {"Game", 80},
    {"Map", 170},
    {"Players", 140},
    {"POV", 80},
    {"Length", 55},
    {"Size", 65},
    {"Date", 105},
    {"Folder", 300},
}};
// A saved width outside these is damage, and the column keeps its own.
constexpr int kMinColumn = 0, kMaxColumn = 2000;
constexpr int kMaxWindow = 10000;
// While the worker reads, its news go into the list at most this often: each time the list
// goes through all its rows again.
constexpr std::chrono::milliseconds kRowsEvery{700};

// A column's width is kept under its title ("SizeWidth"), so that a new column takes no other's.
std::string width_key(const platform::Column& column) { return std::string(column.title) + "Width"; }

std::string settings_file(const std::string& folder) {
    return folder + platform::separator() + games::kSettingsFile;
}

int saved_number(const std::string& key, const std::string& file, int fallback, int low, int high) {
    const std::string text = platform::ini_read(kLibrarySection, key, file);
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    const int value = std::stoi(text);
    return value < low || value > high ? fallback : value;
}

// An empty list names the folders it looked in up to so many; more are counted.
constexpr std::size_t kPlacesNamed = 3;

// "1,440": the thousands apart, as a person reads a count.
std::string count_text(std::size_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return count_text(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

std::string ListStatus(std::size_t shown, std::size_t total, std::uint64_t shown_bytes,
                       const std::string& reading,
                       bool finished, std::size_t files_read, std::size_t passed_over,
                       const std::vector<std::string>& places) {
    std::string status = "Showing " + count_text(shown) + " of " + plural(total, "demo", "demos") +
                         (shown_bytes > 0 ? ", " + SizeText(shown_bytes) : "") + '.';
    if (finished && total == 0) {
        if (places.empty()) {
            status = "No folder to look in: set up a game in Options, or choose Add a folder\u2026";
        } else {
            status = "No demos in ";
            if (places.size() > kPlacesNamed) {
                status += plural(places.size(), "folder", "folders");
            } else {
                for (std::size_t i = 0; i < places.size(); ++i)
                    status += (i == 0 ? "" : i + 1 == places.size() ? " or " : ", ") + places[i];
            }
            status += ". Choose Add a folder\u2026 to list the demos of another.";
        }
    } else if (!finished)
        status += reading.empty() || reading == "\u2026" ? " Looking for demos\u2026"
                                                          : " Reading " + reading + "\u2026";
    else if (files_read == 0)
        status += " Nothing new to read.";
    else
        status += " Read " + plural(files_read, "new or changed file.", "new or changed files.");
    if (passed_over > 0)
        status += " Passed over " + plural(passed_over, "folder", "folders") +
                  " that another account owns or may change.";
    return status;
}

DemosWindow::DemosWindow(std::string settings_folder, std::string cache_folder,
                         DemosWindowActions actions)
    : settings_folder_(std::move(settings_folder)),
      cache_folder_(std::move(cache_folder)),
      actions_(std::move(actions)),
      columns_(kColumns),
      list_({}) {
    take_watched_marks();
    const std::string file = settings_file(settings_folder_);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].width = saved_number(width_key(columns_[i]), file, columns_[i].width,
                                         kMinColumn, kMaxColumn);
    // The order the player last chose: a column (from 1; none: the folders' order), and which
    // way round.
    const int sorted = saved_number("SortColumn", file, 0, 0, kColumnCount);
    list_.set_order(sorted - 1, saved_number("SortFalling", file, 0, 0, 1) == 0);
    const int width = saved_number("Width", file, kWidth, kWidth, kMaxWindow);
    const int height = saved_number("Height", file, kHeight, kHeight, kMaxWindow);
    const int grow_x = width - kWidth, grow_y = height - kHeight;
    using namespace platform;
    // Laid out at the window's least size, then moved by what the window has more: the real
    // window moves them again as the user resizes it.
    const int bottom = kHeight - 36 + grow_y;
    controls_ = {
        {SearchLabel, Kind::Label, "Search:", 12, 15, 50, 17},
        {SearchBox, Kind::Edit, "", 64, 12, 680 + grow_x, 21, nullptr, kGrowWidth | kFindBox},
        {GameFilter, Kind::Combo, "", 750 + grow_x, 12, 138, 21, "Only the demos of one game",
         kListOnly | kFollowRight},
        {DemoListView, Kind::List, "", 12, 42, 876 + grow_x, 404 + grow_y, nullptr,
         kMultiSelect | kGrowWidth | kGrowHeight, columns_},
        {Status, Kind::Label, "", 12, bottom - 22, 876 + grow_x, 17, nullptr,
         kGrowWidth | kFollowBottom},
        {PlayButton, Kind::Button, "&Play", 12, bottom, 75, 23, nullptr,
         kDefaultButton | kFollowBottom},
        {ModButton, Kind::Button, "Play in a &mod\u2026", 93, bottom, 110, 23, nullptr, kFollowBottom},
        {ShowButton, Kind::Button, "Show in &folder", 209, bottom, 110, 23, nullptr, kFollowBottom},
        {AddButton, Kind::Button, "&Add a folder\u2026", 325, bottom, 110, 23, nullptr, kFollowBottom},
        {RemoveButton, Kind::Button, "&Remove its folder", 441, bottom, 120, 23, nullptr,
         kFollowBottom},
        {OptionsButton, Kind::Button, "&Options", 813 + grow_x, bottom, 75, 23, nullptr,
         kFollowBottom | kFollowRight},
    };
    layout_ = {Frame::Resizable, width, height, controls_, kWidth, kHeight};
}

void DemosWindow::on_load(platform::FormView& view) {
    view_ = &view;
    view.set_title(kDemosWindowTitle);
    for (const char* game : kGameFilters) view.add_item(GameFilter, game);
    if (list_.sort_column() >= 0)
        view.mark_sorted_column(DemoListView, list_.sort_column(), list_.rising());
    view.set_text(GameFilter, kGameFilters[0]);
    start_reading();
    view.set_timer(kListPollMilliseconds);
}

void DemosWindow::start_reading() {
    reader_.reset();  // the reading under way stops and keeps what it read
    finished_ = false;
    files_read_ = 0;
    passed_over_ = 0;  // counted again by this reading
    reading_.clear();
    waiting_ = {};  // the news of a reading stopped are in the cache it wrote
    places_ = actions_.places();
    reader_ = std::make_unique<ListReader>(places_,
                                           cache_folder_ + platform::separator() + kCacheFileName);
    // What was read before shows at once.
    if (std::vector<LibraryFile> cached = reader_->take_cached(); !cached.empty()) {
        const Chosen chosen = view_ != nullptr ? chosen_now() : Chosen{};
        list_.apply(std::move(cached));
        show_rows(chosen);
    }
    reader_->start();
    show_status();
}

void DemosWindow::take_news() {
    if (!reader_) return;
    ListUpdate update = reader_->take();
    for (LibraryFile& file : update.files) waiting_.files.push_back(std::move(file));
    for (std::string& path : update.removed) waiting_.removed.push_back(std::move(path));
    reading_ = update.reading;
    files_read_ = update.files_read;
    passed_over_ += update.passed_over.size();
    finished_ = update.finished;
    if (finished_) reader_.reset();
    const auto now = std::chrono::steady_clock::now();
    const bool news = !waiting_.files.empty() || !waiting_.removed.empty();
    if (news && (finished_ || now - rows_shown_at_ >= kRowsEvery)) {
        // The rows the view holds are replaced: it is given the new ones before it draws again.
        const Chosen chosen = chosen_now();
        list_.apply(std::move(waiting_));
        waiting_ = {};
        show_rows(chosen);
        rows_shown_at_ = now;
    }
    show_status();
}

void DemosWindow::take_watched_marks() {
    polls_to_watched_look_ = kWatchedLookPolls;
    const std::string path = cache_folder_ + platform::separator() + kWatchedFileName;
    const std::optional<platform::FolderEntry> entry = platform::entry_of(path);
    // A mark only ever adds a line: the file's size and last change tell a new one.
    const std::pair<std::uint64_t, std::int64_t> stamp =
        entry ? std::pair{entry->size, entry->modified_seconds} : std::pair<std::uint64_t, std::int64_t>{};
    if (stamp == watched_stamp_) return;
    std::set<std::string> marks = ParseWatched(ReadListFile(path));
    // Caught while it was being replaced, or damaged: the marks shown stay, and it is read again.
    if (entry && marks.empty()) return;
    watched_stamp_ = stamp;
    if (list_.set_watched(std::move(marks)) && view_ != nullptr) show_rows();
}

DemosWindow::Chosen DemosWindow::chosen_now() const {
    Chosen chosen;
    for (const ChosenDemo& demo : selected_rows()) chosen.emplace(demo.path, demo.member);
    return chosen;
}

void DemosWindow::show_rows(const Chosen& chosen) {
    // The selection stays with its demos, wherever they are shown now.
    auto shown = std::make_shared<std::vector<const DemoRow*>>(list_.shown());
    std::vector<int> reselected;
    if (!chosen.empty())
        for (std::size_t i = 0; i < shown->size(); ++i)
            if (chosen.contains({(*shown)[i]->path, (*shown)[i]->demo.member}))
                reselected.push_back(static_cast<int>(i));
    shown_rows_ = shown;
    view_->set_row_source(DemoListView, {shown->size(), [shown](std::size_t row) {
                                             return DemoList::RowText(*(*shown)[row]);
                                         }});
    if (reselected.empty() && !shown->empty()) reselected.push_back(0);
    view_->select_items(DemoListView, reselected);
}

void DemosWindow::show_status() {
    view_->set_text(Status, ListStatus(shown_rows_->size(), list_.total(), list_.shown_bytes(), reading_, finished_,
                                       files_read_, passed_over_, places_));
}

std::vector<ChosenDemo> DemosWindow::selected_rows() const {
    std::vector<ChosenDemo> rows;
    for (int index : view_->selected_items(DemoListView))
        if (index >= 0 && static_cast<std::size_t>(index) < shown_rows_->size()) {
            const DemoRow& row = *(*shown_rows_)[static_cast<std::size_t>(index)];
            rows.push_back({row.path, row.demo.member});
        }
    return rows;
}

void DemosWindow::play_selected(bool in_mod) {
    const std::vector<ChosenDemo> demos = selected_rows();
    if (!demos.empty()) actions_.play(demos, in_mod);
}

void DemosWindow::add_folder() {
    const std::string folder = view_->choose_folder("Add a folder to Reelrun Demos");
    if (folder.empty()) return;
    if (folder.find_first_of("\r\n") != std::string::npos) {
        platform::show_message("Reelrun cannot keep the folder " + folder +
                               " in its settings: its name holds a line break. Rename it, or add "
                               "the folder that holds it.");
        return;
    }
    std::vector<std::string> added = AddedFolders(settings_folder_);
    if (std::find(added.begin(), added.end(), folder) != added.end()) return;
    added.push_back(folder);
    SaveAddedFolders(settings_folder_, added);
    start_reading();
}

void DemosWindow::remove_folder() {
    const std::vector<ChosenDemo> rows = selected_rows();
    if (rows.empty()) return;
    std::vector<std::string> added = AddedFolders(settings_folder_);
    const std::string& path = rows.front().path;
    const auto holder = std::find_if(added.begin(), added.end(), [&](const std::string& folder) {
        return OutermostFolders({folder, path}).size() == 1;
    });
    if (holder == added.end()) {
        platform::show_message("The demo " + path +
                               " is not in a folder you added, so there is none to remove: "
                               "Reelrun Demos looks in the games' folders and in Downloads "
                               "by itself.");
        return;
    }
    const std::string folder = *holder;
    const std::size_t listed = list_.count_of([&](const std::string& file) {
        return OutermostFolders({folder, file}).size() == 1;
    });
    if (!platform::ask_yes_no("Stop listing " + plural(listed, "demo", "demos") + " of " + folder +
                              "? The files stay where they are."))
        return;
    added.erase(holder);
    SaveAddedFolders(settings_folder_, added);
    start_reading();
}

void DemosWindow::close() {
    view_->set_timer(0);
    reader_.reset();
    const std::string file = settings_file(settings_folder_);
    try {
        const auto [width, height] = view_->client_size();
        if (width > 0 && height > 0) {
            platform::ini_write(kLibrarySection, "Width", std::to_string(width), file);
            platform::ini_write(kLibrarySection, "Height", std::to_string(height), file);
        }
        platform::ini_write(kLibrarySection, "SortColumn", std::to_string(list_.sort_column() + 1), file);
        platform::ini_write(kLibrarySection, "SortFalling", list_.rising() ? "0" : "1", file);
        const std::vector<int> widths = view_->column_widths(DemoListView);
        for (std::size_t i = 0; i < widths.size() && i < columns_.size(); ++i)
            platform::ini_write(kLibrarySection, width_key(columns_[i]),
                                std::to_string(widths[i]), file);
    } catch (const platform::Failure&) {
        // A settings file that cannot be written keeps the window's sizes as they were.
    }
    view_->close();
    if (actions_.closed) actions_.closed();
}

void DemosWindow::on_event(int id, platform::Event event) {
    using platform::Event;
    if (event == Event::Timer) {
        if (--polls_to_watched_look_ <= 0) take_watched_marks();
        return take_news();
    }
    if (event == Event::CloseBox) return close();
    if (event == Event::Change && (id == SearchBox || id == GameFilter)) {
        if (id == SearchBox)
            list_.set_search(view_->text(SearchBox));
        else
            list_.set_game(view_->text(GameFilter));
        show_rows();
        return show_status();
    }
    if (event == Event::ColumnClick && id == DemoListView) {
        list_.sort_by(view_->clicked_column(DemoListView));
        show_rows();
        view_->mark_sorted_column(DemoListView, list_.sort_column(), list_.rising());
        return;
    }
    if (event == Event::Enter) return play_selected(false);
    if (event != Event::Click) return;
    switch (id) {
        case PlayButton:
        case DemoListView:
            return play_selected(false);
        case ModButton:
            return play_selected(true);
        case ShowButton:
            if (const auto rows = selected_rows(); !rows.empty())
                platform::show_in_folder(rows.front().path);
            return;
        case AddButton:
            return add_folder();
        case RemoveButton:
            return remove_folder();
        case OptionsButton:
            if (actions_.open_options) actions_.open_options();
            return;
        default:
            return;
    }
}

}  // namespace library
