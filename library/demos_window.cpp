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

// The window's least size, and its width at the first start (where the screen has room: the
// platform keeps a window within it).
constexpr int kLeastWidth = 940, kWidth = 1180, kHeight = 520;
// The play list's side of the window, right of the list.
constexpr int kSide = 650, kSideWidth = 278;
// The order is that of the cells entry_text writes: the tick, the name, the length.
constexpr std::array<platform::Column, 3> kPlayListColumns{{
    {"Watched", 60, true},
    {"Demo", 140},
    {"Length", 55},
}};
// These words are also what the View setting holds, and the second is compared with in the
// constructor and in on_event. With a changed wording, a view saved under the old one reads as the
// first.
constexpr const char* kViews[] = {"All demos", "By folder"};
// The name a play list gets when the player adds demos before naming one.
constexpr const char* kFirstPlayListName = "Play list";
// The order must match the cells TreeRowText writes. The titles double as settings keys, for the
// widths and for SortBy, so a renamed column loses what was saved for it.
constexpr std::array<platform::Column, kColumnCount> kColumns{{
    {"Watched", 60, true},
    {"File", 150},
    {"Pack", 90},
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

// Up to six plain digits are taken, so std::stoi can neither throw nor overflow here; a minus sign
// or a blank gives the fallback. A number out of range is replaced, not clamped: a saved window
// width of 500, under the least of 940, gives 1180.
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
    // Working from the right leaves the places still to come where they were: 1234567 becomes
    // 1234,567 and then 1,234,567. Three digits or fewer never enter the loop.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return count_text(count) + ' ' + (count == 1 ? one : many);
}

// Changes the play lists' file; one that cannot be written is said, and the change is not made.
bool kept(const std::function<void()>& change) {
    // Callers that redraw after a change do so only on true, so after a failure the controls go on
    // showing what they did. An exception other than platform::Failure passes through.
    try {
        change();
        return true;
    } catch (const platform::Failure& failure) {
        platform::show_message("Reelrun cannot keep the play list: " + std::string(failure.what()));
        return false;
    }
}

}  // namespace

