// Reelrun Demos with the real reelrun.exe, driven as a user would: "--library" opens the window,
// which lists the demos of a folder the player added and of the Downloads folder (a pack's one by
// one), narrows them as a search is typed, orders them by a header's click, plays three in turn
// in the list's order, and at the next start, read from the cache, shows as watched the one whose
// game ran as long as the demo lasts.
#include <algorithm>
#include <regex>

#include "dialogs/between_demos.h"
#include "e2e_fixture.h"
#include "library/demos_window.h"
#include "quake_demo.h"
#include "registry_guards.h"
#include "zip_builder.h"

#include <shellapi.h>

namespace e2e {
namespace {

using driver::Program;
using library::DemosWindow;

class Library : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        game_ = install("Quake1", "game", "quake.exe", {"id1"});
        write_file(game_ / "id1" / "pak0.pak", "PACK game data");
        demo("e1m1 run.dem", e1m1_);
        demo("dm3 final.dem", dm3_);
        demo("packs/pair.zip", testing_support::zip({{"one.dem", one_}, {"two.dem", two_}}));
        demo("readme.txt", "no demo");
        // The user's Downloads folder, which the window looks in by itself: one of the test's own
        // (Wine's is the home folder, unless the desktop has one).
        fs::create_directories(root_.path() / "downloads");
        downloads_.set((root_.path() / "downloads").make_preferred().string());
        write_file(root_.path() / "downloads" / "start.dem", start_);
        WritePrivateProfileStringA("Demos", "Folder1", (root_.path() / "demos").make_preferred().string().c_str(),
                                   (app_ / "reelrun.ini").c_str());
        before_ = listing(game_);
    }

    // The window once its reading is over; nullptr when it did not come or finish in time.
    static HWND open_and_read(const Program& program) {
        HWND window = driver::wait_for_titled(program, "Reelrun Demos");
        if (window == nullptr) return nullptr;
        const bool read = driver::wait_until([&] {
            const std::string status = driver::text_of(GetDlgItem(window, DemosWindow::Status));
            return status.find("Nothing new") != std::string::npos ||
                   status.find("Read ") != std::string::npos;
        });
        return read ? window : nullptr;
    }
    static std::vector<std::string> rows(HWND window) {
        return driver::list_view_rows(GetDlgItem(window, DemosWindow::DemoListView));
    }
    // The status line less the bytes of what is shown (", 41 KB"), which it must name.
    static std::string counted(HWND window) {
        const std::string status = driver::text_of(GetDlgItem(window, DemosWindow::Status));
        const std::string less = std::regex_replace(status, std::regex(", [0-9.]+ (bytes?|KB|MB)\\."), ".");
        EXPECT_NE(less, status) << "no total in " << status;
        return less;
    }
    // The File column of each row.
    static std::vector<std::string> files(HWND window) {
        std::vector<std::string> names;
        for (const std::string& row : rows(window)) {
            const std::size_t start = row.find('\t') + 1;
            names.push_back(row.substr(start, row.find('\t', start) - start));
        }
        return names;
    }
    static std::string staged(const std::string& bytes) {
        return "file: id1/tempdemo.dem " + std::to_string(bytes.size()) + " " +
               std::to_string(testing_support::checksum(bytes)) + "\n";
    }

    RegistryValueGuard downloads_{HKEY_CURRENT_USER,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                  "{374DE290-123F-4565-9164-39C4925E467B}"};
    fs::path game_;
    std::map<std::string, std::string> before_;
    const std::string e1m1_ = quake_demo("e1m1", "the Slipgate Complex", {"Ranger"}, 651);
    const std::string dm3_ = quake_demo("dm3", "the Abandoned Base", {"Wizard", "Ranger"}, 12000);
    const std::string start_ = quake_demo("start", "Introduction", {"Shambler"}, 5);
    const std::string one_ = quake_demo("e2m1", "the Installation", {"Ogre"}, 300);
    const std::string two_ = quake_demo("e3m1", "Termination Central", {"Fiend"}, 400);
};

