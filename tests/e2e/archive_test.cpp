// Demos in zip and DZip archives with the real reelrun.exe: one demo plays at once, the chooser
// lists several with what each shows, and Escape or a damaged archive leave the game's folder as
// it was.
#include <algorithm>

#include "dialogs/between_demos.h"
#include "dialogs/demo_chooser.h"
#include "e2e_fixture.h"
#include "quake_demo.h"
#include "zip_builder.h"

namespace e2e {
namespace {

using driver::Program;
using testing_support::ZipEntry;
using testing_support::zip;

class Archives : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        game_ = install("Quake1", "game", "quake.exe", {"id1"});
        write_file(game_ / "id1" / "pak0.pak", "PACK game data");
        before_ = listing(game_);
    }
    // The staged demo's size and checksum, as the fake game reports them.
    static std::string staged(const std::string& bytes) {
        return "file: id1/tempdemo.dem " + std::to_string(bytes.size()) + " " +
               std::to_string(testing_support::checksum(bytes)) + "\n";
    }
    // The list's rows once no demo's details are being read.
    static std::vector<std::string> read_items(HWND list) {
        std::vector<std::string> items;
        driver::wait_until([&] {
            items = driver::list_view_rows(list);
            return std::none_of(items.begin(), items.end(), [](const std::string& item) {
                return item.find(dialogs::kReadingDetails) != std::string::npos;
            });
        });
        return items;
    }
    // The chooser's list once every demo's details are in; nullptr when no chooser came.
    static HWND read_chooser_list(const Program& program) {
        HWND chooser = driver::wait_for_titled(program, "Choose a demo");
        if (chooser == nullptr) return nullptr;
        HWND list = GetDlgItem(chooser, 102);
        read_items(list);
        return list;
    }
    // Presses Play now in the window between two demos before each of `next`; false when the
    // window did not come for one of them.
    static bool play_now_before(const Program& program, std::initializer_list<const char*> next) {
        for (const char* name : next) {
            HWND between = nullptr;
            if (!driver::wait_until([&] {
                    between = program.wait_for_window("ReelrunForm");
                    return between != nullptr &&
                           driver::text_of(GetDlgItem(between, dialogs::BetweenDemos::FileName)) == name;
                }))
                return false;
            Program::press(between, dialogs::BetweenDemos::PlayButton);
        }
        return true;
    }
    std::string three_demos() const {
        return zip({{"e1m1.dem", e1m1_}, {"dm3.dem", dm3_}, {"start.dem", start_}});
    }

    fs::path game_;
    std::map<std::string, std::string> before_;
    const std::string e1m1_ = quake_demo("e1m1", "the Slipgate Complex", {"Ranger"}, 651);
    const std::string dm3_ = quake_demo("dm3", "the Abandoned Base", {"Wizard", "Ranger"}, 12000);
    const std::string start_ = quake_demo("start", "Introduction", {"Shambler"}, 5);
};

TEST_F(Archives, OneDemoPlaysAtOnce) {
    Program program(exe(), demo("run.zip", zip({{"readme.txt", "gg"}, {"speedrun/e1m1.dem", e1m1_}})));
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_TRUE(program.windows("ReelrunForm").empty());
    EXPECT_NE(game_log().find(staged(e1m1_)), std::string::npos) << game_log();
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, TheChooserListsEachDemoWithItsDetailsAndPlaysTheChosenOne) {
    Program program(exe(), demo("Ранний пак.zip", zip({{"e1m1.dem", e1m1_}, {"info.txt", "x"},
                                                        {"dm3.dem", dm3_, false}, {"start.dem", start_}})));
    HWND chooser = driver::wait_for_titled(program, "Choose a demo");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(driver::text_of(GetDlgItem(chooser, 101)),
              "Ранний пак.zip holds 3 demos. Choose one or more to play:");
    HWND list = GetDlgItem(chooser, 102);
    EXPECT_EQ(read_items(list),
              (std::vector<std::string>{
                  "e1m1.dem\tQuake\te1m1 (the Slipgate Complex)\tRanger\t1:05",
                  "dm3.dem\tQuake\tdm3 (the Abandoned Base)\tWizard and Ranger\t19:59",
                  "start.dem\tQuake\tstart (Introduction)\tShambler\t0:00"}));
    // The first demo is selected, alone.
    EXPECT_EQ(driver::list_view_selection(list), std::vector<int>{0});
    driver::select_list_view_rows(list, {1});
    SetForegroundWindow(chooser);
    SetFocus(list);
    driver::press_key(chooser, VK_RETURN);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_NE(game_log().find(staged(dm3_)), std::string::npos) << game_log();
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, EscapeInTheChooserLeavesTheGameAsItWas) {
    Program program(exe(), demo("pack.zip", zip({{"a.dem", e1m1_}, {"b.dem", dm3_}})));
    HWND chooser = driver::wait_for_titled(program, "Choose a demo");
    ASSERT_NE(chooser, nullptr);
    driver::press_key(chooser, VK_ESCAPE);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(game_log(), "");
    EXPECT_EQ(listing(game_), before_);
}