std::string ListStatus(std::size_t shown, std::size_t total, std::uint64_t shown_bytes,
                       const std::string& reading,
                       bool finished, std::size_t files_read, std::size_t passed_over,
                       const std::vector<std::string>& places) {
    // This sentence is the start for a list that has rows or is still being read; the state of the
    // reading is added behind it. A finished list without demos replaces it as a whole.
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
                // Two places read "a or b", three read "a, b or c": the last one gets the "or",
                // the ones between a comma.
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
    // Added whatever was said before, so an empty list also tells that folders were left out.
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
      list_({}),
      play_lists_(settings_folder_),
      play_list_columns_(kPlayListColumns) {
    // The view comes only with on_load, so here the marks go into the list and nothing is drawn.
    take_watched_marks();
    const std::string file = settings_file(settings_folder_);
    // columns_ starts as kColumns, so a missing or damaged setting falls back to the column's own
    // width.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].width = saved_number(width_key(columns_[i]), file, columns_[i].width,
                                         kMinColumn, kMaxColumn);
    // The order the player last chose: a column, by its title (none: the folders' order), and
    // which way round.
    const std::string sorted = platform::ini_read(kLibrarySection, "SortBy", file);
    // An empty or unknown title leaves -1, the folders' order. Keeping the title and not the
    // number means that a column put in later does not shift the saved choice.
    int sort_column = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (sorted == columns_[i].title) sort_column = static_cast<int>(i);
    // The setting says falling, the list asks for rising, hence the comparison with 0. Anything
    // but 0 or 1 counts as 0, so as rising.
    list_.set_order(sort_column, saved_number("SortFalling", file, 0, 0, 1) == 0);
    by_folder_ = platform::ini_read(kLibrarySection, "View", file) == kViews[1];
    play_list_ = platform::ini_read(kLibrarySection, "PlayList", file);
    // A saved name that no list has any more gives way to the first list, or to an empty name when
    // there are none.
    if (play_lists_.find(play_list_) == nullptr)
        play_list_ = play_lists_.lists().empty() ? "" : play_lists_.lists().front().name;
    const int width = saved_number("Width", file, kWidth, kLeastWidth, kMaxWindow);
    const int height = saved_number("Height", file, kHeight, kHeight, kMaxWindow);
    // Neither can be negative, as saved_number lets nothing under the least size through. A window
    // of 1180 by 600 gives 240 and 80: the search box is then 540 wide and the bottom buttons
    // stand at 564.
    const int grow_x = width - kLeastWidth, grow_y = height - kHeight;
    using namespace platform;
    // Laid out at the window's least size, then moved by what the window has more: the real
    // window moves them again as the user resizes it.
    const int bottom = kHeight - 36 + grow_y;
    // The demo list ends at 12 + 628 = 640, ten before this side, and the side ends at 650 + 278 =
    // 928, twelve before the least width. Both move by the same grow_x, so the gaps stay.
    const int side = kSide + grow_x;
    // At the least height this is 396: the play list ends at 388, its buttons take 396 to 419 and
    // the loop row 426 to 449, clear of the bottom buttons at 484.
    const int side_bottom = bottom - 88;  // the play list's buttons under it
    // Each control's flags must agree with the grow terms in its numbers: grow_x in the left edge
    // goes with kFollowRight and in the width with kGrowWidth, and likewise downwards. A control
    // where they differ would start in one place and be moved by another rule on the first resize.
    controls_ = {
        {SearchLabel, Kind::Label, "Search:", 12, 15, 50, 17},
        {SearchBox, Kind::Edit, "", 64, 12, 300 + grow_x, 21, nullptr, kGrowWidth | kFindBox},
        {ViewChoice, Kind::Combo, "", 372 + grow_x, 12, 120, 21,
         "All demos in one list, or by folder with packs opened like folders",
         kListOnly | kFollowRight},
        {GameFilter, Kind::Combo, "", 500 + grow_x, 12, 140, 21, "Only the demos of one game",
         kListOnly | kFollowRight},
        {DemoListView, Kind::List, "", 12, 42, 628 + grow_x, 404 + grow_y, nullptr,
         kMultiSelect | kGrowWidth | kGrowHeight, columns_},
        {PlayListLabel, Kind::Label, "Play list:", side, 15, 56, 17, nullptr, kFollowRight},
        {PlayListName, Kind::Combo, "", side + 58, 12, kSideWidth - 58, 21,
         "Choose a play list, or type a name for a new one", kFollowRight},
        {PlayListView, Kind::List, "", side, 42, kSideWidth, side_bottom - 50, nullptr,
         kMultiSelect | kReorder | kGrowHeight | kFollowRight, play_list_columns_},
        {AddToListButton, Kind::Button, "Add to lis&t", side, side_bottom, 85, 23,
         "Add the demos selected in the list to the play list", kFollowRight | kFollowBottom},
        {RemoveFromListButton, Kind::Button, "Remo&ve", side + 91, side_bottom, 70, 23,
         "Take the selected demos off the play list", kFollowRight | kFollowBottom},
        {UpButton, Kind::Button, "&Up", side + 167, side_bottom, 52, 23,
         "Move the selected demos up (Ctrl+Up, or drag them)", kFollowRight | kFollowBottom},
        {DownButton, Kind::Button, "&Down", side + 225, side_bottom, 53, 23,
         "Move the selected demos down (Ctrl+Down, or drag them)", kFollowRight | kFollowBottom},
        {LoopCheck, Kind::Check, "&Loop", side, side_bottom + 30, 70, 21,
         "Play the list again from the first demo after the last", kFollowRight | kFollowBottom},
        {DeleteListButton, Kind::Button, "D&elete list", side + kSideWidth - 90, side_bottom + 30,
         90, 23, nullptr, kFollowRight | kFollowBottom},
        {Status, Kind::Label, "", 12, bottom - 22, 628 + grow_x, 17, nullptr,
         kGrowWidth | kFollowBottom},
        {PlayButton, Kind::Button, "&Play", 12, bottom, 75, 23, nullptr, kFollowBottom},
        {ModButton, Kind::Button, "Play in a &mod\u2026", 93, bottom, 110, 23, nullptr, kFollowBottom},
        {ShowButton, Kind::Button, "Show in &folder", 209, bottom, 110, 23, nullptr, kFollowBottom},
        {AddButton, Kind::Button, "&Add a folder\u2026", 325, bottom, 110, 23, nullptr, kFollowBottom},
        {RemoveButton, Kind::Button, "&Remove its folder", 441, bottom, 120, 23, nullptr,
         kFollowBottom},
        {PlayListButton, Kind::Button, "Play l&ist", side, bottom, 90, 23,
         "Play the play list from the selected demo", kFollowBottom | kFollowRight},
        {OptionsButton, Kind::Button, "&Options", side + kSideWidth - 75, bottom, 75, 23, nullptr,
         kFollowBottom | kFollowRight},
    };
    layout_ = {Frame::Resizable, width, height, controls_, kLeastWidth, kHeight};
}