TEST_F(Library, ListsSearchesSortsPlaysThreeInTurnAndMarksWhatRanItsLengthWatched) {
    std::vector<HWND> between;
    {
        Program program(exe(), "--library");
        HWND window = open_and_read(program);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(counted(window), "Showing 5 of 5 demos. Read 4 new or changed files.");
        std::vector<std::string> listed = files(window);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"dm3 final.dem", "e1m1 run.dem", "one.dem",
                                                    "start.dem", "two.dem"}));
        const std::vector<std::string> all = rows(window);
        const auto dm3 = std::find_if(all.begin(), all.end(), [](const std::string& row) {
            return row.find("\tdm3 final.dem\t") != std::string::npos;
        });
        ASSERT_NE(dm3, all.end());
        EXPECT_NE(dm3->find("\tQuake\tdm3 (the Abandoned Base)\tWizard and Ranger\t\t19:59\t"),
                  std::string::npos)
            << *dm3;
        // The search narrows to a player's demos as it is typed.
        driver::set_text(GetDlgItem(window, DemosWindow::SearchBox), "wizard");
        EXPECT_TRUE(driver::wait_until([&] { return files(window) == std::vector<std::string>{"dm3 final.dem"}; }));
        driver::set_text(GetDlgItem(window, DemosWindow::SearchBox), "");
        ASSERT_TRUE(driver::wait_until([&] { return rows(window).size() == 5; }));
        // A click on Length orders the list by it.
        HWND list = GetDlgItem(window, DemosWindow::DemoListView);
        driver::click_list_view_header(list, library::LengthColumn);
        EXPECT_TRUE(driver::wait_until([&] {
            return files(window) == std::vector<std::string>{"start.dem", "one.dem", "two.dem",
                                                             "e1m1 run.dem", "dm3 final.dem"};
        })) << rows(window).front();
        // Three selected, picked out of order, play in the list's order.
        driver::select_list_view_rows(list, {4, 0, 3});
        SetForegroundWindow(window);
        SetFocus(list);
        driver::press_key(window, VK_RETURN);
        for (const char* next : {"e1m1 run.dem", "dm3 final.dem"}) {
            HWND shown = nullptr;
            ASSERT_TRUE(driver::wait_until(
                [&] {
                    for (HWND candidate : driver::windows_of_class("ReelrunForm"))
                        if (driver::text_of(GetDlgItem(candidate, dialogs::BetweenDemos::FileName)) == next)
                            shown = candidate;
                    return shown != nullptr;
                },
                driver::milliseconds(60000)))
                << next << game_log();
            PostMessageW(GetDlgItem(shown, dialogs::BetweenDemos::PlayButton), BM_CLICK, 0, 0);
        }
        ASSERT_TRUE(driver::wait_until(
            [&] { return game_log().find(staged(dm3_)) != std::string::npos; },
            driver::milliseconds(60000)))
            << game_log();
        const std::string log = game_log();
        EXPECT_LT(log.find(staged(start_)), log.find(staged(e1m1_))) << log;
        EXPECT_LT(log.find(staged(e1m1_)), log.find(staged(dm3_))) << log;
        EXPECT_TRUE(driver::wait_until([] { return driver::processes_named("reelrun.exe") == 1; },
                                       driver::milliseconds(30000)));
        EXPECT_EQ(listing(game_), before_);
        // The open window ticks the demo played to its end (drawn as the list's check mark,
        // which needs no font), without a new start.
        EXPECT_TRUE(driver::wait_until([&] {
            for (const std::string& row : rows(window))
                if (row.find("\tstart.dem\t") != std::string::npos) return row.rfind("\u2713\t", 0) == 0;
            return false;
        })) << rows(window).front();
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.wait_for_exit(), 0);
    }
    // The next start shows them from the cache, read no demo, and marks as watched the one demo
    // that the fake game, which ends at once, may have played to its end: half a second of it.
    // The minute and the twenty minutes were closed long before their ends.
    Program again(exe(), "--library");
    HWND window = open_and_read(again);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(counted(window), "Showing 5 of 5 demos. Nothing new to read.");
    for (const std::string& row : rows(window)) {
        const bool watched = row.find("\tstart.dem\t") != std::string::npos;
        EXPECT_EQ(row.rfind("\u2713\t", 0) == 0, watched) << row;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(again.wait_for_exit(), 0);
}

