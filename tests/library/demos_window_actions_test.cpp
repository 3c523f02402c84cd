// Reelrun Demos' actions that reach the desktop (natively, where the desktop is a journal): an
// added folder read and removed again, Show in folder, and the message for a folder not added;
// and what Linux alone can do to the reading: folders of another account, pipes and devices
// under a demo's name, a demo swapped for a pipe while the list reads.
#include "demos_window_fixture.h"
#include "platform/posix/desktop_journal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "library/list_reader.h"

namespace {

using namespace library_tests;

// Gives the window its timer until its status says that it read what was new.
void read_until_done(MemoryForm& form) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (form.text(DemosWindow::Status).find("Read ") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        form.send(0, platform::Event::Timer);
    }
}

TEST_F(DemosWindowTest, AnAddedFolderIsReadAndRemovedAgain) {
    TempDir other;
    write_file(other.path() / "mine.qwd", engine_demo("quakeworld.qwd"));
    auto opened = open();
    opened->form->file_answers = {other.str()};
    opened->form->click(DemosWindow::AddButton);
    EXPECT_EQ(library::AddedFolders(settings_dir_.str()), std::vector<std::string>{other.str()});
    opened.reset();
    // The window's own places are the test's folder; an added one comes from the settings, as
    // the program's places do.
    auto places = [this] {
        std::vector<std::string> all{demos_.str()};
        for (const std::string& folder : library::AddedFolders(settings_dir_.str())) all.push_back(folder);
        return all;
    };
    library::DemosWindowActions actions;
    actions.places = places;
    DemosWindow window(settings_dir_.str(), cache_dir_.str(), actions);
    MemoryForm form(window);
    form.load();
    read_until_done(form);
    const auto& rows = form.items[DemosWindow::DemoListView];
    const auto mine = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find("\tmine.qwd\t") != std::string::npos;
    });
    ASSERT_NE(mine, rows.end()) << form.text(DemosWindow::Status);
    // Show in folder opens the file manager at it; Remove its folder takes the added folder out.
    form.select_items(DemosWindow::DemoListView, {static_cast<int>(mine - rows.begin())});
    platform::posix::desktop_journal().clear();
    form.click(DemosWindow::ShowButton);
    EXPECT_EQ(platform::posix::desktop_journal(),
              std::vector<std::string>{"show in folder " + (other / "mine.qwd")});
    // Remove its folder asks first, with how many demos the list stops showing; No keeps it.
    platform::posix::desktop_journal().clear();
    form.click(DemosWindow::RemoveButton);
    EXPECT_EQ(platform::posix::desktop_journal(),
              std::vector<std::string>{"question: Stop listing 1 demo of " + other.str() +
                                       "? The files stay where they are."});
    EXPECT_EQ(library::AddedFolders(settings_dir_.str()), std::vector<std::string>{other.str()});
    platform::posix::answers() = {platform::Answer::Yes};
    form.click(DemosWindow::RemoveButton);
    EXPECT_TRUE(library::AddedFolders(settings_dir_.str()).empty());
    EXPECT_TRUE(fs::exists(other.path() / "mine.qwd"));
    // A demo of the window's own places has no added folder to remove: a message says so.
    form.select_items(DemosWindow::DemoListView, {0});
    platform::posix::desktop_journal().clear();
    form.click(DemosWindow::RemoveButton);
    ASSERT_EQ(platform::posix::desktop_journal().size(), 1u);
    EXPECT_NE(platform::posix::desktop_journal().front().find("is not in a folder you added"),
              std::string::npos);
}

}  // namespace

namespace {

using namespace library_tests;

// Each reading counts the folders it passes over afresh: a second one (after an added folder, or
// Options) says the same.
TEST_F(DemosWindowTest, APassedOverFolderIsCountedOncePerReading) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
    const fs::path theirs = demos_ / "theirs";
    write_file(theirs / "planted.dem", "xx progs/player.mdl planted");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    TempDir other;
    write_file(other.path() / "mine.qwd", engine_demo("quakeworld.qwd"));
    auto opened = open();
    const std::string once = "Passed over 1 folder that another account owns or may change.";
    EXPECT_NE(status(*opened).find(once), std::string::npos) << status(*opened);
    opened->form->file_answers = {other.str()};
    opened->form->click(DemosWindow::AddButton);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (status(*opened).find("Read ") == std::string::npos &&
           status(*opened).find("Nothing new") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        opened->form->send(0, platform::Event::Timer);
    }
    EXPECT_NE(status(*opened).find(once), std::string::npos) << status(*opened);
}