void DemosWindow::on_load(platform::FormView& view) {
    // Set before all else, since the functions called below draw through view_. The timer is set
    // last, when there is a reader for its first tick to ask.
    view_ = &view;
    view.set_title(kDemosWindowTitle);
    for (const char* game : kGameFilters) view.add_item(GameFilter, game);
    for (const char* shown : kViews) view.add_item(ViewChoice, shown);
    view.set_text(ViewChoice, kViews[by_folder_ ? 1 : 0]);
    show_play_list_names();
    choose_play_list(play_list_);
    // -1 stands for the folders' order, which has no column to mark.
    if (list_.sort_column() >= 0)
        view.mark_sorted_column(DemoListView, list_.sort_column(), list_.rising());
    view.set_text(GameFilter, kGameFilters[0]);
    start_reading();
    view.set_timer(kListPollMilliseconds);
}

// Used at load and again when the player adds or removes a folder. The old reader is ended before
// the new one is made, because both work on the same cache file.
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
        // The selection is taken by key before apply changes the list, because the row numbers the
        // view knows mean nothing afterwards.
        const Chosen chosen = view_ != nullptr ? chosen_now() : Chosen{};
        list_.apply(std::move(cached));
        show_rows(chosen);
        // Play list entries take their tick and length from the list, so they are written again
        // whenever its rows change.
        if (view_ != nullptr) show_play_list({});
    }
    // The cached rows are in the list by now, so what this reading finds comes as changes to them.
    reader_->start();
    show_status();
}

// Runs on every timer tick. News gathers in waiting_ and goes into the list in one go, while the
// status line is brought up to date each time. Without a reader, as after a finished reading,
// there is nothing to do.
void DemosWindow::take_news() {
    if (!reader_) return;
    ListUpdate update = reader_->take();
    for (LibraryFile& file : update.files) waiting_.files.push_back(std::move(file));
    for (std::string& path : update.removed) waiting_.removed.push_back(std::move(path));
    reading_ = update.reading;
    files_read_ = update.files_read;
    // Added up here, since each update brings its own folders, whereas files_read is taken over as
    // a total.
    passed_over_ += update.passed_over.size();
    finished_ = update.finished;
    if (finished_) reader_.reset();
    const auto now = std::chrono::steady_clock::now();
    const bool news = !waiting_.files.empty() || !waiting_.removed.empty();
    // The end of the reading does not wait for kRowsEvery: the reader is gone by now, so later
    // ticks return at the top and would leave the last news unshown. During the reading, news that
    // comes 200 ms after a refresh waits for the first tick at which 700 have passed.
    if (news && (finished_ || now - rows_shown_at_ >= kRowsEvery)) {
        // The rows the view holds are replaced: it is given the new ones before it draws again.
        const Chosen chosen = chosen_now();
        list_.apply(std::move(waiting_));
        // A moved-from update need not be empty, and what stayed in it would be applied a second
        // time.
        waiting_ = {};
        show_rows(chosen);
        show_play_list({});
        rows_shown_at_ = now;
    }
    show_status();
}