// Keyboard first: typed into the search box, Down goes into the list and Enter plays the demo
// found.
TEST_F(Library, TypeDownAndEnterPlayTheDemoFound) {
    Program program(exe(), "--library");
    HWND window = open_and_read(program);
    ASSERT_NE(window, nullptr);
    HWND search = GetDlgItem(window, DemosWindow::SearchBox);
    HWND list = GetDlgItem(window, DemosWindow::DemoListView);
    SetForegroundWindow(window);
    SetFocus(search);
    driver::set_text(search, "wizard");
    ASSERT_TRUE(driver::wait_until([&] { return files(window) == std::vector<std::string>{"dm3 final.dem"}; }));
    driver::press_key(window, VK_DOWN);
    EXPECT_TRUE(driver::wait_until([&] { return driver::focused_control(window) == list; }));
    driver::press_key(window, VK_RETURN);
    EXPECT_TRUE(driver::wait_until([&] { return game_log().find(staged(dm3_)) != std::string::npos; },
                                   driver::milliseconds(60000)))
        << game_log();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// Ctrl+F goes to the search box; what is typed in the list goes on there, as a search.
TEST_F(Library, CtrlFAndWhatIsTypedInTheListGoToTheSearchBox) {
    Program program(exe(), "--library");
    HWND window = open_and_read(program);
    ASSERT_NE(window, nullptr);
    HWND search = GetDlgItem(window, DemosWindow::SearchBox);
    HWND list = GetDlgItem(window, DemosWindow::DemoListView);
    SetForegroundWindow(window);
    ASSERT_TRUE(driver::wait_until([&] { return GetForegroundWindow() == window; }));
    auto focused = [&] { return driver::focused_control(window); };
    // Down goes from the search box into the list.
    ASSERT_TRUE(driver::wait_until([&] { return focused() == search; }));
    driver::press_key(window, VK_DOWN);
    ASSERT_TRUE(driver::wait_until([&] { return focused() == list; }));
    driver::send_keys({'W', 'I', 'Z'});
    EXPECT_TRUE(driver::wait_until([&] { return driver::text_of(search) == "wiz"; }))
        << driver::text_of(search);
    EXPECT_TRUE(driver::wait_until([&] { return files(window) == std::vector<std::string>{"dm3 final.dem"}; }));
    EXPECT_EQ(focused(), search);
    driver::press_key(window, VK_DOWN);
    ASSERT_TRUE(driver::wait_until([&] { return focused() == list; }));
    driver::send_keys({'F'}, true);
    EXPECT_TRUE(driver::wait_until([&] { return focused() == search; }));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// The window is resizable: the list takes the room, and the size is kept for the next start.
TEST_F(Library, TheListTakesTheRoomOfAResizedWindowAndTheSizeIsKept) {
    Program program(exe(), "--library");
    HWND window = open_and_read(program);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME, 0);
    HWND list = GetDlgItem(window, DemosWindow::DemoListView);
    const RECT before = driver::place_in_parent(list);
    RECT frame;
    GetWindowRect(window, &frame);
    // Narrower (the first start's width leaves room above the least) and taller.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left - 100, frame.bottom - frame.top + 100,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(driver::wait_until([&] {
        const RECT after = driver::place_in_parent(list);
        return after.right - after.left == before.right - before.left - 100 &&
               after.bottom - after.top == before.bottom - before.top + 100;
    }));
    const SIZE client = driver::client_size(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.wait_for_exit(), 0);
    Program again(exe(), "--library");
    HWND reopened = driver::wait_for_titled(again, "Reelrun Demos");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(driver::client_size(reopened).cx, client.cx);
    EXPECT_EQ(driver::client_size(reopened).cy, client.cy);
    PostMessageW(reopened, WM_CLOSE, 0, 0);
    EXPECT_EQ(again.wait_for_exit(), 0);
}

