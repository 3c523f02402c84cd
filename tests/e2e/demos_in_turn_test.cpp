// Demos dropped together on the real reelrun.exe: each plays in turn with its game, in the order
// given, the folders as before after each; one that cannot play gets its message box and, once
// that is closed, the next one plays.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <sddl.h>

#include "app/queue_name.h"
#include "dialogs/between_demos.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using driver::Program;
using namespace std::string_literals;

class DemosInTurn : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        quake_ = install("Quake1", "quake", "quake.exe", {"id1"});
        write_file(quake_ / "id1" / "pak0.pak", "PACK game");
        quake2_ = install("Quake2", "quake2", "quake2.exe", {"baseq2"});
    }
    // The staged demos in the order the games found them.
    std::vector<std::string> staged() const {
        std::vector<std::string> found;
        std::istringstream lines(game_log());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("file: ", 0) == 0 && line.find("/tempdemo.") != std::string::npos)
                found.push_back(line.substr(6));
        return found;
    }
    static std::string staged_as(const std::string& name, const std::string& bytes) {
        return name + " " + std::to_string(bytes.size()) + " " +
               std::to_string(testing_support::checksum(bytes));
    }

    fs::path quake_, quake2_;
    const std::string quake_demo_ = "xx progs/player.mdl";
    const std::string quake2_demo_ = "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01\0world/"s;
};