void DemosWindow::take_watched_marks() {
    // Starts the countdown that on_event runs down, so every way out of this function leads to the
    // next look being a full round of ticks away.
    polls_to_watched_look_ = kWatchedLookPolls;
    const std::string path = cache_folder_ + platform::separator() + kWatchedFileName;
    const std::optional<platform::FolderEntry> entry = platform::entry_of(path);
    // A mark only ever adds a line: the file's size and last change tell a new one.
    const std::pair<std::uint64_t, std::int64_t> stamp =
        entry ? std::pair{entry->size, entry->modified_seconds} : std::pair<std::uint64_t, std::int64_t>{};
    // The same size and time as at the last marks taken: the file is not even read.
    if (stamp == watched_stamp_) return;
    std::set<std::string> marks = ParseWatched(ReadListFile(path));
    // Caught while it was being replaced, or damaged: the marks shown stay, and it is read again.
    if (entry && marks.empty()) return;
    // Stored only once the marks are accepted. Set before the return above, it would make the next
    // look take the file for one already read.
    watched_stamp_ = stamp;
    // The rows are drawn again only if set_watched says so and there is a view to draw in.
    if (list_.set_watched(std::move(marks)) && view_ != nullptr) {
        show_rows();
        show_play_list({});
    }
}

// Only one of `tree` and `rows` is filled, as by_folder tells, so each use of a row number has to
// ask it first.
std::string DemosWindow::Shown::text(std::size_t row) const {
    return by_folder ? TreeRowText(tree[row]) : DemoList::RowText(*rows[row]);
}

// Names a row by something that lasts when the rows are sorted, filtered or read again. A folder's
// or pack's row has kFolderRow in place of a member number, which tells a pack from its members,
// as they have the same path.
std::pair<std::string, int> DemosWindow::Shown::key(std::size_t row) const {
    if (!by_folder) return {rows[row]->path, rows[row]->demo.member};
    const TreeRow& shown = tree[row];
    return shown.demo != nullptr ? std::pair{shown.demo->path, shown.demo->demo.member}
                                 : std::pair{shown.path, kFolderRow};
}

void DemosWindow::take_play_list_changes() {
    const std::string path = settings_folder_ + platform::separator() + kPlayListsFileName;
    const std::optional<platform::FolderEntry> entry = platform::entry_of(path);
    const std::pair<std::uint64_t, std::int64_t> stamp =
        entry ? std::pair{entry->size, entry->modified_seconds} : std::pair<std::uint64_t, std::int64_t>{};
    // A file's time is in whole seconds: within the second it was last written, a change of the
    // same size is told by its text.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // An unchanged stamp settles it only when the file is more than two seconds old. Written at
    // second 100 and looked at in 101, it is read again even with the same stamp; at 103 the
    // difference is 3 and the reading is spared.
    if (stamp == play_lists_stamp_ && now - stamp.second > 2) return;
    play_lists_stamp_ = stamp;
    std::string text = ReadListFile(path);
    // The same text leaves the controls alone, so the reads within those two seconds do not fill
    // them again and again.
    if (text == play_lists_text_) return;
    // Another window's lists, or this one's as it wrote them.
    play_lists_.take(text);
    play_lists_text_ = std::move(text);
    show_play_list_names();
    // If the chosen list is no longer in the file, show_play_list finds none and empties the
    // entries.
    show_play_list({});
}

DemosWindow::Chosen DemosWindow::chosen_now() const {
    Chosen chosen;
    // The numbers are the view's, so each is checked against the rows last given to it before it
    // is used as an index.
    for (int index : view_->selected_items(DemoListView))
        if (index >= 0 && static_cast<std::size_t>(index) < shown_rows_->size())
            chosen.insert(shown_rows_->key(static_cast<std::size_t>(index)));
    return chosen;
}

