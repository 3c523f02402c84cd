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
    // The list's items once no demo's details are being read.
    static std::vector<std::string> read_items(HWND list) {
        std::vector<std::string> items;
        driver::wait_until([&] {
            items = list_items(list);
            return std::none_of(items.begin(), items.end(), [](const std::string& item) {
                return item.ends_with(dialogs::kReadingDetails);
            });
        });
        return items;
    }
    // As a click on an item does in a list of several choices.
    static void select_only(HWND list, int index) {
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        SendMessageW(list, LB_SETSEL, TRUE, index);
        SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    }
    // The chooser replaces a line when its details come in, so a line can change between asking
    // its length and reading it: such a read is made again.
    static std::vector<std::string> list_items(HWND list) {
        std::vector<std::string> items;
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item;
            for (int attempt = 0; attempt < 100; ++attempt) {
                const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
                if (length == LB_ERR) continue;
                // Room to spare: a line that grows meanwhile is not written past the buffer.
                item.assign(std::max<std::size_t>(static_cast<std::size_t>(length) + 1, 4096), L'\0');
                const LRESULT read =
                    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
                // A line replaced during the read comes back cut short, padded with nulls.
                if (read != LB_ERR && read < static_cast<LRESULT>(item.size()) &&
                    item.find(L'\0') == static_cast<std::size_t>(read) &&
                    read == SendMessageW(list, LB_GETTEXTLEN, i, 0)) {
                    item.resize(static_cast<std::size_t>(read));
                    break;
                }
            }
            items.push_back(driver::utf8(item));
        }
        return items;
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
              "Ранний пак.zip holds 3 demos. Choose the one to play:");
    HWND list = GetDlgItem(chooser, 102);
    EXPECT_EQ(read_items(list),
              (std::vector<std::string>{
                  "e1m1.dem  \u2014  Quake, e1m1 (the Slipgate Complex), Ranger, 1:05",
                  "dm3.dem  \u2014  Quake, dm3 (the Abandoned Base), Wizard and Ranger, 19:59",
                  "start.dem  \u2014  Quake, start (Introduction), Shambler, 0:00"}));
    // The first demo is selected, alone.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(SendMessageW(list, LB_GETSEL, 0, 0), 0);
    select_only(list, 1);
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
    const std::string first = "e1m1.dem  \u2014  Quake, e1m1 (the Slipgate Complex), Ranger, 1:05";
    EXPECT_TRUE(driver::wait_until([&] { return list_items(list).at(0) == first; }))
        << list_items(list).at(0);
    EXPECT_EQ(list_items(list).at(1), "endless.dem  \u2014  reading\u2026");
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
    Program program(exe(), demo("pack.zip", zip({{"e1m1.dem", e1m1_}, {"dm3.dem", dm3_},
                                                 {"start.dem", start_}})));
    HWND chooser = driver::wait_for_titled(program, "Choose a demo");
    ASSERT_NE(chooser, nullptr);
    HWND list = GetDlgItem(chooser, 102);
    read_items(list);
    SetForegroundWindow(chooser);
    ASSERT_TRUE(driver::wait_until([&] { return GetForegroundWindow() == chooser; }));
    INPUT keys[4] = {};
    for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[3].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = keys[2].ki.wVk = 'A';
    keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
    ASSERT_TRUE(driver::wait_until([&] { return SendMessageW(list, LB_GETSELCOUNT, 0, 0) == 3; }));
    driver::press_key(chooser, VK_RETURN);
    for (const char* next : {"dm3.dem", "start.dem"}) {
        HWND between = nullptr;
        ASSERT_TRUE(driver::wait_until([&] {
            between = program.wait_for_window("ReelrunForm");
            return between != nullptr &&
                   driver::text_of(GetDlgItem(between, dialogs::BetweenDemos::FileName)) == next;
        })) << game_log();
        Program::press(between, dialogs::BetweenDemos::PlayButton);
    }
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string log = game_log();
    EXPECT_LT(log.find(staged(e1m1_)), log.find(staged(dm3_))) << log;
    EXPECT_LT(log.find(staged(dm3_)), log.find(staged(start_))) << log;
    EXPECT_NE(log.find(staged(start_)), std::string::npos) << log;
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
              "coop-run.dz holds 2 demos. Choose the one to play:");
    HWND list = GetDlgItem(chooser, 102);
    EXPECT_EQ(read_items(list),
              (std::vector<std::string>{
                  "e1m1_p1.dem  \u2014  Quake, e1m1 (Reelrun test), Ranger, 0:02",
                  "e1m1_p2.dem  \u2014  Quake, reelrun (Reelrun test), Ranger, 0:02"}));
    select_only(list, 1);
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