// The window between two demos that names `next` and the place `place` ("2 of 3"), of whichever
// start shows it; nullptr when none came in time.
HWND wait_for_between(const std::string& next, const std::string& place) {
    HWND shown = nullptr;
    driver::wait_until(
        [&] {
            for (HWND candidate : driver::windows_of_class("ReelrunForm"))
                if (driver::text_of(GetDlgItem(candidate, dialogs::BetweenDemos::FileName)) == next &&
                    driver::text_of(GetDlgItem(candidate, dialogs::BetweenDemos::Following)).rfind(place, 0) == 0)
                    shown = candidate;
            return shown != nullptr;
        },
        driver::milliseconds(60000));
    return shown;
}

// What the program's windows between demos show now, for a failure's message.
std::string betweens_shown() {
    std::string shown;
    for (HWND candidate : driver::windows_of_class("ReelrunForm"))
        shown += driver::text_of(GetDlgItem(candidate, dialogs::BetweenDemos::FileName)) + " / " +
                 driver::text_of(GetDlgItem(candidate, dialogs::BetweenDemos::Following)) + "; ";
    return shown;
}

// The File column of a play list's entries.
std::vector<std::string> entries_of(HWND window) {
    std::vector<std::string> names;
    for (const std::string& row : driver::list_view_rows(GetDlgItem(window, DemosWindow::PlayListView))) {
        const std::size_t start = row.find('\t') + 1;
        names.push_back(row.substr(start, row.find('\t', start) - start));
    }
    return names;
}