void DemosWindow::show_rows(const Chosen& chosen) {
    // A new object each time, never a change to the old one: the row source below holds a share of
    // it, so its rows live as long as the view may ask for them. The demos they point to belong to
    // list_, though, so after a change to the list this must run before the view asks for a row's
    // text.
    auto shown = std::make_shared<Shown>();
    shown->by_folder = by_folder_;
    if (by_folder_)
        // A search shows what it found, wherever it is; otherwise the tops are open until closed.
        shown->tree = DemoTree(list_.shown(), places_,
                               [&, searching = !view_->text(SearchBox).empty()](const std::string& path, int depth) {
                                   // open_folders_ holds the folders that differ from how they
                                   // start. A top (depth 0) not in it gives false != true, open,
                                   // and in it true != true, closed; a deeper folder is the other
                                   // way round. A search opens everything without touching the
                                   // set, so the player's choice is back when the box is emptied.
                                   return searching || open_folders_.contains(path) != (depth == 0);
                               });
    else
        shown->rows = list_.shown();
    // The selection stays with its demos, wherever they are shown now.
    std::vector<int> reselected;
    if (!chosen.empty())
        for (std::size_t i = 0; i < shown->size(); ++i)
            if (chosen.contains(shown->key(i))) reselected.push_back(static_cast<int>(i));
    shown_rows_ = shown;
    view_->set_row_source(DemoListView, {shown->size(), [shown](std::size_t row) { return shown->text(row); }});
    // If none of the chosen rows is shown any more, or none was given, the first row is selected;
    // only an empty list is left without a selection.
    if (reselected.empty() && shown->size() > 0) reselected.push_back(0);
    view_->select_items(DemoListView, reselected);
}

void DemosWindow::show_status() {
    view_->set_text(Status, ListStatus(list_.shown().size(), list_.total(), list_.shown_bytes(), reading_,
                                       finished_, files_read_, passed_over_, places_));
}

// Gives the demos behind the selected rows in the order of the rows, a folder or pack standing for
// all that is under it, open or closed. The result holds paths and member numbers, not pointers,
// so it stays good when the list is read again.
std::vector<ChosenDemo> DemosWindow::selected_rows() const {
    std::vector<ChosenDemo> rows;
    std::set<const DemoRow*> taken;
    for (int index : view_->selected_items(DemoListView)) {
        if (index < 0 || static_cast<std::size_t>(index) >= shown_rows_->size()) continue;
        const std::size_t at = static_cast<std::size_t>(index);
        const std::vector<const DemoRow*> demos =
            shown_rows_->by_folder ? DemosUnder(list_.shown(), places_, shown_rows_->tree[at])
                                   : std::vector<const DemoRow*>{shown_rows_->rows[at]};
        // A folder and a demo in it, both selected: the demo plays once.
        for (const DemoRow* demo : demos)
            if (taken.insert(demo).second) rows.push_back({demo->path, demo->demo.member});
    }
    return rows;
}

// False means that no folder or pack was opened or closed; the callers then go on to play the
// selection. That is so for a demo's row, for several rows at once and for the plain list.
bool DemosWindow::open_or_close_selected() {
    const std::vector<int> selected = view_->selected_items(DemoListView);
    if (!shown_rows_->by_folder || selected.size() != 1 || selected.front() < 0 ||
        static_cast<std::size_t>(selected.front()) >= shown_rows_->size())
        return false;
    const TreeRow& row = shown_rows_->tree[static_cast<std::size_t>(selected.front())];
    if (row.demo != nullptr) return false;
    // A top is open unless it is among them; any other folder is open when it is.
    if (!open_folders_.erase(row.path)) open_folders_.insert(row.path);
    // Has to come last: `row` refers into the Shown that is replaced here.
    show_rows();
    return true;
}

void DemosWindow::play_selected(bool in_mod) {
    const std::vector<ChosenDemo> demos = selected_rows();
    if (!demos.empty()) actions_.play(demos, in_mod);
}

void DemosWindow::add_folder() {
    const std::string folder = view_->choose_folder("Add a folder to Reelrun Demos");
    if (folder.empty()) return;
    // Asked before anything is saved, as a setting takes one line and a break would cut the path
    // in two.
    if (folder.find_first_of("\r\n") != std::string::npos) {
        platform::show_message("Reelrun cannot keep the folder " + folder +
                               " in its settings: its name holds a line break. Rename it, or add "
                               "the folder that holds it.");
        return;
    }
    std::vector<std::string> added = AddedFolders(settings_folder_);
    // Already among them, letter for letter: neither the settings nor the reading is touched.
    if (std::find(added.begin(), added.end(), folder) != added.end()) return;
    added.push_back(folder);
    // The whole list is written, so it was read from the settings just above and not taken from an
    // older copy.
    SaveAddedFolders(settings_folder_, added);
    start_reading();
}