// A pack whose second demo would take minutes to read (64 GiB of empty frames, 64 MiB packed): the
// chooser shows at once, the first demo's details come in while the second is read, and Escape
// ends the program without waiting for that reading.
TEST_F(Archives, TheChooserShowsWhileTheDemosAreReadAndEscapeStopsTheReading) {
    Program program(exe(), demo("pack.zip", zip({{"e1m1.dem", e1m1_},
                                                 testing_support::zeros_after("endless.dem", "-1\n",
                                                                              64 * 1024)})));
    HWND chooser = driver::wait_for_titled(program, "Choose a demo");
    ASSERT_NE(chooser, nullptr);
    HWND list = GetDlgItem(chooser, 102);
    const std::string first = "e1m1.dem\tQuake\te1m1 (the Slipgate Complex)\tRanger\t1:05";
    EXPECT_TRUE(driver::wait_until([&] { return driver::list_view_rows(list).at(0) == first; }))
        << driver::list_view_rows(list).at(0);
    EXPECT_EQ(driver::list_view_rows(list).at(1), "endless.dem\treading\u2026\t\t\t");
    driver::press_key(chooser, VK_ESCAPE);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(game_log(), "");
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, ADamagedArchiveGetsItsMessageAndLeavesTheGameAsItWas) {
    std::string archive = zip({{"a.dem", e1m1_, false}});
    archive[archive.size() / 2] ^= 0x10;  // inside the demo: its checksum no longer matches
    const std::string path = demo("broken.zip", archive);
    Program program(exe(), path);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box),
              "Reelrun cannot read the demo " + path +
                  ": the demo in the archive is damaged: its checksum does not match. Download it "
                  "again, or unpack it with a program that reports what is wrong.");
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, AnArchiveWithoutADemoSaysSo) {
    Program program(exe(), demo("shots.zip", zip({{"shot.tga", "picture"}})));
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box), "This archive holds no demo Reelrun knows.");
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
    EXPECT_EQ(game_log(), "");
}

// Ctrl+A selects every demo of the pack, and Enter plays them in turn, in the pack's order, with
// the window between two demos before each next one.
TEST_F(Archives, EveryDemoChosenWithCtrlAPlaysInTurn) {
    Program program(exe(), demo("pack.zip", three_demos()));
    HWND list = read_chooser_list(program);
    ASSERT_NE(list, nullptr);
    HWND chooser = GetParent(list);
    SetForegroundWindow(chooser);
    ASSERT_TRUE(driver::wait_until([&] { return GetForegroundWindow() == chooser; }));
    driver::send_keys({'A'}, true);
    ASSERT_TRUE(driver::wait_until([&] { return driver::list_view_selection(list).size() == 3; }));
    driver::press_key(chooser, VK_RETURN);
    ASSERT_TRUE(play_now_before(program, {"dm3.dem", "start.dem"})) << game_log();
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string log = game_log();
    EXPECT_LT(log.find(staged(e1m1_)), log.find(staged(dm3_))) << log;
    EXPECT_LT(log.find(staged(dm3_)), log.find(staged(start_))) << log;
    EXPECT_NE(log.find(staged(start_)), std::string::npos) << log;
    EXPECT_EQ(listing(game_), before_);
}

