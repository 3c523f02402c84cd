// Reelrun Demos: every demo of the player's folders in one resizable window. The list shows at
// once from what was read before, and fills in as the worker reads new and changed files; the
// search box narrows it as the player types, a click on a header orders it; it shows all demos
// or by folder, a pack like a folder of its members. Play (Enter, a double-click) plays the
// selected demos in the list's order; "Play in a mod..." asks for the mod first; "Show in
// folder" opens the file manager at the demo; the player adds folders of their own and removes
// them again. Beside the list, the player's play lists: demos added to a named list, reordered,
// played from any entry, once or round and round, and gone on with where one stopped. The
// window's size, its columns' widths and its order are kept.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "library/demo_list.h"
#include "library/demo_tree.h"
#include "library/list_reader.h"
#include "library/play_lists.h"
#include "platform/form.h"

namespace library {

// What the window asks of the program.
struct DemosWindowActions {
    // Plays the demos in turn (asking for a mod first when `in_mod`).
    std::function<void(const std::vector<ChosenDemo>&, bool in_mod)> play;
    // Plays a kept play list from its entry `first`.
    std::function<void(const PlayList&, std::size_t first)> play_list;
    std::function<void()> open_options;
    // The folders to look in: the default places as the settings now say.
    std::function<std::vector<std::string>()> places;
    // The window was closed.
    std::function<void()> closed;
};

class DemosWindow : public platform::FormLogic {
public:
    enum Id {
        SearchLabel = 101,
        SearchBox,
        DemoListView,
        Status,
        PlayButton,
        ModButton,
        ShowButton,
        AddButton,
        RemoveButton,
        OptionsButton,
        GameFilter,
        ViewChoice,
        PlayListLabel,
        PlayListName,
        PlayListView,
        AddToListButton,
        RemoveFromListButton,
        UpButton,
        DownButton,
        LoopCheck,
        DeleteListButton,
        PlayListButton,
    };

    // The settings (size, columns, added folders) are kept in `settings_folder`'s settings file,
    // the cache in `cache_folder`.
    DemosWindow(std::string settings_folder, std::string cache_folder, DemosWindowActions actions);

    const platform::Layout& layout() const override { return layout_; }
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    const DemoList& list() const { return list_; }
    // Looks in the places again, as the settings now name them.
    void read_again() { start_reading(); }

    // The rows shown: the list's, or its tree by folder.
    struct Shown {
        bool by_folder = false;
        std::vector<const DemoRow*> rows;
        std::vector<TreeRow> tree;
        std::size_t size() const { return by_folder ? tree.size() : rows.size(); }
        std::string text(std::size_t row) const;
        // The key that finds a row again: a demo's path and member, a folder's or pack's path
        // and kFolderRow.
        std::pair<std::string, int> key(std::size_t row) const;
    };
    static constexpr int kFolderRow = -2;

private:
    void start_reading();
    void take_news();
    void take_watched_marks();
    // The play lists as another window (or this one) kept them since they were read.
    void take_play_list_changes();
    // The demos selected now, by path and place in their pack: taken before the list's rows are
    // replaced, to select them again wherever they are shown then.
    using Chosen = std::set<std::pair<std::string, int>>;
    Chosen chosen_now() const;
    // Shows the list's rows as they are now (after any change to them), `chosen` selected.
    void show_rows(const Chosen& chosen);
    void show_rows() { show_rows(chosen_now()); }
    void show_status();
    // The demos of the rows selected, a folder's or pack's every demo, in the list's order.
    std::vector<ChosenDemo> selected_rows() const;
    // A click on a folder's or pack's row: it opens or closes. False for a demo's.
    bool open_or_close_selected();
    void play_selected(bool in_mod);
    // The play lists.
    void choose_play_list(const std::string& name);
    void show_play_list(const std::vector<int>& selected);
    void show_play_list_names();
    void add_to_play_list();
    void remove_from_play_list();
    void move_in_play_list(int target);
    void delete_play_list();
    void play_play_list();
    std::string entry_text(const ChosenDemo& demo) const;
    void add_folder();
    void remove_folder();
    void close();

    std::string settings_folder_;
    std::string cache_folder_;
    DemosWindowActions actions_;
    std::array<platform::Column, kColumnCount> columns_;
    std::vector<platform::Control> controls_;
    platform::Layout layout_;
    DemoList list_;
    std::unique_ptr<ListReader> reader_;
    std::string reading_;
    std::size_t files_read_ = 0;
    std::size_t passed_over_ = 0;
    std::vector<std::string> places_;  // where the reading under way looks
    bool finished_ = false;
    // The worker's news not yet in the list, and when the list last took news in.
    ListUpdate waiting_;
    std::chrono::steady_clock::time_point rows_shown_at_{};
    // The rows as the list view shows them now, which it asks for their texts: made anew each
    // time the list's rows change, before the view draws again.
    std::shared_ptr<Shown> shown_rows_ = std::make_shared<Shown>();
    bool by_folder_ = false;
    // The tree's folders and packs, by path, that are open (a top: that is closed).
    std::set<std::string> open_folders_;
    PlayLists play_lists_;
    std::string play_list_;  // the name of the list shown beside, typed or chosen
    std::array<platform::Column, 3> play_list_columns_;
    platform::FormView* view_ = nullptr;
    // The watched marks' file as last read (its size and last change), and the polls until it
    // is looked at again.
    std::pair<std::uint64_t, std::int64_t> watched_stamp_{};
    int polls_to_watched_look_ = 0;
    // The play lists' file as last read: its size and last change, and its text.
    std::pair<std::uint64_t, std::int64_t> play_lists_stamp_{};
    std::string play_lists_text_;
};

inline constexpr const char* kDemosWindowTitle = "Reelrun Demos";
// How often the window looks for what the worker read meanwhile.
inline constexpr int kListPollMilliseconds = 100;
// How many of those polls apart it looks whether another start marked a demo watched.
inline constexpr int kWatchedLookPolls = 5;
// The status line: how many are shown of how many and their bytes in all, and what is being
// read; once the reading
// finds nothing, where it looked (`places`) and what to do about it.
std::string ListStatus(std::size_t shown, std::size_t total, std::uint64_t shown_bytes,
                       const std::string& reading,
                       bool finished, std::size_t files_read, std::size_t passed_over,
                       const std::vector<std::string>& places = {});

}  // namespace library