void DemosWindow::remove_folder() {
    const std::vector<ChosenDemo> rows = selected_rows();
    if (rows.empty()) return;
    std::vector<std::string> added = AddedFolders(settings_folder_);
    // The first demo of the selection alone decides which folder is meant. The reference is into
    // `rows`, a copy, so it outlasts the new reading.
    const std::string& path = rows.front().path;
    // OutermostFolders drops what is inside another entry, so one is left exactly when the added
    // folder holds the demo: /d and /d/a.dem give one, /d and /e/a.dem give two.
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
    // The same test as for the holder, put to the list's files, gives the number for the question.
    const std::size_t listed = list_.count_of([&](const std::string& file) {
        return OutermostFolders({folder, file}).size() == 1;
    });
    if (!platform::ask_yes_no("Stop listing " + plural(listed, "demo", "demos") + " of " + folder +
                              "? The files stay where they are."))
        return;
    // The iterator is still good, as `added` has not changed since the search. With more folders
    // than one holding the demo, just the first found goes.
    added.erase(holder);
    SaveAddedFolders(settings_folder_, added);
    start_reading();
}

// ---- The play lists

std::string DemosWindow::entry_text(const ChosenDemo& demo) const {
    // Null for a demo the list does not have. Its entry is still shown, with no tick and no
    // length.
    const DemoRow* row = list_.find(demo.path, demo.member);
    std::string name = EntryName(demo, list_);
    // A tab inside the name would begin a new cell and push the length out of its column.
    for (char& c : name)
        if (c == '\t') c = ' ';
    return std::string(row != nullptr && row->watched ? "\u2713" : "") + '\t' + name + '\t' +
           (row != nullptr ? row->demo.summary.length : "");
}

void DemosWindow::show_play_list_names() {
    std::vector<std::string> names;
    for (const PlayList& list : play_lists_.lists()) names.push_back(list.name);
    view_->set_items(PlayListName, std::move(names));
}

void DemosWindow::choose_play_list(const std::string& name) {
    // The name may belong to no list, as while the player types a new one: the entries are then
    // empty and Loop is not checked. add_to_play_list makes the list later under that name.
    play_list_ = name;
    // After typing, the box holds the name already and is left alone; it is set only when the
    // choice came from elsewhere.
    if (view_->text(PlayListName) != name) view_->set_text(PlayListName, name);
    const PlayList* list = play_lists_.find(name);
    view_->set_checked(LoopCheck, list != nullptr && list->loop);
    show_play_list({});
}

void DemosWindow::show_play_list(const std::vector<int>& selected) {
    const PlayList* list = play_lists_.find(play_list_);
    std::vector<std::string> rows;
    if (list != nullptr)
        for (const ChosenDemo& demo : list->demos) rows.push_back(entry_text(demo));
    // An empty `selected` means to keep the selection there is, which therefore has to be read
    // before the entries are replaced.
    const std::vector<int> kept = selected.empty() ? view_->selected_items(PlayListView) : selected;
    const std::size_t count = rows.size();
    view_->set_items(PlayListView, std::move(rows));
    std::vector<int> reselected;
    for (int entry : kept)
        if (entry >= 0 && static_cast<std::size_t>(entry) < count) reselected.push_back(entry);
    view_->select_items(PlayListView, reselected);
}

void DemosWindow::add_to_play_list() {
    const std::vector<ChosenDemo> demos = selected_rows();
    if (demos.empty()) return;
    std::string name = view_->text(PlayListName);
    // The name is the box's text, not play_list_, and one that cannot name a list is replaced.
    if (!IsPlayListName(name)) {
        // Demos added before a list is named go to a list of a name of its own.
        name = kFirstPlayListName;
        // Counts up to the first free name: with "Play list" and "Play list 2" taken, the demos go
        // to "Play list 3".
        for (int number = 2; play_lists_.find(name) != nullptr; ++number)
            name = std::string(kFirstPlayListName) + ' ' + std::to_string(number);
    }
    // Asked before the add, which makes the list; afterwards the name would be found either way,
    // and the combo would not get its new name.
    const bool is_new = play_lists_.find(name) == nullptr;
    if (!kept([&] { play_lists_.add(name, demos); })) return;
    if (is_new) show_play_list_names();
    choose_play_list(name);
    // Looked up only after the add, since a list that is new did not exist before it.
    const PlayList* list = play_lists_.find(name);
    if (list == nullptr) return;
    // The demos just added, at the end, selected.
    std::vector<int> added;
    for (std::size_t i = 0; i < list->demos.size(); ++i)
        if (std::find(demos.begin(), demos.end(), list->demos[i]) != demos.end())
            added.push_back(static_cast<int>(i));
    show_play_list(added);
}

