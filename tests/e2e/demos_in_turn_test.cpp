// Demos dropped together on the real reelrun.exe: each plays in turn with its game, in the order
// given, the folders as before after each; one that cannot play gets its message box and, once
// that is closed, the next one plays.
#include <string>
#include <vector>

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
                  "1 more after this one.");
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

}  // namespace
}  // namespace e2e