TEST(DemosWindowStatus, AnEmptyListSaysWhereItLookedAndWhatToDo) {
    EXPECT_EQ(library::ListStatus(0, 0, 0, "", true, 0, 0, {"/home/p/quake", "/home/p/Downloads"}),
              "No demos in /home/p/quake or /home/p/Downloads. Choose Add a folder\u2026 to list "
              "the demos of another.");
    EXPECT_EQ(library::ListStatus(0, 0, 0, "", true, 0, 0, {"/a", "/b", "/c", "/d"}),
              "No demos in 4 folders. Choose Add a folder\u2026 to list the demos of another.");
    EXPECT_EQ(library::ListStatus(0, 0, 0, "", true, 0, 0, {}),
              "No folder to look in: set up a game in Options, or choose Add a folder\u2026");
    // Still reading, or with demos that the search hides, it counts as before.
    EXPECT_EQ(library::ListStatus(0, 0, 0, "", false, 0, 0, {"/a"}), "Showing 0 of 0 demos. Looking for demos\u2026");
    EXPECT_EQ(library::ListStatus(0, 3, 0, "", true, 0, 0, {"/a"}), "Showing 0 of 3 demos. Nothing new to read.");
}

}  // namespace

namespace {

using namespace library_tests;

// A name the walk saw as a file may be a pipe or a link to a device by the time it is read: it is
// passed over at once, never waited on or read without end. Should the reading hang after all, the
// test's own writer ends it after a while, and the test fails.
TEST(ListReading, APipeOrADeviceUnderADemosNameIsPassedOver) {
    TempDir folder;
    const fs::path pipe = folder.path() / "swapped.dem", device = folder.path() / "zero.dem";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    std::jthread rescue([&](std::stop_token stop) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (stop.stop_requested()) return;
        const int end = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
        if (end >= 0) ::close(end);
    });
    std::stop_source give_up;
    std::jthread stopper([&](std::stop_token stop) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        give_up.request_stop();
    });
    for (const fs::path& path : {pipe, device}) {
        const library::LibraryFile file =
            library::ReadLibraryFile({path.string(), 0, 0}, give_up.get_token());
        ASSERT_EQ(file.demos.size(), 1u);
        EXPECT_EQ(file.demos[0].summary.game, "cannot be read: " + path.string() + " is not a file");
    }
    EXPECT_FALSE(give_up.stop_requested());
    rescue.request_stop();
    stopper.request_stop();
}

}  // namespace

namespace {

using namespace library_tests;

// A folder's name is kept as it is, blanks at its ends too; one with a line break cannot be kept in
// the settings, and the window says so instead of failing.
TEST_F(DemosWindowTest, AnAddedFolderIsKeptAsNamedOrRefusedWithAMessage) {
    const std::vector<std::string> blanks{" my demos ", "  "};
    library::SaveAddedFolders(settings_dir_.str(), blanks);
    EXPECT_EQ(library::AddedFolders(settings_dir_.str()), blanks);
    library::SaveAddedFolders(settings_dir_.str(), {});
    auto opened = open();
    opened->form->file_answers = {demos_ / "two\nlines"};
    platform::posix::desktop_journal().clear();
    opened->form->click(DemosWindow::AddButton);
    EXPECT_TRUE(library::AddedFolders(settings_dir_.str()).empty());
    ASSERT_EQ(platform::posix::desktop_journal().size(), 1u);
    EXPECT_NE(platform::posix::desktop_journal().front().find("its name holds a line break"), std::string::npos);
}

}  // namespace

namespace {

using namespace library_tests;

// The window reads a folder where another program swaps a demo for a pipe just after the walk saw
// it as a file: the helper watches with inotify for the reading of the demo before it, then
// renames a pipe over the next. The list still finishes, and names the one it could not read.
TEST(ListReading, ADemoSwappedForAPipeDuringTheReadingDoesNotHoldTheListUp) {
    TempDir folder, settings, cache;
    write_file(folder.path() / "a.dem", engine_demo("quake.dem"));
    write_file(folder.path() / "b.dem", engine_demo("quake.dem"));
    const fs::path pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.str().c_str(), IN_OPEN), 0);
    std::atomic<bool> swapped{false};
    std::jthread helper([&](std::stop_token stop) {
        alignas(inotify_event) char events[4096];
        while (!stop.stop_requested() && !swapped) {
            pollfd look{watch, POLLIN, 0};
            if (::poll(&look, 1, 50) <= 0) continue;
            const ssize_t got = ::read(watch, events, sizeof events);
            if (got <= 0) continue;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && std::string(event->name) == "a.dem" && !swapped) {
                    fs::rename(pipe, folder.path() / "b.dem");
                    swapped = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    });
    library::DemosWindowActions actions;
    actions.places = [&] { return std::vector<std::string>{folder.str()}; };
    DemosWindow window(settings.str(), cache.str(), actions);
    MemoryForm form(window);
    form.load();
    read_until_done(form);
    helper.request_stop();
    helper.join();
    ::close(watch);
    ASSERT_TRUE(swapped.load());
    EXPECT_NE(form.text(DemosWindow::Status).find("Read 2 new or changed files."), std::string::npos)
        << form.text(DemosWindow::Status);
    const auto& rows = form.items[DemosWindow::DemoListView];
    const bool named = std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find("\tb.dem\t") != std::string::npos && row.find("is not a file") != std::string::npos;
    });
    EXPECT_TRUE(named) << ::testing::PrintToString(rows);
}