// A click on the Length header orders the list by length, a second click the other way round;
// the demos then selected play in the order shown.
TEST_F(Archives, AClickOnAColumnsHeaderOrdersTheListAndTheChosenPlayInThatOrder) {
    Program program(exe(), demo("pack.zip", three_demos()));
    HWND list = read_chooser_list(program);
    ASSERT_NE(list, nullptr);
    HWND chooser = GetParent(list);
    auto first_cells = [&] {
        std::vector<std::string> names;
        for (const std::string& row : driver::list_view_rows(list)) names.push_back(row.substr(0, row.find('\t')));
        return names;
    };
    driver::click_list_view_header(list, dialogs::LengthColumn);
    EXPECT_TRUE(driver::wait_until([&] {
        return first_cells() == std::vector<std::string>{"start.dem", "e1m1.dem", "dm3.dem"};
    })) << testing::PrintToString(first_cells());
    driver::click_list_view_header(list, dialogs::LengthColumn);
    EXPECT_TRUE(driver::wait_until([&] {
        return first_cells() == std::vector<std::string>{"dm3.dem", "e1m1.dem", "start.dem"};
    })) << testing::PrintToString(first_cells());
    driver::select_list_view_rows(list, {0, 2});
    SetForegroundWindow(chooser);
    driver::press_key(chooser, VK_RETURN);
    ASSERT_TRUE(play_now_before(program, {"start.dem"})) << game_log();
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string log = game_log();
    EXPECT_LT(log.find(staged(dm3_)), log.find(staged(start_))) << log;
    EXPECT_NE(log.find(staged(start_)), std::string::npos) << log;
    EXPECT_EQ(log.find(staged(e1m1_)), std::string::npos) << log;
    EXPECT_EQ(listing(game_), before_);
}

// A co-op run as DZip packed it (tests/fixtures/dzip): both players' views are offered, the text
// beside them is not, and the chosen view is rebuilt and staged byte for byte.
TEST_F(Archives, ACoopRunsDzipArchiveOffersEachViewAndPlaysTheChosenOne) {
    const std::string coop = read_file(fs::path(DZIP_FIXTURES_DIR) / "coop-run.dz");
    Program program(exe(), demo("coop-run.dz", coop));
    HWND chooser = driver::wait_for_titled(program, "Choose a demo");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(driver::text_of(GetDlgItem(chooser, 101)),
              "coop-run.dz holds 2 demos. Choose one or more to play:");
    HWND list = GetDlgItem(chooser, 102);
    EXPECT_EQ(read_items(list),
              (std::vector<std::string>{
                  "e1m1_p1.dem\tQuake\te1m1 (Reelrun test)\tRanger\t0:02",
                  "e1m1_p2.dem\tQuake\treelrun (Reelrun test)\tRanger\t0:02"}));
    driver::select_list_view_rows(list, {1});
    SetForegroundWindow(chooser);
    SetFocus(list);
    driver::press_key(chooser, VK_RETURN);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_NE(game_log().find(staged(read_file(fs::path(ENGINE_DATA_DIR) / "quake.dem"))),
              std::string::npos)
        << game_log();
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, ADzipArchiveWithOneDemoPlaysAtOnce) {
    Program program(exe(),
                    demo("e1m1-run.dz", read_file(fs::path(DZIP_FIXTURES_DIR) / "e1m1-run.dz")));
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_TRUE(program.windows("ReelrunForm").empty());
    EXPECT_NE(game_log().find(staged(read_file(fs::path(ENGINE_DATA_DIR) / "quake-recording.dem"))),
              std::string::npos)
        << game_log();
    EXPECT_EQ(listing(game_), before_);
}

}  // namespace
}  // namespace e2e