// A play list made of three demos, reordered by a drag and Ctrl+Down, looped and kept for the
// next start; played, Next and Previous move in it between demos and after the last the first
// comes again; its playing start killed between two demos, the next Play offers to go on from
// the first demo not watched.
TEST_F(Library, APlayListIsDraggedLoopedKeptAndGoesOnAfterAKill) {
    const std::vector<std::string> three = {"dm3 final.dem", "e1m1 run.dem", "start.dem"};
    // Where a list got to is kept by its name for the user, whose cache the tests share.
    const std::string name = "Evening " + std::to_string(GetTickCount());
    {
        Program program(exe(), "--library");
        HWND window = open_and_read(program);
        ASSERT_NE(window, nullptr);
        HWND list = GetDlgItem(window, DemosWindow::DemoListView);
        driver::click_list_view_header(list, library::FileColumn);
        ASSERT_TRUE(driver::wait_until([&] { return files(window).size() == 5 && files(window)[3] == "start.dem"; }));
        driver::select_list_view_rows(list, {0, 1, 3});
        driver::set_text(GetDlgItem(window, DemosWindow::PlayListName), name);
        Program::press(window, DemosWindow::AddToListButton);
        ASSERT_TRUE(driver::wait_until([&] { return entries_of(window) == three; })) << entries_of(window).size();
        // start.dem dragged to the top; then Ctrl+Down moves it one down.
        HWND entries = GetDlgItem(window, DemosWindow::PlayListView);
        SetForegroundWindow(window);
        ASSERT_TRUE(driver::wait_until([&] { return GetForegroundWindow() == window; }));
        driver::select_list_view_rows(entries, {2});
        POINT from = driver::list_view_row_middle(entries, 2), to = driver::list_view_row_middle(entries, 0);
        to.y -= 4;  // the upper half of the first row: before it
        driver::drag(from, to);
        ASSERT_TRUE(driver::wait_until([&] {
            return entries_of(window) == std::vector<std::string>{"start.dem", "dm3 final.dem", "e1m1 run.dem"};
        })) << entries_of(window)[0];
        ASSERT_TRUE(driver::wait_until([&] { return driver::focused_control(window) == entries; }));
        driver::send_keys({VK_DOWN}, true);
        ASSERT_TRUE(driver::wait_until([&] {
            return entries_of(window) == std::vector<std::string>{"dm3 final.dem", "start.dem", "e1m1 run.dem"};
        })) << entries_of(window)[0];
        SendMessageW(GetDlgItem(window, DemosWindow::LoopCheck), BM_CLICK, 0, 0);
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.wait_for_exit(), 0);
    }
    Program program(exe(), "--library");
    HWND window = open_and_read(program);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(driver::text_of(GetDlgItem(window, DemosWindow::PlayListName)), name);
    ASSERT_EQ(entries_of(window), (std::vector<std::string>{"dm3 final.dem", "start.dem", "e1m1 run.dem"}));
    EXPECT_EQ(SendMessageW(GetDlgItem(window, DemosWindow::LoopCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
    Program::press(window, DemosWindow::PlayListButton);
    // dm3 plays; Next passes start.dem over, Previous comes back to it.
    HWND between = wait_for_between("start.dem", "2 of 3");
    ASSERT_NE(between, nullptr) << game_log();
    PostMessageW(GetDlgItem(between, dialogs::BetweenDemos::NextButton), BM_CLICK, 0, 0);
    ASSERT_NE(between = wait_for_between("e1m1 run.dem", "3 of 3"), nullptr) << betweens_shown() << game_log();
    PostMessageW(GetDlgItem(between, dialogs::BetweenDemos::PreviousButton), BM_CLICK, 0, 0);
    ASSERT_NE(between = wait_for_between("start.dem", "2 of 3"), nullptr) << betweens_shown() << game_log();
    PostMessageW(GetDlgItem(between, dialogs::BetweenDemos::PlayButton), BM_CLICK, 0, 0);
    ASSERT_NE(between = wait_for_between("e1m1 run.dem", "3 of 3"), nullptr) << betweens_shown() << game_log();
    PostMessageW(GetDlgItem(between, dialogs::BetweenDemos::PlayButton), BM_CLICK, 0, 0);
    // Round again: the first; the start that plays the list is killed there.
    ASSERT_NE(between = wait_for_between("dm3 final.dem", "1 of 3"), nullptr) << game_log();
    DWORD playing = 0;
    GetWindowThreadProcessId(between, &playing);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, playing);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
    const std::string log = game_log();
    EXPECT_LT(log.find(staged(dm3_)), log.find(staged(start_))) << log;
    EXPECT_LT(log.find(staged(start_)), log.find(staged(e1m1_))) << log;
    // Of the three only start.dem ran its length; e1m1 run.dem played last.
    driver::select_list_view_rows(GetDlgItem(window, DemosWindow::PlayListView), {});
    Program::press(window, DemosWindow::PlayListButton);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box),
              "Go on with the play list " + name + " from demo 3 of 3, e1m1 run.dem, the first you have not "
              "watched? Choose No to play it from the start.");
    Program::press(box, IDYES);
    ASSERT_NE(between = wait_for_between("dm3 final.dem", "1 of 3"), nullptr) << game_log();
    PostMessageW(GetDlgItem(between, dialogs::BetweenDemos::StopButton), BM_CLICK, 0, 0);
    EXPECT_TRUE(driver::wait_until([] { return driver::processes_named("reelrun.exe") == 1; },
                                   driver::milliseconds(30000)));
    const std::string resumed = game_log().substr(log.size());
    EXPECT_EQ(resumed.find(staged(e1m1_)), resumed.find("file: id1/tempdemo.dem")) << resumed;
    EXPECT_EQ(listing(game_), before_);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// The portable zip's shortcut names the program beside it: opened from wherever the zip was
// unpacked, it opens that copy's Reelrun Demos.
TEST_F(Library, ThePortableShortcutOpensTheWindowOfTheProgramBesideIt) {
    const fs::path link = app_.path() / "Reelrun Demos.lnk";
    fs::copy_file(DEMOS_SHORTCUT, link);
    const std::wstring file = fs::path(link).make_preferred().wstring();
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    open.lpFile = file.c_str();
    open.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&open));
    HWND window = nullptr;
    ASSERT_TRUE(driver::wait_until([&] {
        for (HWND candidate : driver::windows_of_class("ReelrunForm")) {
            if (driver::text_of(candidate) != "Reelrun Demos") continue;
            DWORD id = 0;
            GetWindowThreadProcessId(candidate, &id);
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
            wchar_t path[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (process != nullptr && QueryFullProcessImageNameW(process, 0, path, &size) &&
                fs::equivalent(fs::path(path), fs::path(exe())))
                window = candidate;
            if (process != nullptr) CloseHandle(process);
        }
        return window != nullptr;
    }));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(driver::wait_until([&] { return !IsWindow(window); }));
}

}  // namespace
}  // namespace e2e