void DemosWindow::remove_from_play_list() {
    const std::vector<int> selected = view_->selected_items(PlayListView);
    if (selected.empty()) return;
    if (!kept([&] { play_lists_.remove(play_list_, selected); })) return;
    // The entry after the last removed one takes the selection.
    view_->select_items(PlayListView, {});
    // The first removed number now belongs to what followed: with 1 and 2 taken out of five, the
    // old entry 3 is number 1. If the end of the list was removed, the number is past the end and
    // show_play_list selects nothing.
    show_play_list({selected.front()});
}

void DemosWindow::move_in_play_list(int target) {
    const std::vector<int> selected = view_->selected_items(PlayListView);
    if (selected.empty()) return;
    std::vector<int> moved;
    // `moved` receives the entries' new numbers, so that the selection goes along with them. A
    // failed write returns here with the view unchanged.
    if (!kept([&] { moved = play_lists_.move(play_list_, selected, target); })) return;
    if (!moved.empty()) show_play_list(moved);
}

void DemosWindow::delete_play_list() {
    const PlayList* list = play_lists_.find(play_list_);
    if (list == nullptr) return;
    if (!platform::ask_yes_no("Delete the play list " + list->name + "? Its demos stay where they are."))
        return;
    // `list` points into play_lists_ and must not be used from here on.
    if (!kept([&] { play_lists_.erase(play_list_); })) return;
    // The names are filled in before the choice, so that the deleted one is no longer offered when
    // the first remaining list takes its place.
    show_play_list_names();
    choose_play_list(play_lists_.lists().empty() ? "" : play_lists_.lists().front().name);
}

void DemosWindow::play_play_list() {
    const PlayList* list = play_lists_.find(play_list_);
    if (list == nullptr || list->demos.empty() || !actions_.play_list) return;
    const std::vector<int> selected = view_->selected_items(PlayListView);
    // Playing starts at the first selected entry, or at the top without a selection. A number past
    // the end, as when the list has become shorter, also starts at the top.
    std::size_t first = selected.empty() ? 0 : static_cast<std::size_t>(selected.front());
    if (first >= list->demos.size()) first = 0;
    // From the top, a list stopped part-way may go on where it stopped instead.
    if (first == 0) {
        // Starting at another entry is the player's own choice, so the question comes only for the
        // top. Without a place to go on from, or after a no, the list plays from its first demo.
        const std::optional<std::size_t> go_on = GoOnFrom(*list, cache_folder_, list_);
        if (go_on && platform::ask_yes_no(GoOnQuestion(*list, *go_on, EntryName(list->demos[*go_on], list_))))
            first = *go_on;
    }
    actions_.play_list(*list, first);
}

void DemosWindow::close() {
    // The timer and the reader end before the settings are saved, so no tick brings news into a
    // window that is closing.
    view_->set_timer(0);
    reader_.reset();
    const std::string file = settings_file(settings_folder_);
    // The keys and values are those the constructor reads back. The first write that fails ends
    // the saving: what was written before it stays, the rest keeps its old values, and the window
    // closes all the same.
    try {
        const auto [width, height] = view_->client_size();
        // A window without width or height at this moment leaves the last saved size in place.
        if (width > 0 && height > 0) {
            platform::ini_write(kLibrarySection, "Width", std::to_string(width), file);
            platform::ini_write(kLibrarySection, "Height", std::to_string(height), file);
        }
        platform::ini_write(kLibrarySection, "SortBy",
                            list_.sort_column() < 0 ? "" : columns_[static_cast<std::size_t>(list_.sort_column())].title,
                            file);
        platform::ini_write(kLibrarySection, "SortFalling", list_.rising() ? "0" : "1", file);
        platform::ini_write(kLibrarySection, "View", kViews[by_folder_ ? 1 : 0], file);
        platform::ini_write(kLibrarySection, "PlayList", play_list_, file);
        const std::vector<int> widths = view_->column_widths(DemoListView);
        for (std::size_t i = 0; i < widths.size() && i < columns_.size(); ++i)
            platform::ini_write(kLibrarySection, width_key(columns_[i]),
                                std::to_string(widths[i]), file);
    } catch (const platform::Failure&) {
        // A settings file that cannot be written keeps the window's sizes as they were.
    }
    view_->close();
    // Comes last, when nothing of the window is needed any more.
    if (actions_.closed) actions_.closed();
}