// Play from the top of a list that was stopped part-way (its place kept, what came before it
// watched) asks whether to go on from the first demo not watched; from an entry chosen, it does
// not ask.
TEST_F(DemosWindowTest, APlayListStoppedPartWayOffersToGoOn) {
    const auto opened = open();
    const std::vector<std::string> names = {"quake.dem", "quakeworld.qwd", "quake2/quake2.dm2"};
    std::vector<int> chosen;
    for (const std::string& name : names)
        chosen.push_back(row_holding(*opened, "\t" + name.substr(name.find('/') + 1) + "\t"));
    opened->form->select_items(DemosWindow::DemoListView, chosen);
    opened->form->type(DemosWindow::PlayListName, "Evening");
    opened->form->click(DemosWindow::AddToListButton);
    const library::PlayLists lists(settings_dir_.str());
    const library::PlayList* kept = lists.find("Evening");
    ASSERT_NE(kept, nullptr);
    const library::PlayList list = *kept;
    ASSERT_EQ(list.demos.size(), 3u);
    // The start that played it was cut off on its second demo, after the first played to its end.
    library::KeepPlayListPlace(cache_dir_.str(), "Evening", 1);
    for (std::size_t entry : {0u, 1u}) {
        const auto file = platform::entry_of(list.demos[entry].path);
        ASSERT_TRUE(file);
        library::MarkWatched(cache_dir_.str(), library::WatchedKey(list.demos[entry].path, -1, file->size,
                                                                  file->modified_seconds));
    }
    for (int poll = 0; poll < library::kWatchedLookPolls; ++poll) opened->form->send(0, platform::Event::Timer);
    EXPECT_EQ(play_list_shown(*opened)[1].rfind("[watched] ", 0), 0u);
    const std::string third = list.demos[2].path.substr(list.demos[2].path.find_last_of('/') + 1);
    platform::posix::desktop_journal().clear();
    platform::posix::answers() = {platform::Answer::Yes};
    opened->form->select_items(DemosWindow::PlayListView, {});
    opened->form->click(DemosWindow::PlayListButton);
    EXPECT_EQ(platform::posix::desktop_journal(),
              std::vector<std::string>{"question: Go on with the play list Evening from demo 3 of 3, " + third +
                                       ", the first you have not watched? Choose No to play it from the start."});
    platform::posix::answers() = {platform::Answer::No};
    opened->form->click(DemosWindow::PlayListButton);
    opened->form->select_items(DemosWindow::PlayListView, {1});
    platform::posix::desktop_journal().clear();
    opened->form->click(DemosWindow::PlayListButton);
    EXPECT_TRUE(platform::posix::desktop_journal().empty());
    ASSERT_EQ(opened->played_lists.size(), 3u);
    EXPECT_EQ(opened->played_lists[0].second, 2u);
    EXPECT_EQ(opened->played_lists[1].second, 0u);
    EXPECT_EQ(opened->played_lists[2].second, 1u);
}

TEST_F(DemosWindowTest, DeletingAPlayListAsksFirst) {
    const auto opened = open();
    opened->form->select_items(DemosWindow::DemoListView, {0});
    opened->form->type(DemosWindow::PlayListName, "Old");
    opened->form->click(DemosWindow::AddToListButton);
    platform::posix::desktop_journal().clear();
    platform::posix::answers() = {platform::Answer::No};
    opened->form->click(DemosWindow::DeleteListButton);
    EXPECT_EQ(platform::posix::desktop_journal(),
              std::vector<std::string>{"question: Delete the play list Old? Its demos stay where they are."});
    EXPECT_NE(library::PlayLists(settings_dir_.str()).find("Old"), nullptr);
    platform::posix::answers() = {platform::Answer::Yes};
    opened->form->click(DemosWindow::DeleteListButton);
    EXPECT_EQ(library::PlayLists(settings_dir_.str()).find("Old"), nullptr);
    EXPECT_TRUE(opened->form->items[DemosWindow::PlayListName].empty());
    EXPECT_TRUE(play_list_shown(*opened).empty());
}

}  // namespace