TEST_F(DemosInTurn, EachPlaysInTheOrderGivenAndOneThatCannotSaysSo) {
    const auto quake_before = listing(quake_), quake2_before = listing(quake2_);
    Program program(exe(), "\"" + demo("first run.dem", quake_demo_) + "\" \"" +
                               demo("noise.dem", "nothing a game wrote") + "\" " +
                               demo("second.dm2", quake2_demo_));
    // The box belongs to the start that plays that demo, a process of its own.
    HWND box = nullptr;
    driver::wait_until([&] {
        EnumWindows(
            [](HWND window, LPARAM found) -> BOOL {
                char name[16] = {};
                GetClassNameA(window, name, sizeof name);
                if (!IsWindowVisible(window) || std::string(name) != "#32770") return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        return box != nullptr;
    });
    ASSERT_NE(box, nullptr) << game_log();
    EXPECT_EQ(Program::message_text(box),
              "Cannot detect demo type. This does not appear to be a valid demo file.");
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << game_log();
    EXPECT_EQ(listing(quake_), quake_before);
    EXPECT_EQ(listing(quake2_), quake2_before);
}

// Between two demos the window says which comes next and how many follow; Stop (Escape) ends the
// row there, Play now plays the next at once.
TEST_F(DemosInTurn, TheWindowBetweenTwoDemosStopsTheRowOrPlaysTheNextAtOnce) {
    const auto before = listing(quake_);
    for (const bool stop : {true, false}) {
        clear_game_log();
        Program program(exe(), demo("a.dem", quake_demo_) + " " + demo("b.dem", quake_demo_ + "1") +
                                   " " + demo("c.dem", quake_demo_ + "22"));
        HWND between = program.wait_for_window("ReelrunForm");
        ASSERT_NE(between, nullptr) << game_log();
        EXPECT_EQ(driver::text_of(GetDlgItem(between, dialogs::BetweenDemos::FileName)), "b.dem");
        EXPECT_EQ(driver::text_of(GetDlgItem(between, dialogs::BetweenDemos::Following)),
                  "2 of 3: 1 more after this one.");
        EXPECT_TRUE(driver::wait_until([&] {
            return driver::text_of(GetDlgItem(between, dialogs::BetweenDemos::Details)) == "Quake";
        }));
        if (stop) {
            SetForegroundWindow(between);
            driver::press_key(between, VK_ESCAPE);
        } else {
            Program::press(between, dialogs::BetweenDemos::PlayButton);
        }
        // Played on: the window before the last demo plays it by itself after its wait.
        EXPECT_EQ(program.wait_for_exit(), 0);
        std::vector<std::string> expected{staged_as("id1/tempdemo.dem", quake_demo_)};
        if (!stop) {
            expected.push_back(staged_as("id1/tempdemo.dem", quake_demo_ + "1"));
            expected.push_back(staged_as("id1/tempdemo.dem", quake_demo_ + "22"));
        }
        EXPECT_EQ(staged(), expected) << game_log();
        EXPECT_EQ(listing(quake_), before);
    }
}

// One queue per user: a start while a demo plays hands its demos to the start that plays and ends
// at once, with no window of its own; they play in the order they were handed over.
class OneQueue : public DemosInTurn {
protected:
    void SetUp() override {
        DemosInTurn::SetUp();
        games_play_until_told();
    }
    std::size_t games_started() const {
        const std::string log = game_log();
        std::size_t count = 0;
        for (std::size_t at = log.find("waiting\n"); at != std::string::npos; at = log.find("waiting\n", at + 1))
            ++count;
        return count;
    }
};

TEST_F(OneQueue, ASecondStartHandsItsDemoToTheOneThatPlaysAndEndsAtOnce) {
    const auto quake_before = listing(quake_), quake2_before = listing(quake2_);
    Program first(exe(), demo("a.dem", quake_demo_));
    ASSERT_TRUE(driver::wait_until([&] { return games_started() == 1; })) << game_log();
    Program second(exe(), demo("b.dm2", quake2_demo_));
    bool window_seen = true;
    EXPECT_EQ(second.wait_for_exit_watching(window_seen), 0);
    EXPECT_FALSE(window_seen);
    // Quake II waits its turn instead of playing beside Quake.
    EXPECT_EQ(games_started(), 1u) << game_log();
    end_game();
    HWND between = first.wait_for_window("ReelrunForm");
    ASSERT_NE(between, nullptr) << game_log();
    EXPECT_EQ(driver::text_of(GetDlgItem(between, dialogs::BetweenDemos::FileName)), "b.dm2");
    Program::press(between, dialogs::BetweenDemos::PlayButton);
    EXPECT_EQ(first.wait_for_exit(), 0);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << game_log();
    EXPECT_EQ(listing(quake_), quake_before);
    EXPECT_EQ(listing(quake2_), quake2_before);
}

// As Explorer starts one program per selected file, within milliseconds: one of them plays, the
// others hand their demos over, and each demo plays once.
TEST_F(OneQueue, EightStartsAtOncePlayEachDemoOnce) {
    const auto before = listing(quake_);
    std::vector<std::string> expected;
    std::vector<std::unique_ptr<Program>> starts;
    for (int i = 0; i < 8; ++i) {
        const std::string bytes = quake_demo_ + std::string(static_cast<std::size_t>(i), '!');
        expected.push_back(staged_as("id1/tempdemo.dem", bytes));
        starts.push_back(std::make_unique<Program>(exe(), demo("d" + std::to_string(i) + ".dem", bytes)));
    }
    // Seven end at once; the one that plays waits for its game.
    std::vector<int> statuses(8, -1);
    ASSERT_TRUE(driver::wait_until(
        [&] {
            for (int i = 0; i < 8; ++i)
                if (statuses[i] < 0) statuses[i] = starts[i]->wait_for_exit(std::chrono::milliseconds(0));
            return std::count(statuses.begin(), statuses.end(), 0) == 7;
        },
        std::chrono::seconds(60)));
    // None played beside the other: they ended while the game of the one that plays waits.
    EXPECT_TRUE(driver::wait_until([&] { return games_started() == 1; })) << game_log();
    end_game();
    for (int i = 0; i < 8; ++i) {
        if (statuses[i] < 0) {
            EXPECT_EQ(starts[i]->wait_for_exit(std::chrono::seconds(120)), 0);
        }
    }
    std::vector<std::string> played = staged();
    std::sort(played.begin(), played.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(played, expected) << game_log();
    EXPECT_EQ(listing(quake_), before);
}

// The pipe of the queue of the copy whose settings are in `settings_dir`: its name holds the
// account's SID and the queue's name.
std::wstring queue_pipe(const std::string& settings_dir) {
    HANDLE token = nullptr;
    std::vector<BYTE> user(256);
    DWORD size = 0;
    LPWSTR sid = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    const bool read = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size) &&
                      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
    CloseHandle(token);
    if (!read) return L"";
    const std::string name = app::QueueName(settings_dir);
    std::wstring pipe = L"\\\\.\\pipe\\Reelrun-queue-" + std::wstring(sid) + L"-" +
                        std::wstring(name.begin(), name.end());
    LocalFree(sid);
    return pipe;
}

// A start that connects and then trickles (suspended half-way, or another program of the user's)
// holds up no other start: the next hands its demo over and ends at once, and the one that plays
// ends when its game has.
TEST_F(OneQueue, AStalledHandOverHoldsUpNoOne) {
    Program first(exe(), demo("a.dem", quake_demo_));
    ASSERT_TRUE(driver::wait_until([&] { return games_started() == 1; })) << game_log();
    const HANDLE stalled = CreateFileW(queue_pipe(app_.str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                                       0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(stalled, INVALID_HANDLE_VALUE);
    // A length of its entries, then a byte now and then, until the holder lets it go.
    std::atomic<bool> stop = false;
    std::thread trickling([&] {
        const char length[4] = {0, 0, 1, 0};
        DWORD put = 0;
        for (const char byte : length)
            if (stop || !WriteFile(stalled, &byte, 1, &put, nullptr)) return;
        while (!stop && WriteFile(stalled, "x", 1, &put, nullptr))
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    Program second(exe(), demo("b.dm2", quake2_demo_));
    EXPECT_EQ(second.wait_for_exit(std::chrono::seconds(10)), 0) << "held up by the stalled start";
    end_game();
    HWND between = first.wait_for_window("ReelrunForm");
    ASSERT_NE(between, nullptr) << game_log();
    Program::press(between, dialogs::BetweenDemos::PlayButton);
    EXPECT_EQ(first.wait_for_exit(), 0);
    stop = true;
    trickling.join();
    CloseHandle(stalled);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << game_log();
}

}  // namespace
}  // namespace e2e