void DemosWindow::on_event(int id, platform::Event event) {
    using platform::Event;
    if (event == Event::Timer) {
        // take_watched_marks sets the count anew, so the two files are looked at once in
        // kWatchedLookPolls ticks and the reader on each one. Without that call here the count
        // would stay at zero or below, and each tick would look at the files.
        if (--polls_to_watched_look_ <= 0) {
            take_watched_marks();
            take_play_list_changes();
        }
        return take_news();
    }
    if (event == Event::CloseBox) return close();
    if (event == Event::Change && (id == SearchBox || id == GameFilter)) {
        if (id == SearchBox)
            list_.set_search(view_->text(SearchBox));
        else
            list_.set_game(view_->text(GameFilter));
        // A search or another game changes how many demos are shown, so the status line follows
        // the rows. Changing the view below leaves the numbers as they are.
        show_rows();
        return show_status();
    }
    if (event == Event::Change && id == ViewChoice) {
        by_folder_ = view_->text(ViewChoice) == kViews[1];
        return show_rows();
    }
    if (event == Event::Change && id == PlayListName) {
        // A change that ends at the same name is passed over, so the entries are not filled again.
        if (view_->text(PlayListName) != play_list_) choose_play_list(view_->text(PlayListName));
        return;
    }
    if (event == Event::Move && id == PlayListView) return move_in_play_list(view_->move_target(PlayListView));
    if (event == Event::ColumnClick && id == DemoListView) {
        list_.sort_by(view_->clicked_column(DemoListView));
        show_rows();
        // Read back from the list, since sort_by settles the column and which way round it goes.
        view_->mark_sorted_column(DemoListView, list_.sort_column(), list_.rising());
        return;
    }
    if (event == Event::Enter) {
        if (id == PlayListView) return play_play_list();
        if (id == PlayListName) return;  // a name typed: nothing to play yet
        // Enter on a folder's row opens or closes it, as a double-click does.
        if (id == DemoListView && open_or_close_selected()) return;
        // Enter under any other id, the search box's for one, comes down to here and plays what is
        // selected in the demo list.
        return play_selected(false);
    }
    if (event != Event::Click) return;
    switch (id) {
        case DemoListView:
            if (open_or_close_selected()) return;
            return play_selected(false);
        case PlayButton:
            return play_selected(false);
        case PlayListView:
        case PlayListButton:
            return play_play_list();
        case AddToListButton:
            return add_to_play_list();
        case RemoveFromListButton:
            return remove_from_play_list();
        case UpButton:
        case DownButton: {
            const std::vector<int> selected = view_->selected_items(PlayListView);
            if (selected.empty()) return;
            // The target is the entry before which the moved ones go, counted as they stand now.
            // Entry 3 going up goes before 2; going down it goes before 5, so behind 4, as 4 would
            // be the place it has.
            return move_in_play_list(id == UpButton ? selected.front() - 1 : selected.back() + 2);
        }
        case LoopCheck:
            kept([&] { play_lists_.set_loop(play_list_, view_->is_checked(LoopCheck)); });
            return;
        case DeleteListButton:
            return delete_play_list();
        case ModButton:
            return play_selected(true);
        case ShowButton:
            // Only the first demo of the selection is shown; for a folder's row that is the first
            // one under it.
            if (const auto rows = selected_rows(); !rows.empty())
                platform::show_in_folder(rows.front().path);
            return;
        case AddButton:
            return add_folder();
        case RemoveButton:
            return remove_folder();
        case OptionsButton:
            // The action may be left unset by whoever opens the window, and the button then does
            // nothing.
            if (actions_.open_options) actions_.open_options();
            return;
        default:
            return;
    }
}

}  // namespace library
