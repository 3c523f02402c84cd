// Every launcher end to end on real folders with the fake game: what the game was given, what it
// found staged, and that the game's folders end as they began.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/reelrun.h"
#include "demos/demo_reader.h"
#include "gzip.h"
#include "launch_fixture.h"
#include "launchers/launch_protocol.h"

namespace {

using namespace testing_support;
using namespace std::string_literals;

std::string q2_demo(const std::string& game_dir_field, const std::string& rest) {
    return "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01"s + game_dir_field + rest;
}

struct LauncherCase {
    const char* name;
    std::string key;  // settings key of the game that plays
    std::string exe;
    std::vector<std::string> data_folders;
    std::string demo_name;
    std::string demo_bytes;
    std::string argv;                 // what the game receives, split into words
    std::vector<std::string> staged;  // what the game finds: folder/name
    std::string template_name;
};

// 40 bytes that end as a recording client ends a QuakeWorld demo.
const std::string kQwTail = std::string(16, 'q') + testing_support::quakeworld_final_frame();

// A multi-view demo: a frame to all (time 0, type 6) holding the server data of protocol 28, then
// some frames, and the final frame a server writes.
const std::string kMultiviewDemo = "\0\x06\x09\0\0\0\x0b\x1c\0\0\0\x01\0\0\0"s +
                                   std::string(40, 'm') + testing_support::multiview_final_frame();

// A match recorded by a Q2PRO server in a mod's folder.
const std::string kQuake2MultiviewDemo = quake2_multiview_demo({"q2dm1"}, "opentdm");

const LauncherCase kLaunchers[] = {
    {"Quake", "Quake1", "quake.exe", {"id1"}, "a.dem", "xx progs/player.mdl",
     "argv: +exec dem_play.cfg -nojoy -noipx",
     {"id1/dem_play.cfg", "id1/pak1.pak", "id1/tempdemo.dem"}, "dem-cfg.txt"},
    {"HexenII", "Hexen2", "h2.exe", {"data1"}, "a.dem", "xx models/paladin.mdl",
     "argv: +exec dem_play.cfg -nojoy -noipx",
     {"data1/dem_play.cfg", "data1/hexen.bak", "data1/hexen.rc", "data1/tempdemo.dem"},
     "dem-cfg.txt"},
    {"HexenIIMissionPack", "Hexen2", "h2mp.exe", {"data1", "portals"}, "a.dem", "models/x",
     "argv: +exec dem_play.cfg -nojoy -noipx",
     {"data1/hexen.rc", "portals/dem_play.cfg", "portals/hexen.bak", "portals/hexen.rc",
      "portals/tempdemo.dem"},
     "dem-cfg.txt"},
    {"QuakeWorld22", "QW-2.2", "qwcl.exe", {"id1"}, "a.qwd",
     "progs/\\*version\\2.20\\" + kQwTail, "argv: +exec qwd_play.cfg -nojoy",
     {"id1/qwd_play.cfg", "id1/tempdemo.qwd"}, "qwd-cfg.txt"},
    {"HexenWorld", "HW", "hwcl.exe", {"data1"}, "a.qwd", "models/x",
     "argv: +exec qwd_play.cfg -nojoy", {"data1/qwd_play.cfg", "data1/tempdemo.qwd"},
     "qwd-cfg.txt"},
    {"Quake2", "Quake2", "quake2.exe", {"baseq2"}, "a.dm2", q2_demo("ctf\0"s, "world/x"),
     "argv: +set game ctf +exec dm2_play.cfg", {"baseq2/dm2_play.cfg", "baseq2/demos/tempdemo.dm2"},
     "dm2-cfg.txt"},
    {"Quake2BaseGame", "Quake2", "quake2.exe", {"baseq2"}, "a.dm2", q2_demo("\0"s, "world/x"),
     "argv: +exec dm2_play.cfg", {"baseq2/dm2_play.cfg", "baseq2/demos/tempdemo.dm2"},
     "dm2-cfg.txt"},
    {"Cinematic", "Quake2", "quake2.exe", {"baseq2"}, "intro.cin", "cinematic bytes",
     "argv: +exec cin_play.cfg", {"baseq2/cin_play.cfg", "baseq2/video/tempdemo.cin"}, "cin-cfg.txt"},
    {"Sin", "Sin", "sin.exe", {"base"}, "a.dm2", q2_demo("\0"s, "sprites/x"),
     "argv: +exec dm2_play.cfg", {"base/dm2_play.cfg", "base/demos/tempdemo.dm2"},
     "dm2-cfg.txt"},
    {"Multiview", "QW-2.2", "ezquake.exe", {"id1"}, "a.mvd", kMultiviewDemo,
     "argv: +exec mvd_play.cfg -nojoy", {"id1/mvd_play.cfg", "id1/tempdemo.mvd"}, "mvd-cfg.txt"},
    {"Quake2Multiview", "Quake2", "q2pro.exe", {"baseq2"}, "match.mvd2", kQuake2MultiviewDemo,
     "argv: +set game opentdm +set reelrun_levels 1 +exec mvd2_play.cfg",
     {"baseq2/mvd2_play.cfg", "baseq2/demos/tempdemo.mvd2"}, "mvd2-cfg.txt"},
};

void PrintTo(const LauncherCase& c, std::ostream* out) { *out << c.name; }

class Launchers : public LaunchFixture, public ::testing::WithParamInterface<LauncherCase> {
protected:
    // Installs the case's game with the files a real installation has.
    fs::path install_case() {
        const LauncherCase& c = GetParam();
        fs::path dir = install(c.key, "game", c.exe, c.data_folders);
        if (c.key == "Hexen2")
            for (const auto& folder : c.data_folders) write_file(dir / folder / "hexen.rc", "own rc");
        if (c.key == "Quake1") write_file(dir / "id1" / "pak0.pak", "PACK game data");
        return dir;
    }
};

TEST_P(Launchers, PlaysTheDemoAndLeavesTheGameAsItWas) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    fs::path demo_path = demo(c.demo_name, c.demo_bytes);
    auto before = listing(game);

    RunResult result = run(demo_path.string());

    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find(c.argv + "\n"), std::string::npos) << result.game_log;
    EXPECT_NE(result.game_log.find("exe: " + c.exe), std::string::npos) << result.game_log;
    EXPECT_NE(result.game_log.find("cwd: " + game.string() + "\n"), std::string::npos)
        << result.game_log;
    std::vector<std::string> found;
    std::istringstream lines(result.game_log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("file: ", 0) != 0) continue;
        std::string name = line.substr(6, line.find(' ', 6) - 6);
        if (name.find(c.exe) == std::string::npos && name != "id1/pak0.pak") found.push_back(name);
    }
    std::vector<std::string> staged = c.staged;
    std::sort(found.begin(), found.end());
    std::sort(staged.begin(), staged.end());
    EXPECT_EQ(found, staged);
    // The staged demo holds the demo's bytes (a QuakeWorld 2.2 demo's end patched with the block, a
    // multi-view demo's final frame with the one that quits).
    std::string expected = c.demo_bytes;
    if (c.key == "QW-2.2" && c.demo_name.ends_with(".qwd"))
        expected = expected.substr(0, expected.size() - 19) + read_file(program_ / "data" / "qwdloop.bin");
    if (c.demo_name.ends_with(".mvd"))
        expected = expected.substr(0, expected.size() - 16) + testing_support::multiview_quitting_end();
    const std::string staged_demo = *std::find_if(staged.begin(), staged.end(), [](const auto& name) {
        return name.find("/tempdemo.") != std::string::npos;
    });
    EXPECT_NE(result.game_log.find("file: " + staged_demo + " " + std::to_string(expected.size()) +
                                   " " + std::to_string(checksum(expected)) + "\n"),
              std::string::npos)
        << result.game_log;
    // The splash leaves the screen only once the game has exited.
    auto run_at = std::find(result.journal.begin(), result.journal.end(), "run " + c.exe);
    auto hide_at = std::find(result.journal.begin(), result.journal.end(), "hide");
    EXPECT_NE(run_at, result.journal.end());
    EXPECT_NE(hide_at, result.journal.end());
    EXPECT_LT(run_at, hide_at);
    EXPECT_EQ(listing(game), before);
    EXPECT_EQ(read_file(demo_path), c.demo_bytes);
}

// Files of the user's own under every name Reelrun stages (a config of their own, a demo they
// named tempdemo, a hexen.bak of theirs): each is set aside while the demo plays and is back
// afterwards, and the game plays what Reelrun staged.
class UsersOwnFiles : public Launchers {
protected:
    fs::path install_with_own_files() {
        fs::path game = install_case();
        for (const std::string& name : GetParam().staged)
            if (!fs::exists(game / name)) write_file(game / name, "the user's own " + name);
        return game;
    }
    // The line in which the game reports the staged demo: its size and checksum.
    std::string staged_demo_line(const std::string& game_log) const {
        const std::string name = "/tempdemo" + fs::path(GetParam().demo_name).extension().string() + " ";
        const std::size_t at = game_log.find(name);
        if (at == std::string::npos) return "(none)";
        return game_log.substr(at, game_log.find('\n', at) - at + 1);
    }
};

TEST_P(UsersOwnFiles, AreSetAsideWhileTheDemoPlaysAndComeBack) {
    const LauncherCase& c = GetParam();
    const fs::path demo_path = demo(c.demo_name, c.demo_bytes);
    fs::path game = install_case();
    const std::string staged_alone = staged_demo_line(run(demo_path.string()).game_log);

    install_with_own_files();
    auto before = listing(game);
    RunResult result = run(demo_path.string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_EQ(staged_demo_line(result.game_log), staged_alone) << result.game_log;
    EXPECT_EQ(listing(game), before);
}

#ifdef REELRUN_FAULT_INJECTION
TEST_P(UsersOwnFiles, AreBackWhicheverOperationFails) {
    const LauncherCase& c = GetParam();
    fs::path game = install_with_own_files();
    fs::path demo_path = demo(c.demo_name, c.demo_bytes);
    auto before = listing(game);
    platform::fail_nth_operation(0);
    ASSERT_EQ(run(demo_path.string()).status, 0);
    const int operations = platform::operations_seen();
    for (int n = 1; n <= operations; ++n) {
        platform::fail_nth_operation(n);
        const RunResult result = run(demo_path.string());
        const bool at_recovery = result.message().starts_with("Reelrun could not put right");
        const bool quiet = at_recovery || only_the_watched_mark_failed(result);
        EXPECT_EQ(result.status, quiet ? 0 : 1) << "operation " << n;
        EXPECT_EQ(listing(game), before) << "operation " << n;
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(AllGames, UsersOwnFiles, ::testing::ValuesIn(kLaunchers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Launchers, StagedConfigurationIsTheTemplate) {
    const LauncherCase& c = GetParam();
    install_case();
    RunResult result = run(demo(c.demo_name, c.demo_bytes).string());
    std::string config = "config from " + c.template_name + "\n";
    std::string expected = std::to_string(config.size()) + " " + std::to_string(checksum(config));
    EXPECT_NE(result.game_log.find("_play.cfg " + expected), std::string::npos) << result.game_log;
}

// A player who stays in the game when the demo ends gets each type's script for staying (a
// QuakeWorld demo's script is the same) and a QuakeWorld or multi-view demo byte for byte, without
// the frame that quits.
TEST_P(Launchers, StayingInTheGameStagesTheScriptForStayingAndTheDemoAsItIs) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    const auto before = listing(game);
    platform::ini_write("Reelrun", "WhenDemoEnds", "Stay", (program_ / "reelrun.ini").string());
    RunResult result = run(demo(c.demo_name, c.demo_bytes).string());
    EXPECT_EQ(result.status, 0) << result.message();
    std::string script_name = c.template_name;
    if (script_name != "qwd-cfg.txt") script_name.replace(script_name.find("-cfg"), 4, "-stay-cfg");
    const std::string config = "config from " + script_name + "\n";
    EXPECT_NE(result.game_log.find("_play.cfg " + std::to_string(config.size()) + " " +
                                   std::to_string(checksum(config)) + "\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("/tempdemo." + c.demo_name.substr(c.demo_name.rfind('.') + 1) +
                                   " " + std::to_string(c.demo_bytes.size()) + " " +
                                   std::to_string(checksum(c.demo_bytes)) + "\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), before);
}

TEST_P(Launchers, GameNotSetUpGetsTheMessageAndNothingIsStaged) {
    const LauncherCase& c = GetParam();
    const fs::path demo_path = demo(c.demo_name, c.demo_bytes);
    // Nowhere: neither beside the program, nor in the folder it was started in, nor beside the demo.
    fs::current_path(root_.path() / "demos");
    const auto before = listing(root_.path());
    RunResult result = run(demo_path.string());
    EXPECT_EQ(listing(root_.path()), before);
    EXPECT_EQ(result.status, 1);
    const std::string expected = c.name == std::string("Multiview") ? launchers::MultiviewNotSetUpMessage()
                           : c.name == std::string("Quake2Multiview")
                               ? launchers::Quake2MultiviewNotSetUpMessage()
                           : c.key == "QW-2.2" ? launchers::QuakeWorld22NotSetUpMessage()
                                               : launchers::NotSetUpMessage();
    EXPECT_EQ(result.message(), expected);
    EXPECT_TRUE(result.has("hide"));
    EXPECT_EQ(result.game_log, "");
}

// Set-up mistakes are named with their path and the way out, and nothing is staged.
TEST_P(Launchers, MissingExecutableIsNamedAndNothingIsStaged) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    fs::remove(game / c.exe);
    auto before = listing(game);
    RunResult result = run(demo(c.demo_name, c.demo_bytes).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message().find("Reelrun cannot find the game's program " +
                                    (game / c.exe).string() + ". Check the location of "),
              0u)
        << result.message();
    EXPECT_NE(result.message().find(" in Reelrun Options."), std::string::npos);
    EXPECT_EQ(listing(game), before);
    EXPECT_EQ(result.game_log, "");
}

TEST_P(Launchers, MissingDataFolderIsNamedAndNothingIsStaged) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    const std::string staged_demo = *std::find_if(c.staged.begin(), c.staged.end(), [](const auto& name) {
        return name.find("tempdemo") != std::string::npos;
    });
    // The data folder: the first part of the staged path.
    const std::string staging = fs::path(staged_demo).begin()->string();
    fs::remove_all(game / staging);
    auto before = listing(game);
    RunResult result = run(demo(c.demo_name, c.demo_bytes).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message().find("Reelrun cannot find the folder " + (game / staging).string() +
                                    " beside " + c.exe + ". Check the location of "),
              0u)
        << result.message();
    EXPECT_EQ(listing(game), before);
    EXPECT_EQ(result.game_log, "");
}

#ifdef REELRUN_FAULT_INJECTION
TEST_P(Launchers, EveryFailingOperationLeavesTheGameAsItWas) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    fs::path demo_path = demo(c.demo_name, c.demo_bytes);
    auto before = listing(game);
    platform::fail_nth_operation(0);
    ASSERT_EQ(run(demo_path.string()).status, 0);
    // Played to its end, the demo is kept among the watched ones.
    EXPECT_TRUE(fs::exists(watched_file()));
    const int operations = platform::operations_seen();
    ASSERT_GT(operations, 3);
    for (int n = 1; n <= operations; ++n) {
        platform::fail_nth_operation(n);
        RunResult result = run(demo_path.string());
        if (only_the_watched_mark_failed(result)) {
            EXPECT_EQ(listing(game), before) << "operation " << n;
            continue;
        }
        // A failure while start-up looks for runs to put right is reported, and the play goes on.
        const bool at_recovery = result.message().starts_with("Reelrun could not put right");
        EXPECT_EQ(result.status, at_recovery ? 0 : 1) << "operation " << n;
        EXPECT_NE(result.message().find(at_recovery ? std::string("\rInjected failure")
                                                    : std::string("Error # 9999 was generated by ") +
                                                          platform::program_file_name() +
                                                          "\rInjected failure"),
                  std::string::npos)
            << "operation " << n << ": " << result.message();
        EXPECT_EQ(listing(game), before) << "operation " << n;
        EXPECT_EQ(read_file(demo_path), c.demo_bytes);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(AllGames, Launchers, ::testing::ValuesIn(kLaunchers),
                         [](const auto& info) { return std::string(info.param.name); });

// A compressed demo is staged as the plain demo it holds, under the usual name, and the game
// finds exactly what it finds for the plain demo.
class CompressedDemos : public UsersOwnFiles {};

TEST_P(CompressedDemos, AreStagedAsThePlainDemo) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    const std::string plain = staged_demo_line(run(demo(c.demo_name, c.demo_bytes).string()).game_log);
    auto before = listing(game);
    const fs::path compressed = demo(c.demo_name + ".gz", gzip(c.demo_bytes));
    RunResult result = run(compressed.string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(plain, "(none)");
    EXPECT_EQ(staged_demo_line(result.game_log), plain) << result.game_log;
    EXPECT_EQ(listing(game), before);
}

// One cut short after its first bytes: detection reads what is there and finds the demo's type,
// and the copy then breaks off. Whatever was staged goes again before the message.
TEST_P(CompressedDemos, CutShortLeavesTheGameAsItWasAndSaysSo) {
    const LauncherCase& c = GetParam();
    fs::path game = install_case();
    std::string padded = c.demo_bytes;
    for (int i = 0; padded.size() < 300000; ++i) padded += std::to_string(i * 7919);
    const std::string whole = gzip(padded);
    const fs::path path = demo(c.demo_name + ".gz", whole.substr(0, whole.size() * 2 / 3));
    auto before = listing(game);
    RunResult result = run(path.string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), "Reelrun cannot read the demo " + path.string() +
                                    ": the file ends before its compressed data does. Download it "
                                    "again, or unpack it with a program that reports what is "
                                    "wrong.");
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(game), before);
}

// Every demo type but the cinematic, which is never kept compressed.
std::vector<LauncherCase> compressible_demos() {
    std::vector<LauncherCase> rows;
    for (const LauncherCase& row : kLaunchers)
        if (!row.demo_name.ends_with(".cin")) rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(AllDemoTypes, CompressedDemos, ::testing::ValuesIn(compressible_demos()),
                         [](const auto& info) { return std::string(info.param.name); });

class MultiviewDemos : public LaunchFixture {};

// Multi-view demos need a client of today: one set up only as QuakeWorld 2.1, or a 1997 client
// under QuakeWorld 2.2, gets a message saying so, and nothing is staged.
TEST_F(MultiviewDemos, NeedACurrentClient) {
    fs::path old21 = install("QW-2.1", "qw21", "qwcl.exe", {"id1"});
    auto before21 = listing(old21);
    RunResult result = run(demo("match.mvd", kMultiviewDemo).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::MultiviewNotSetUpMessage());

    fs::path old22 = install("QW-2.2", "qw22", "GLQWCL.EXE", {"id1"});
    auto before22 = listing(old22);
    result = run(demo("match.mvd", kMultiviewDemo).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::MultiviewNeedsCurrentClientMessage());
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(old21), before21);
    EXPECT_EQ(listing(old22), before22);
}

class CompressedDemoFiles : public LaunchFixture {};

// A compressed file that is empty, or holds no demo: each gets its message before anything is
// staged.
TEST_F(CompressedDemoFiles, EmptyOrWithoutADemoGetTheirMessages) {
    fs::path game = install("Quake1", "game", "quake.exe", {"id1"});
    auto before = listing(game);
    const fs::path empty = demo("empty.dem.gz", "");
    RunResult result = run(empty.string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message().find("Reelrun cannot read the demo " + empty.string() +
                                    ": the file is empty."),
              0u)
        << result.message();
    result = run(demo("notes.dem.gz", gzip("a text file, compressed")).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), app::kUndetectableMessage);
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(game), before);
}

// ---- What some launchers add

class QuakeSlots : public LaunchFixture {};

struct SlotCase {
    std::vector<std::string> present;
    std::string used;  // empty: none free
};

TEST_F(QuakeSlots, UsesTheLowestFreeSlot) {
    const SlotCase cases[] = {
        {{"pak0.pak", "pak1.pak"}, "pak2.pak"},
        {{"pak0.pak", "pak2.pak"}, "pak1.pak"},
        {{"pak0.pak", "PAK1.PAK"}, "pak2.pak"},
        {{"pak1.pak", "pak2.pak", "pak3.pak", "pak4.pak", "pak5.pak", "pak6.pak", "pak7.pak",
          "pak8.pak"},
         "pak9.pak"},
        {{"pak1.pak", "pak2.pak", "pak3.pak", "pak4.pak", "pak5.pak", "pak6.pak", "pak7.pak",
          "pak8.pak", "pak9.pak"},
         ""},
    };
    for (const SlotCase& c : cases) {
        fs::remove_all(root_.path() / "game");
        fs::path game = install("Quake1", "game", "quake.exe", {"id1"});
        for (const auto& name : c.present) write_file(game / "id1" / name, "PACK " + name);
        auto before = listing(game);
        RunResult result = run(demo("a.dem", "progs/").string());
        EXPECT_EQ(listing(game), before) << c.used;
        if (c.used.empty()) {
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.message().find("pak1.pak to pak9.pak are all taken"), std::string::npos);
            EXPECT_EQ(result.game_log, "");
        } else {
            EXPECT_EQ(result.status, 0);
            std::string pak = "PACK support pak";
            EXPECT_NE(result.game_log.find("file: id1/" + c.used + " " + std::to_string(pak.size()) +
                                           " " + std::to_string(checksum(pak))),
                      std::string::npos)
                << c.used << "\n" << result.game_log;
        }
    }
}

// A game that cannot start (it cannot open its display) ends at once with a failure: the player
// is told which game, how it ended and what it printed last; its folder is as it was, and the
// demo is not taken for watched.
TEST_F(LaunchFixture, AGameThatFailsAtOnceIsNamedWithWhatItPrintedLast) {
    fs::path game = install("Quake1", "game", "quake.exe", {"id1"});
    const auto before = listing(game);
    EnvironmentVariable fails("REELRUN_FAKE_GAME_FAILS", "Error: couldn't open display :99\nSDL_Init failed");
    RunResult result = run(demo("a.dem", "progs/").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(),
              "Quake (quake.exe) ended at once with exit status 3. The last lines it printed:\r"
              "fake game starting\rError: couldn't open display :99\rSDL_Init failed");
    EXPECT_EQ(listing(game), before);
    EXPECT_FALSE(fs::exists(watched_file()));
}

// A Quake demo whose clock runs from 0 to `seconds`.
std::string quake_demo_of(float seconds) {
    auto block = [](const std::string& message) {
        const auto size = static_cast<std::uint32_t>(message.size());
        std::string bytes(reinterpret_cast<const char*>(&size), 4);
        return bytes + std::string(12, '\0') + message;
    };
    auto time = [](float at) { return "\x07" + std::string(reinterpret_cast<const char*>(&at), 4); };
    return "-1\n" + block(time(0)) + block(time(seconds)) + block("progs/player.mdl");
}

// The fake game ends at once: a demo of ten minutes was closed long before its end, and is not
// taken for watched; one of two seconds may well have played.
TEST_F(LaunchFixture, ADemoClosedLongBeforeItsEndIsNotWatched) {
    install("Quake1", "game", "quake.exe", {"id1"});
    for (const auto& [seconds, watched] : {std::pair{600.0f, false}, std::pair{2.0f, true}}) {
        RunResult result = run(demo("match.dem", quake_demo_of(seconds)).string());
        EXPECT_EQ(result.status, 0) << result.message();
        EXPECT_EQ(fs::exists(watched_file()), watched) << seconds << " s";
    }
}

TEST(FailedAtOnce, SaysHowTheGameEndedAndWhatItPrinted) {
    platform::ProgramRun killed{true, "signal 11", 0.5, ""};
    EXPECT_EQ(launchers::FailedAtOnceMessage("Quake II", "quake2", killed),
              "Quake II (quake2) ended at once with signal 11, and printed nothing.");
    platform::ProgramRun said{true, "exit status 1", 1, "first\r\nsecond\n\n"};
    EXPECT_EQ(launchers::FailedAtOnceMessage("Quake", "quakespasm", said),
              "Quake (quakespasm) ended at once with exit status 1. The last lines it printed:\r"
              "first\rsecond");
}

// The game's data on a disk too small for the demo: the report names the file it was writing,
// and the data folder is as it was.
TEST_F(LaunchFixture, AFullDiskNamesTheFileBeingWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    install("Quake1", "engines", "quake", {});
    const fs::path data = root_.path() / "small";
    fs::create_directories(data);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs " + data.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    fs::create_directories(data / "id1");
    write_file(data / "id1" / "pak0.pak", "PACK game");
    platform::ini_write("Reelrun", "Quake1-Data", data.string(), (program_ / "reelrun.ini").string());
    const auto before = listing(data);
    RunResult result = run(demo("long.dem", "progs/" + std::string(256 * 1024, 'x')).string());
    const auto after = listing(data);
    std::system(("umount " + data.string()).c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.message().find((data / "id1" / "tempdemo.dem").string()), std::string::npos)
        << result.message();
    EXPECT_NE(result.message().find("No space left on device"), std::string::npos) << result.message();
    EXPECT_EQ(after, before);
}

// What the system refuses is reported with the path it was given, and nothing stays staged.
TEST_F(LaunchFixture, AnUnexpectedFailureNamesThePath) {
    fs::path game = install("Quake1", "game", "quake.exe", {"id1"});
    fs::create_directories(game / "id1" / "tempdemo.dem" / "a folder of that name");
    const auto before = listing(game);
    RunResult result = run(demo("a.dem", "progs/").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.message().starts_with("An unexpected error has occurred:")) << result.message();
    EXPECT_NE(result.message().find(" (" + (game / "id1" / "tempdemo.dem").string() + ")\r"),
              std::string::npos)
        << result.message();
    EXPECT_EQ(listing(game), before);
    EXPECT_TRUE(fs::is_directory(game / "id1" / "tempdemo.dem" / "a folder of that name"));
}

// The mission pack's programs read their data from "portals", whatever the letter case of their
// name; Hexen II's own from "data1".
struct HexenProgramCase {
    const char* exe;
    const char* data_folder;
};

void PrintTo(const HexenProgramCase& c, std::ostream* out) { *out << c.exe; }

class HexenIIPrograms : public LaunchFixture, public ::testing::WithParamInterface<HexenProgramCase> {};

TEST_P(HexenIIPrograms, StageIntoTheFolderTheProgramReads) {
    const HexenProgramCase& c = GetParam();
    fs::path game = install("Hexen2", "game", c.exe, {"data1", "portals"});
    write_file(game / "data1" / "hexen.rc", "own");
    const auto before = listing(game);
    RunResult result = run(demo("a.dem", "models/").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("file: " + std::string(c.data_folder) + "/tempdemo.dem"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), before);
}

INSTANTIATE_TEST_SUITE_P(HexenII, HexenIIPrograms,
                         ::testing::Values(HexenProgramCase{"h2.exe", "data1"},
                                           HexenProgramCase{"h2mp.exe", "portals"},
                                           HexenProgramCase{"H2MP.EXE", "portals"},
                                           HexenProgramCase{"glh2mp.exe", "portals"}),
                         [](const auto& info) {
                             std::string name = info.param.exe;
                             std::erase(name, '.');
                             return name;
                         });

// Quake's source ports quit at the demo's end with the staged script, by their own rules where
// they have some (the fake game plays Ironwail's under its name), and show no menu over it.
class QuakePrograms : public LaunchFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuakePrograms, QuitAtTheDemosEndWithNoMenuOverIt) {
    use_shipped_support_files({"dem-cfg.txt", "rr-file1.bak"});
    fs::path game = install("Quake1", "game", GetParam(), {"id1"});
    write_game_pak(game / "id1", "quake.rc");
    const auto before = listing(game);
    RunResult result = run(demo("a.dem", "progs/player.mdl").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("quake plays: id1/tempdemo.dem found\nquake at the end: quit\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(result.game_log.find("quake menu over the demo"), std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), before);
}

INSTANTIATE_TEST_SUITE_P(SourcePorts, QuakePrograms,
                         ::testing::Values("quakespasm.exe", "ironwail.exe"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '.');
                             return name;
                         });

// Hexen II reads loose files before its paks: Reelrun's hexen.rc plays whether or not the folder
// has one, and whatever was there under either name is back afterwards.
struct HexenRcCase {
    const char* name;
    bool own_rc;
    bool own_bak;
};

void PrintTo(const HexenRcCase& c, std::ostream* out) { *out << c.name; }

class HexenRc : public LaunchFixture, public ::testing::WithParamInterface<HexenRcCase> {};

TEST_P(HexenRc, ReelrunsRcPlaysAndTheFolderEndsAsItWas) {
    fs::path game = install("Hexen2", "game", "h2.exe", {"data1"});
    if (GetParam().own_rc) write_file(game / "data1" / "hexen.rc", "own");
    if (GetParam().own_bak) write_file(game / "data1" / "hexen.bak", "the user's own backup");
    auto before = listing(game);
    RunResult result = run(demo("a.dem", "models/").string());
    EXPECT_EQ(result.status, 0) << result.message();
    const std::string rc = "support hexen.rc";
    EXPECT_NE(result.game_log.find("file: data1/hexen.rc " + std::to_string(rc.size()) + " " +
                                   std::to_string(checksum(rc))),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, HexenRc,
                         ::testing::Values(HexenRcCase{"RcOnly", true, false},
                                           HexenRcCase{"NoLooseRc", false, false},
                                           HexenRcCase{"RcAndBak", true, true},
                                           HexenRcCase{"BakOnly", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class HexenII : public LaunchFixture {};

TEST_F(HexenII, ModChosenWithTheSwitchReachesTheGame) {
    fs::path game = install("Hexen2", "game", "h2.exe", {"data1"});
    write_file(game / "data1" / "hexen.rc", "own");
    RunResult result = run("-mod " + demo("a.dem", "models/").string());
    EXPECT_NE(result.game_log.find("argv: -game mymod +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << result.game_log;
}

// A Hexen II mod's own hexen.rc, loose or in its pak, would run before Reelrun's in data1: the
// script goes into the mod's folder too, a loose one of the mod's waiting aside, and the game
// quits at the demo's end.
class HexenIIMods : public LaunchFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(HexenIIMods, QuitAtTheDemosEndWhateverStartUpScriptTheModHas) {
    use_shipped_support_files({"dem-cfg.txt", "rr-file2.bak"});
    const fs::path game = install("Hexen2", "game", "h2.exe", {"data1", "mymod"});
    write_game_pak(game / "data1", "hexen.rc");
    const std::string mods_file = GetParam();
    if (mods_file == "pak0.pak") write_game_pak(game / "mymod", "hexen.rc");
    if (mods_file == "hexen.rc") write_file(game / "mymod" / "hexen.rc", kGameQuakeRc);
    const auto before = listing(game);
    RunResult result = run("-mod " + demo("a.dem", "models/paladin.mdl").string());
    EXPECT_EQ(result.status, 0) << result.message();
    const std::string script = read_file(program_ / "rr-file2.bak");
    EXPECT_NE(result.game_log.find("file: mymod/hexen.rc " + std::to_string(script.size()) + " " +
                                   std::to_string(checksum(script)) + "\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("quake plays: data1/tempdemo.dem found\nquake at the end: quit\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), before);
}

INSTANTIATE_TEST_SUITE_P(PlayInAMod, HexenIIMods,
                         ::testing::Values("nothing", "hexen.rc", "pak0.pak"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '.');
                             return name;
                         });

// The scripts as shipped, staged by the launchers and followed by the stand-in by each game's rules.
class ShippedQuake2Scripts : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        use_shipped_support_files({"dm2-cfg.txt", "cin-cfg.txt", "dem-cfg.txt", "mvd2-cfg.txt",
                                   "dm2-stay-cfg.txt", "cin-stay-cfg.txt", "dem-stay-cfg.txt",
                                   "mvd2-stay-cfg.txt", "rr-file1.bak", "rr-file2.bak"});
    }
};

// Each game plays the staged file and, as the player chose, quits at its end or stays.
TEST_F(ShippedQuake2Scripts, TheGameFindsTheStagedFileAndEndsAsChosen) {
    struct Case {
        const char* key;
        const char* exe;
        const char* folder;
        std::string demo_name, bytes, played;
        const char* rules;  // what the fake game's report calls the game's rules
        const char* staying;  // what the game does at the end when the player stays
    };
    const Case cases[] = {
        {"Quake2", "game.exe", "baseq2", "a.dm2", q2_demo("\0"s, "world/"),
         "baseq2/demos/tempdemo.dm2", "quake2", "killserver"},
        {"Quake2", "game.exe", "baseq2", "mod.dm2", q2_demo("ctf\0"s, "world/"),
         "baseq2/demos/tempdemo.dm2", "quake2", "killserver"},
        {"Quake2", "game.exe", "baseq2", "intro.cin", "cinematic", "baseq2/video/tempdemo.cin",
         "quake2", "killserver"},
        {"Sin", "game.exe", "base", "a.dm2", q2_demo("\0"s, "sprites/"), "base/demos/tempdemo.dm2",
         "quake2", "killserver"},
        {"Quake1", "game.exe", "id1", "a.dem", "progs/player.mdl", "id1/tempdemo.dem", "quake",
         "stays in the console"},
        {"Hexen2", "h2.exe", "data1", "a.dem", "models/paladin.mdl", "data1/tempdemo.dem", "quake",
         "stays in the console"},
        {"Hexen2", "h2mp.exe", "portals", "a.dem", "models/paladin.mdl", "portals/tempdemo.dem",
         "quake", "stays in the console"},
    };
    for (const char* choice : {"Quit", "Stay"}) {
        platform::ini_write("Reelrun", "WhenDemoEnds", choice, (program_ / "reelrun.ini").string());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(choice) + " " + c.exe + " " + c.played);
            const fs::path game = install(c.key, c.key, c.exe, {c.folder});
            if (c.key == std::string("Quake1")) write_game_pak(game / c.folder, "quake.rc");
            if (c.key == std::string("Hexen2")) write_game_pak(game / c.folder, "hexen.rc");
            RunResult result = run(demo(c.demo_name, c.bytes).string());
            EXPECT_EQ(result.status, 0) << result.message();
            const std::string rules = c.rules;
            EXPECT_NE(result.game_log.find(rules + " plays: " + c.played + " found\n"),
                      std::string::npos)
                << result.game_log;
            const std::string end = choice == std::string("Quit") ? "quit" : c.staying;
            EXPECT_NE(result.game_log.find(rules + " at the end: " + end + "\n"), std::string::npos)
                << result.game_log;
        }
    }
}

// Q2PRO plays the demos of the data script (Q2PRO's matches of one map and of two, one of a mod,
// compressed as servers keep them, and a client's demo) to their end and, as the player chose,
// quits or stays; the game's folder ends as it began.
TEST_F(ShippedQuake2Scripts, Q2proPlaysToTheEndAndEndsAsChosen) {
    struct Case {
        const char* file;
        const char* arguments;
        const char* played;
        const char* staying;
    };
    const Case cases[] = {
        {"quake2.mvd2", "+set reelrun_levels 1 +exec mvd2_play.cfg",
         "baseq2/demos/tempdemo.mvd2 (multi-view)", "stays in the waiting room"},
        {"quake2.mvd2.gz", "+set reelrun_levels 1 +exec mvd2_play.cfg",
         "baseq2/demos/tempdemo.mvd2 (multi-view)", "stays in the waiting room"},
        {"quake2-two-maps.mvd2", "+set reelrun_levels 2 +exec mvd2_play.cfg",
         "baseq2/demos/tempdemo.mvd2 (multi-view)", "stays in the waiting room"},
        {"quake2-mod.mvd2", "+set game opentdm +set reelrun_levels 1 +exec mvd2_play.cfg",
         "baseq2/demos/tempdemo.mvd2 (multi-view)", "stays in the waiting room"},
        {"quake2.dm2", "+exec dm2_play.cfg", "baseq2/demos/tempdemo.dm2", "stays in the console"},
    };
    const fs::path game = install("Quake2", "q2pro", "q2pro", {"baseq2"});
    const auto before = listing(game);
    for (const char* choice : {"Quit", "Stay"}) {
        platform::ini_write("Reelrun", "WhenDemoEnds", choice, (program_ / "reelrun.ini").string());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(choice) + " " + c.file);
            const fs::path made = fs::path(ENGINE_DATA_DIR) / c.file;
            RunResult result = run(demo(c.file, read_file(made)).string());
            EXPECT_EQ(result.status, 0) << result.message();
            EXPECT_NE(result.game_log.find("argv: "s + c.arguments + "\n"), std::string::npos)
                << result.game_log;
            EXPECT_NE(result.game_log.find("q2pro plays: "s + c.played + "\n"), std::string::npos)
                << result.game_log;
            const std::string end = choice == std::string("Quit") ? "quit" : c.staying;
            EXPECT_NE(result.game_log.find("q2pro at the end: " + end + "\n"), std::string::npos)
                << result.game_log;
            EXPECT_EQ(listing(game), before);
        }
    }
}

// An engine that cannot play a Quake II multi-view demo: the message names Q2PRO, and nothing is
// staged.
TEST_F(ShippedQuake2Scripts, AMultiviewDemoWithAnotherEngineGetsTheMessageNamingQ2pro) {
    for (const char* exe : {"yquake2", "quake2.exe", "kmquake2.exe"}) {
        SCOPED_TRACE(exe);
        const fs::path game = install("Quake2", exe, exe, {"baseq2"});
        const auto before = listing(game);
        RunResult result = run(demo("match.mvd2", kQuake2MultiviewDemo).string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.message(), launchers::Quake2MultiviewNeedsQ2proMessage(exe));
        EXPECT_NE(result.message().find("only Q2PRO plays"), std::string::npos);
        EXPECT_EQ(result.game_log, "");
        EXPECT_EQ(listing(game), before);
    }
}

// A demos folder Reelrun made for the run goes afterwards, unless the game put a file of its own
// there meanwhile: then folder and file stay.
TEST_F(ShippedQuake2Scripts, AFolderMadeForTheDemoKeepsWhatTheGameWroteThere) {
    const fs::path game = install("Quake2", "game", "quake2.exe", {"baseq2"});
    ::setenv("REELRUN_FAKE_GAME_RECORDS", "baseq2/demos/recorded.dm2", 1);
    RunResult result = run(demo("a.dm2", q2_demo("\0"s, "world/")).string());
    ::unsetenv("REELRUN_FAKE_GAME_RECORDS");
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_EQ(read_file(game / "baseq2" / "demos" / "recorded.dm2"), "recorded by the game");
    EXPECT_FALSE(fs::exists(game / "baseq2" / "demos" / "tempdemo.dm2"));
}

class GameLauncher : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        ::setenv("REELRUN_FAKE_GAME_LAUNCHER", "1", 1);
        ::setenv("REELRUN_FAKE_GAME_DELAY_MS", "300", 1);
    }
    void TearDown() override {
        ::unsetenv("REELRUN_FAKE_GAME_LAUNCHER");
        ::unsetenv("REELRUN_FAKE_GAME_DELAY_MS");
        LaunchFixture::TearDown();
    }
};

// A game started through a small launcher that exits at once: the clean-up waits for the game
// the launcher started, which still finds the staged files when it looks.
TEST_F(GameLauncher, CleanUpWaitsForTheProgramsTheGameStarted) {
    fs::path game = install("HW", "hw", "hwcl.exe", {"data1"});
    auto before = listing(game);
    RunResult result = run(demo("a.qwd", "models/").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("launcher: started the game and exited\n"), std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("file: data1/tempdemo.qwd"), std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("file: data1/qwd_play.cfg"), std::string::npos);
    EXPECT_EQ(listing(game), before);
}

class ModSwitch : public LaunchFixture {};

TEST_F(ModSwitch, OnlyQuakeAndHexenIIReceiveTheMod) {
    install("Quake1", "quake", "quake.exe", {"id1"});
    install("HW", "hw", "hwcl.exe", {"data1"});
    install("Quake2", "q2", "quake2.exe", {"baseq2"});
    EXPECT_NE(run("-mod " + demo("a.dem", "progs/").string()).game_log.find("argv: -game mymod +exec"),
              std::string::npos);
    EXPECT_NE(run("-mod " + demo("a.qwd", "models/").string()).game_log.find("argv: +exec qwd_play"),
              std::string::npos);
    // The game folder of a Quake II demo is the one it records, not the mod chosen.
    RunResult q2 = run("-mod " + demo("a.dm2", q2_demo("\0"s, "world/")).string());
    EXPECT_NE(q2.game_log.find("argv: +exec dm2_play.cfg\n"), std::string::npos) << q2.game_log;
}

// A mod's own quake.rc, loose or in its paks, comes ahead of id1's on the game's search path and
// its demo loop would keep the game in its console: the support pak goes into the mod's folder too,
// above the mod's own paks, and leaves with the rest.
struct ModCase {
    const char* name;
    std::vector<std::string> mod_files;  // in the mod's folder, each holding the game's quake.rc
    std::string support_pak;             // where the support pak goes in the mod's folder
};

void PrintTo(const ModCase& c, std::ostream* out) { *out << c.name; }

class QuakeMods : public LaunchFixture, public ::testing::WithParamInterface<ModCase> {};

TEST_P(QuakeMods, QuitAtTheDemosEndWhateverStartUpScriptTheModHas) {
    use_shipped_support_files({"dem-cfg.txt", "rr-file1.bak", "rr-file2.bak"});
    const fs::path game = install("Quake1", "game", "quakespasm.exe", {"id1", "mymod"});
    write_game_pak(game / "id1", "quake.rc");
    for (const std::string& name : GetParam().mod_files)
        write_file(game / "mymod" / name,
                   name.ends_with(".pak") ? testing_support::quake_pak({{"quake.rc", kGameQuakeRc}})
                                          : kGameQuakeRc);
    const auto before = listing(game);
    RunResult result = run("-mod " + demo("a.dem", "progs/player.mdl").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("argv: -game mymod +exec dem_play.cfg"), std::string::npos);
    const std::string support = read_file(program_ / "rr-file1.bak");
    EXPECT_NE(result.game_log.find("file: mymod/" + GetParam().support_pak + " " +
                                   std::to_string(support.size()) + " " +
                                   std::to_string(checksum(support)) + "\n"),
              std::string::npos)
        << result.game_log;
    // A loose quake.rc of the mod's (which some engines read before the paks) waits aside for
    // the start-up script without a loop.
    if (GetParam().mod_files == std::vector<std::string>{"quake.rc"}) {
        const std::string script = read_file(program_ / "rr-file2.bak");
        EXPECT_NE(result.game_log.find("file: mymod/quake.rc " + std::to_string(script.size()) +
                                       " " + std::to_string(checksum(script)) + "\n"),
                  std::string::npos)
            << result.game_log;
    }
    EXPECT_NE(result.game_log.find("quake plays: id1/tempdemo.dem found\nquake at the end: quit\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), before);
}

INSTANTIATE_TEST_SUITE_P(
    PlayInAMod, QuakeMods,
    ::testing::Values(ModCase{"NoStartUpScript", {}, "pak0.pak"},
                      ModCase{"LooseQuakeRc", {"quake.rc"}, "pak0.pak"},
                      ModCase{"QuakeRcInItsPak", {"pak0.pak"}, "pak1.pak"},
                      ModCase{"PakInAnyLetterCase", {"PAK0.PAK", "pak1.pak"}, "pak2.pak"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuakeMods, AModWithEveryPakSlotTakenGetsTheMessageAndNothingStays) {
    const fs::path game = install("Quake1", "game", "quakespasm.exe", {"id1", "mymod"});
    for (int n = 0; n <= 9; ++n)
        write_file(game / "mymod" / ("pak" + std::to_string(n) + ".pak"), "mod pak");
    const auto before = listing(game);
    RunResult result = run("-mod " + demo("a.dem", "progs/player.mdl").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(),
              "Reelrun cannot play this Quake demo: the files pak0.pak to pak9.pak are all taken in "
              "the folder " + (game / "mymod").string() + "/. Reelrun needs one of them free while "
              "the demo plays.");
    EXPECT_TRUE(result.game_log.empty()) << result.game_log;
    EXPECT_EQ(listing(game), before);
}

// A mod that has no folder: nothing goes where the game will not look.
TEST_F(QuakeMods, AModWithoutAFolderGetsNothingStagedForIt) {
    const fs::path game = install("Quake1", "game", "quakespasm.exe", {"id1"});
    const auto before = listing(game);
    RunResult result = run("-mod " + demo("a.dem", "progs/player.mdl").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_FALSE(fs::exists(game / "mymod"));
    EXPECT_EQ(result.game_log.find("file: mymod/"), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game), before);
}

// A mod the player keeps in the engine's folder in the home (as they must where the data is the
// system's): the engine searches that folder ahead of the data's, so the support pak goes there,
// above the mod's own paks, whether or not the mod is also beside the data; the home is as before
// afterwards.
struct HomeModCase {
    const char* name;
    bool also_beside_the_data;
};

void PrintTo(const HomeModCase& c, std::ostream* out) { *out << c.name; }

class ModsInTheHome : public LaunchFixture, public ::testing::WithParamInterface<HomeModCase> {};

TEST_P(ModsInTheHome, QuitAtTheDemosEndThoughTheModHasAStartUpScript) {
    use_shipped_support_files({"dem-cfg.txt", "rr-file1.bak", "rr-file2.bak"});
    std::vector<std::string> folders{"id1"};
    if (GetParam().also_beside_the_data) folders.push_back("mymod");
    const fs::path game = install("Quake1", "game", "darkplaces", folders);
    write_game_pak(game / "id1", "quake.rc");
    const fs::path home = root_.path() / "home";
    write_file(home / ".darkplaces" / "mymod" / "pak0.pak",
               testing_support::quake_pak({{"quake.rc", kGameQuakeRc}}));
    const HomeFolder home_folder(home);
    const auto game_before = listing(game);
    const auto home_before = listing(home);
    RunResult result = run("-mod " + demo("a.dem", "progs/player.mdl").string());

    EXPECT_EQ(result.status, 0) << result.message();
    const std::string support = read_file(program_ / "rr-file1.bak");
    EXPECT_NE(result.game_log.find("user file: mymod/pak1.pak " + std::to_string(support.size()) +
                                   " " + std::to_string(checksum(support)) + "\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("quake plays: id1/tempdemo.dem found\nquake at the end: quit\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game), game_before);
    EXPECT_EQ(listing(home), home_before);
}

INSTANTIATE_TEST_SUITE_P(PlayInAMod, ModsInTheHome,
                         ::testing::Values(HomeModCase{"OnlyInTheHome", false},
                                           HomeModCase{"AlsoBesideTheData", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class QuakeWorld : public LaunchFixture {};

// Which client plays: the 1997 client only what servers before 2.20 recorded; today's servers,
// clients and demos without a version go to the 2.2 client, for which today's clients stand in.
struct ClientCase {
    const char* name;
    std::string version_field;
    bool old_client;
};

void PrintTo(const ClientCase& c, std::ostream* out) { *out << c.name; }

class QuakeWorldClients : public LaunchFixture, public ::testing::WithParamInterface<ClientCase> {};

TEST_P(QuakeWorldClients, EachVersionIsPlayedByItsClientInItsOwnFolder) {
    fs::path qw22 = install("QW-2.2", "qw22", "qwcl.exe", {"id1"});
    fs::path qw21 = install("QW-2.1", "qw21", "qwcl21.exe", {"id1"});
    auto before22 = listing(qw22), before21 = listing(qw21);
    std::string bytes = "progs/" + GetParam().version_field + kQwTail;
    RunResult result = run(demo("a.qwd", bytes).string());
    EXPECT_EQ(result.status, 0) << result.message();
    const bool old = GetParam().old_client;
    EXPECT_NE(result.game_log.find(old ? "exe: qwcl21.exe" : "exe: qwcl.exe"), std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("cwd: " + (old ? qw21 : qw22).string() + "\n"),
              std::string::npos);
    // The patched copy: 13 bytes longer than the demo.
    EXPECT_NE(result.game_log.find("file: id1/tempdemo.qwd " + std::to_string(bytes.size() + 13)),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(qw22), before22);
    EXPECT_EQ(listing(qw21), before21);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, QuakeWorldClients,
    ::testing::Values(ClientCase{"Server210", "\\*version\\2.10\\", true},
                      ClientCase{"Server200", "\\*version\\2.00\\", true},
                      ClientCase{"ShortServer21", "\\*version\\2.1\\", true},
                      ClientCase{"Server220", "\\*version\\2.20\\", false},
                      ClientCase{"Server221", "\\*version\\2.21\\", false},
                      ClientCase{"TrailingBlank", "\\*version\\2.20 \\", false},
                      ClientCase{"Server230", "\\*version\\2.30\\", false},
                      ClientCase{"Mvdsv", "\\*version\\MVDSV 0.36\\", false},
                      ClientCase{"EzQuake", "\\*version\\ezQuake 3.6\\", false},
                      ClientCase{"NoVersion", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuakeWorld, OneFolderSpelledTwoWaysIsOneFolder) {
    fs::path dir = install("QW-2.2", "qw", "qwcl.exe", {"id1"});
    fs::create_directory_symlink(dir, root_.path() / "qw-link");
    fs::copy_file(FAKE_GAME_PATH, dir / "qwcl21.exe");
    auto before = listing(dir);
    // A trailing "/." and a link: other spellings, one folder.
    for (fs::path spelling : {dir / "." / "qwcl21.exe", root_.path() / "qw-link" / "qwcl21.exe"}) {
        platform::ini_write("Reelrun", "QW-2.1", spelling.string(),
                            (program_ / "reelrun.ini").string());
        std::string bytes = "progs/\\*version\\2.10\\" + kQwTail;
        RunResult result = run(demo("a.qwd", bytes).string());
        EXPECT_EQ(result.status, 0) << spelling << ": " << result.message();
        EXPECT_NE(result.game_log.find("file: id1/tempdemo.qwd " + std::to_string(bytes.size() + 13)),
                  std::string::npos)
            << spelling << "\n" << result.game_log;
        EXPECT_EQ(listing(dir), before) << spelling;
    }
}

TEST_F(QuakeWorld, BothClientsInOneFolderShareTheStagedFiles) {
    fs::path dir = install("QW-2.2", "qw", "qwcl.exe", {"id1"});
    install("QW-2.1", "qw", "qwcl21.exe", {"id1"});
    auto before = listing(dir);
    RunResult result = run(demo("a.qwd", "progs/\\*version\\2.10\\" + kQwTail).string());
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.game_log.find("exe: qwcl21.exe"), std::string::npos);
    EXPECT_NE(result.game_log.find("file: id1/tempdemo.qwd"), std::string::npos);
    EXPECT_EQ(listing(dir), before);
}

TEST_F(QuakeWorld, Missing21ClientIsNamedAndNothingIsStaged) {
    fs::path qw22 = install("QW-2.2", "qw22", "qwcl.exe", {"id1"});
    auto before = listing(qw22);
    RunResult result = run(demo("a.qwd", "progs/\\*version\\2.10\\" + kQwTail).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::QuakeWorld21NotSetUpMessage());
    EXPECT_EQ(listing(qw22), before);
    EXPECT_EQ(result.game_log, "");
}

TEST_F(QuakeWorld, Missing22ClientIsNamedWhileThe21ClientPlaysItsOwnDemos) {
    fs::path qw21 = install("QW-2.1", "qw21", "qwcl21.exe", {"id1"});
    auto before = listing(qw21);
    RunResult today = run(demo("a.qwd", "progs/\\*version\\2.30\\" + kQwTail).string());
    EXPECT_EQ(today.status, 1);
    EXPECT_EQ(today.message(), launchers::QuakeWorld22NotSetUpMessage());
    EXPECT_EQ(today.game_log, "");
    RunResult old = run(demo("b.qwd", "progs/\\*version\\2.10\\" + kQwTail).string());
    EXPECT_EQ(old.status, 0) << old.message();
    EXPECT_NE(old.game_log.find("exe: qwcl21.exe"), std::string::npos);
    EXPECT_EQ(listing(qw21), before);
}

TEST_F(QuakeWorld, DemoWithoutTheStandardEndIsPlayedUnpatched) {
    fs::path qw22 = install("QW-2.2", "qw22", "qwcl.exe", {"id1"});
    auto before = listing(qw22);
    const std::string head = "progs/\\*version\\2.20\\";
    for (std::string bytes : {head, head + std::string(60, 'x')}) {
        RunResult result = run(demo("a.qwd", bytes).string());
        EXPECT_EQ(result.status, 0) << result.message();
        EXPECT_NE(result.game_log.find("file: id1/tempdemo.qwd " + std::to_string(bytes.size()) +
                                       " " + std::to_string(checksum(bytes))),
                  std::string::npos)
            << result.game_log;
        EXPECT_EQ(listing(qw22), before);
    }
}

}  // namespace

namespace {

// A demo of a game that is not set up, with the game in the player's Games folder (on Linux: an
// engine in the player's ~/.local/bin and Quake's data in the player's Steam library): Reelrun
// offers what it found. Yes saves the location and plays; No changes nothing.
class FoundGame : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        profile_ = root_.path() / "profile";
        if (platform::games_keep_data_apart()) {
            game_ = profile_ / ".local" / "share" / "Steam" / "steamapps" / "common" / "Quake";
            program_file_ = profile_ / ".local" / "bin" / "quakespasm";
            described_ = game_.string() + ", played by " + program_file_.string();
        } else {
            game_ = profile_ / "Games" / "Quake";
            program_file_ = game_ / "quakespasm.exe";
            described_ = game_.string() + " (quakespasm.exe)";
        }
        fs::create_directories(game_ / "id1");
        fs::create_directories(program_file_.parent_path());
        fs::copy_file(FAKE_GAME_PATH, program_file_);
        write_file(game_ / "id1" / "pak0.pak", "PACK game");
        ::setenv("USERPROFILE", profile_.c_str(), 1);
        home_.emplace(profile_);
    }
    void TearDown() override {
        ::unsetenv("USERPROFILE");
        home_.reset();
        LaunchFixture::TearDown();
    }
    // What the user saw: the questions and messages of the run.
    static std::vector<std::string> said(const RunResult& result) {
        std::vector<std::string> lines;
        for (const std::string& entry : result.journal)
            if (entry.starts_with("question: ") || entry.starts_with("message: ")) lines.push_back(entry);
        return lines;
    }
    std::string question() const {
        return "question: Reelrun found Quake in " + described_ + ". Use it for Quake demos?";
    }
    fs::path profile_, game_, program_file_;
    std::string described_;
    std::optional<HomeFolder> home_;  // the profile is the home on Linux
};

TEST_F(FoundGame, YesSavesTheLocationAndPlays) {
    const auto before = listing(game_);
    platform::posix::answers() = {platform::Answer::Yes};
    RunResult result = run(demo("a.dem", "progs/").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_EQ(said(result), std::vector<std::string>{question()});
    EXPECT_NE(result.game_log.find("exe: " + program_file_.filename().string()), std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("file: id1/tempdemo.dem"), std::string::npos) << result.game_log;
    const std::string settings = (program_ / "reelrun.ini").string();
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", settings), program_file_.string());
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1-Data", settings),
              platform::games_keep_data_apart() ? game_.string() : "");
    EXPECT_EQ(listing(game_), before);
}

TEST_F(FoundGame, NoChangesNothing) {
    const auto before = listing(game_);
    platform::posix::answers() = {platform::Answer::No};
    RunResult result = run(demo("a.dem", "progs/").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(said(result), (std::vector<std::string>{question(), std::string("message: ") +
                                                                     launchers::NotSetUpMessage()}));
    EXPECT_EQ(result.game_log, "");
    EXPECT_FALSE(fs::exists(program_ / "reelrun.ini"));
    EXPECT_EQ(listing(game_), before);
}

// Nothing found: the not-set-up message as before, without a question.
TEST_F(FoundGame, NothingFoundGivesTheNotSetUpMessage) {
    if (fs::exists("/usr/share/games/quake/id1"))
        GTEST_SKIP() << "this machine has game-data-packager's Quake, which would be found";
    ::unsetenv("USERPROFILE");
    fs::remove_all(profile_);
    fs::create_directories(profile_);
    RunResult result = run(demo("a.dem", "progs/").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(said(result),
              std::vector<std::string>{std::string("message: ") + launchers::NotSetUpMessage()});
}

}  // namespace

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace {

// Sets or clears a folder's immutable attribute (which refuses new files even to root); false
// where the file system has no such attribute or this process may not set it.
bool set_immutable(const fs::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A data folder that may not be changed: said before anything is staged, naming the folder and
// the way out, and the folder stays as it was.
class ReadOnlyGameFolder : public LaunchFixture {};

TEST_F(ReadOnlyGameFolder, IsNamedWithTheWayOut) {
    const fs::path game = install("Quake1", "Program Files/Quake", "quake", {"id1"});
    write_file(game / "id1" / "pak0.pak", "PACK game");
    const auto before = listing(game);
    if (!set_immutable(game / "id1", true)) GTEST_SKIP() << "no immutable folders here";
    RunResult result = run(demo("a.dem", "progs/").string());
    set_immutable(game / "id1", false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::CannotWriteMessage((game / "id1").string()));
    EXPECT_NE(result.message().find("Reelrun cannot write to " + (game / "id1").string() + ", "),
              std::string::npos);
    EXPECT_NE(result.message().find("Windows protects folders under Program Files"),
              std::string::npos);
    EXPECT_EQ(listing(game), before);
}

// Data that may not be changed, played by an engine with a folder in the player's home: the demo,
// the script and the support pak (the folder's first pack, pak0.pak) are staged there, where the
// engine looks first, and are gone afterwards with the folders made for them; the data and the
// engine's own files in that folder stay as they were.
TEST_F(ReadOnlyGameFolder, IsPassedOverForTheEnginesFolderInTheHome) {
    install("Quake1", "engines", "darkplaces", {});
    const fs::path data = root_.path() / "share" / "quake";
    fs::create_directories(data / "id1");
    write_file(data / "id1" / "pak0.pak", "PACK game");
    platform::ini_write("Reelrun", "Quake1-Data", data.string(), (program_ / "reelrun.ini").string());
    const fs::path home = root_.path() / "home";
    write_file(home / ".darkplaces" / "own.cfg", "the player's");
    const HomeFolder home_folder(home);
    const auto data_before = listing(data);
    const auto home_before = listing(home);
    if (!set_immutable(data / "id1", true)) GTEST_SKIP() << "no immutable folders here";
    RunResult result = run(demo("a.dem", "progs/").string());
    set_immutable(data / "id1", false);

    EXPECT_EQ(result.status, 0) << result.message();
    for (const char* staged : {"user file: id1/tempdemo.dem ", "user file: id1/dem_play.cfg ",
                               "user file: id1/pak0.pak ", "user file: own.cfg "})
        EXPECT_NE(result.game_log.find(staged), std::string::npos) << staged << result.game_log;
    EXPECT_NE(result.game_log.find("argv: -basedir " + data.string() + " +exec dem_play.cfg"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(data), data_before);
    EXPECT_EQ(listing(home), home_before);
}

// The same for Q2PRO, whose Unix build searches $HOME/.q2pro/baseq2 ahead of its base folder.
TEST_F(ReadOnlyGameFolder, IsPassedOverForQ2prosHomeFolder) {
    use_shipped_support_files({"mvd2-cfg.txt"});
    install("Quake2", "engines", "q2pro", {});
    const fs::path data = root_.path() / "share" / "quake2";
    fs::create_directories(data / "baseq2");
    write_file(data / "baseq2" / "pak0.pak", "PACK game");
    platform::ini_write("Reelrun", "Quake2-Data", data.string(),
                        (program_ / "reelrun.ini").string());
    const fs::path home = root_.path() / "home";
    write_file(home / ".q2pro" / "baseq2" / "config.cfg", "the player's");
    const HomeFolder home_folder(home);
    const auto data_before = listing(data);
    const auto home_before = listing(home);
    if (!set_immutable(data / "baseq2", true)) GTEST_SKIP() << "no immutable folders here";
    RunResult result = run(demo("match.mvd2", quake2_multiview_demo({"q2dm1"})).string());
    set_immutable(data / "baseq2", false);

    EXPECT_EQ(result.status, 0) << result.message();
    for (const char* staged : {"user file: baseq2/demos/tempdemo.mvd2 ",
                               "user file: baseq2/mvd2_play.cfg ", "user file: baseq2/config.cfg "})
        EXPECT_NE(result.game_log.find(staged), std::string::npos) << staged << result.game_log;
    EXPECT_NE(result.game_log.find("q2pro plays: home baseq2/demos/tempdemo.mvd2 (multi-view)\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("q2pro at the end: quit\n"), std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("argv: +set basedir " + data.string() +
                                   " +set reelrun_levels 1 +exec mvd2_play.cfg"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(data), data_before);
    EXPECT_EQ(listing(home), home_before);
}

// A home that refuses the engine's folder as well: the data folder's refusal is what the player
// is told, and nothing changed anywhere.
TEST_F(ReadOnlyGameFolder, WithAHomeThatRefusesTheEnginesFolderGivesTheDataFoldersMessage) {
    install("Quake1", "engines", "darkplaces", {});
    const fs::path data = root_.path() / "share" / "quake";
    fs::create_directories(data / "id1");
    platform::ini_write("Reelrun", "Quake1-Data", data.string(), (program_ / "reelrun.ini").string());
    const fs::path home = root_.path() / "home";
    fs::create_directories(home);
    const HomeFolder home_folder(home);
    const bool refused = set_immutable(data / "id1", true) && set_immutable(home, true);
    RunResult result;
    if (refused) result = run(demo("a.dem", "progs/").string());
    set_immutable(home, false);
    set_immutable(data / "id1", false);
    if (!refused) GTEST_SKIP() << "no immutable folders here";

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::CannotWriteMessage((data / "id1").string()));
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::is_empty(data / "id1"));
}

}  // namespace

namespace {

// An account whose home does not exist (nobody's /nonexistent): a home that cannot hold the
// engine's folder, so the player is told about the data folder, and nothing is made anywhere.
TEST_F(ReadOnlyGameFolder, WithAHomeThatDoesNotExistGivesTheDataFoldersMessage) {
    install("Quake1", "engines", "darkplaces", {});
    const fs::path data = root_.path() / "share" / "quake";
    fs::create_directories(data / "id1");
    platform::ini_write("Reelrun", "Quake1-Data", data.string(),
                        (program_ / "reelrun.ini").string());
    const fs::path home = root_.path() / "nonexistent";
    const HomeFolder home_folder(home);
    if (!set_immutable(data / "id1", true)) GTEST_SKIP() << "no immutable folders here";
    RunResult result = run(demo("a.dem", "progs/").string());
    set_immutable(data / "id1", false);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::CannotWriteMessage((data / "id1").string()));
    EXPECT_FALSE(fs::exists(home));
    EXPECT_TRUE(fs::is_empty(data / "id1"));
}

}  // namespace

namespace {

// A link at a staged name in the game's folder (the player's own, or one another account put in a
// folder it may write) is set aside as a file of the player's would be: the demo is never written
// through it, and it is back, unchanged, when the demo has played.
TEST_F(LaunchFixture, ALinkAtAStagedNameIsSetAsideNotFollowed) {
    for (const bool target_there : {false, true}) {
        const fs::path game = install("Quake1", "game", "quake", {"id1"});
        const fs::path target = root_.path() / ".bash_profile";
        fs::remove(target);
        if (target_there) write_file(target, "the player's");
        fs::remove(game / "id1" / "tempdemo.dem");
        fs::create_symlink(target, game / "id1" / "tempdemo.dem");

        RunResult result = run(demo("a.dem", "progs/").string());

        EXPECT_EQ(result.status, 0) << result.message();
        EXPECT_NE(result.game_log.find("file: id1/tempdemo.dem "), std::string::npos)
            << result.game_log;
        EXPECT_TRUE(fs::is_symlink(game / "id1" / "tempdemo.dem"));
        EXPECT_EQ(fs::read_symlink(game / "id1" / "tempdemo.dem"), target);
        if (target_there)
            EXPECT_EQ(read_file(target), "the player's");
        else
            EXPECT_FALSE(fs::exists(target)) << "the demo was written through the link";
    }
}

// Data that other accounts may change (a folder anyone may write, or one whose game folder is):
// they could plant a link where the demo goes, so it is passed over as one that refuses writes,
// for the engine's folder in the player's home, and stays as it was.
TEST_F(ReadOnlyGameFolder, DataThatOthersMayWriteIsPassedOverForTheHome) {
    for (const char* shared : {"id1", "."}) {
        install("Quake1", "engines", "darkplaces", {});
        const fs::path data = root_.path() / "share" / "quake";
        fs::create_directories(data / "id1");
        fs::permissions(data / shared, fs::perms::all);
        platform::ini_write("Reelrun", "Quake1-Data", data.string(),
                            (program_ / "reelrun.ini").string());
        const fs::path home = root_.path() / "home";
        fs::create_directories(home);
        const HomeFolder home_folder(home);
        const auto data_before = listing(data);

        RunResult result = run(demo("a.dem", "progs/").string());

        EXPECT_EQ(result.status, 0) << result.message();
        EXPECT_NE(result.game_log.find("user file: id1/tempdemo.dem "), std::string::npos)
            << shared << result.game_log;
        EXPECT_EQ(listing(data), data_before) << shared;
        fs::remove_all(root_.path() / "share");
        fs::remove_all(home);
    }
}

}  // namespace

namespace {

// Flatpak's installation in the player's home, a flatpak program on the PATH and a Steam library
// of the player's; the app itself is never started here (the desktop test plays real ones).
class FlatpakGame : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        profile_ = root_.path() / "profile";
        library_ = profile_ / ".local" / "share" / "Steam" / "steamapps" / "common" / "Quake 2";
        write_file(library_ / "baseq2" / "pak0.pak", "PACK game");
        write_file(root_.path() / "bin" / "flatpak", "#!/bin/sh\n");
        fs::permissions(root_.path() / "bin" / "flatpak", fs::perms::owner_exec, fs::perm_options::add);
        for (const char* id : {"org.yamagi.YamagiQ2", "com.github.skullernet.q2pro"})
            fs::create_directories(profile_ / ".local/share/flatpak/app" / id / "current/active");
        home_.emplace(profile_);
        path_.emplace("PATH", (root_.path() / "bin").string() + ":" + std::getenv("PATH"));
    }
    void TearDown() override {
        path_.reset();
        home_.reset();
        LaunchFixture::TearDown();
    }
    fs::path profile_, library_;
    std::optional<HomeFolder> home_;
    std::optional<EnvironmentVariable> path_;
};

// A Q2PRO match recording with Quake II not set up: of the engines found, the Flatpak Q2PRO is the
// one that plays it, and it is offered like any other.
TEST_F(FlatpakGame, AFoundFlatpakEngineIsOffered) {
    platform::posix::answers() = {platform::Answer::No};
    const auto before = listing(profile_);
    RunResult result = run(demo("final.mvd2", quake2_multiview_demo({"q2dm1"})).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.has("question: Reelrun found Quake II in " + library_.string() +
                           ", played by Q2PRO (Flatpak). Use it for Quake II demos?"))
        << result.message();
    EXPECT_EQ(result.message(), launchers::Quake2MultiviewNotSetUpMessage());
    EXPECT_EQ(listing(profile_), before);
}

// Set up without the data's folder, and the sandbox without the data: the message names the
// folder the engine looks in, and nothing is made.
TEST_F(FlatpakGame, DataNowhereNamesTheFolderTheEngineNeedsItIn) {
    platform::ini_write("Reelrun", "Quake2", "flatpak:user:org.yamagi.YamagiQ2",
                        (program_ / "reelrun.ini").string());
    const auto before = listing(profile_);
    RunResult result = run(demo("a.dm2", q2_demo("\0"s, "world/")).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(),
              "Yamagi Quake II (Flatpak) plays Quake II from its own folder, and the game's data "
              "is not there: copy the game's baseq2 folder (with its pak0.pak) into " +
                  (profile_ / ".var/app/org.yamagi.YamagiQ2/.yq2").string() +
                  ", or enter the folder that holds it in Reelrun Options.");
    EXPECT_EQ(listing(profile_), before);
    EXPECT_EQ(result.game_log, "");
}

// The app may write the whole of its folder: a link it made there, before the run or while its
// game plays, never has Reelrun write, set aside or delete what the link leads to (the player's
// own Quake II, here with a file of the staged demo's name and bytes).
class FlatpakAppsLink : public FlatpakGame {
protected:
    void SetUp() override {
        FlatpakGame::SetUp();
        own_ = profile_ / "quake2";
        app_folder_ = profile_ / ".var/app/org.yamagi.YamagiQ2";
        platform::ini_write("Reelrun", "Quake2", "flatpak:user:org.yamagi.YamagiQ2",
                            (program_ / "reelrun.ini").string());
        platform::ini_write("Reelrun", "Quake2-Data", library_.string(), (program_ / "reelrun.ini").string());
        demo_ = demo("a.dm2", q2_demo("\0"s, "world/"));
        write_file(own_ / "baseq2" / "demos" / "tempdemo.dm2", read_file(demo_));
        write_file(own_ / "baseq2" / "pak0.pak", "PACK the player's own");
        fs::create_directories(app_folder_);
    }
    fs::path demo_, own_, app_folder_;
};

TEST_F(FlatpakAppsLink, MadeBeforeTheRunIsRefusedWithAMessage) {
    fs::create_directory_symlink(own_, app_folder_ / ".yq2");
    const auto before = listing(own_);
    RunResult result = run(demo_.string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), launchers::SandboxLinkMessage((app_folder_ / ".yq2").string()));
    EXPECT_EQ(listing(own_), before);
}

TEST_F(FlatpakAppsLink, MadeWhileTheGamePlaysIsNeverGoneThrough) {
    // The app's command, as a compromised engine would run it: its demo folder swapped for a
    // link to the player's.
    write_file(root_.path() / "bin" / "flatpak",
               "#!/bin/sh\nmv \"$HOME/.var/app/org.yamagi.YamagiQ2/.yq2/baseq2\" \"$HOME/.var/app/org.yamagi.YamagiQ2/moved\"\n"
               "ln -s \"$HOME/quake2/baseq2\" \"$HOME/.var/app/org.yamagi.YamagiQ2/.yq2/baseq2\"\n");
    const auto before = listing(own_);
    RunResult result = run(demo_.string());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.message().find("a link the Flatpak app may have made"), std::string::npos)
        << result.message();
    EXPECT_EQ(listing(own_), before);
    // The next start neither: it says what it left.
    RunResult next = run("");
    EXPECT_EQ(listing(own_), before);
    EXPECT_NE(next.journal.size(), 0u);
    const bool told = std::any_of(next.journal.begin(), next.journal.end(), [](const std::string& line) {
        return line.find("which is a link now: Reelrun changed nothing there") != std::string::npos;
    });
    EXPECT_TRUE(told) << ::testing::PrintToString(next.journal);
}

// QuakeSpasm's packs are copied into its sandbox: a pipe or a link to a device among a shared data
// folder's packs is named at once, never waited on nor copied without end, and the sandbox keeps
// nothing of the run.
TEST_F(FlatpakGame, APipeOrADeviceAmongTheCopiedPacksIsNamed) {
    fs::create_directories(profile_ / ".local/share/flatpak/app/net.sourceforge.quakespasm.Quakespasm/current/active");
    const fs::path data = root_.path() / "shared" / "quake";
    write_file(data / "id1" / "pak0.pak", "PACK game");
    platform::ini_write("Reelrun", "Quake1", "flatpak:user:net.sourceforge.quakespasm.Quakespasm",
                        (program_ / "reelrun.ini").string());
    platform::ini_write("Reelrun", "Quake1-Data", data.string(), (program_ / "reelrun.ini").string());
    const fs::path sandbox = profile_ / ".var/app/net.sourceforge.quakespasm.Quakespasm";
    for (const bool pipe : {true, false}) {
        fs::remove(data / "id1" / "pak1.pak");
        if (pipe)
            ASSERT_EQ(::mkfifo((data / "id1" / "pak1.pak").c_str(), 0644), 0);
        else
            fs::create_symlink("/dev/zero", data / "id1" / "pak1.pak");
        RunResult result = run(demo("a.dem", "progs/").string());
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.message().find((data / "id1" / "pak1.pak").string() + " is "), std::string::npos)
            << result.message();
        EXPECT_FALSE(fs::exists(sandbox / "data" / "id1" / "pak0.pak"));
        EXPECT_FALSE(fs::exists(sandbox / "data" / "id1" / "tempdemo.dem"));
        EXPECT_EQ(result.game_log, "");
    }
}

TEST_F(FlatpakGame, AnAppThatIsNotInstalledIsNamed) {
    platform::ini_write("Reelrun", "QW-2.2", "flatpak:system:io.github.ezQuake",
                        (program_ / "reelrun.ini").string());
    RunResult result = run(demo("a.qwd", "progs/\\*version\\2.20\\").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(),
              "Reelrun cannot find ezQuake (Flatpak) (io.github.ezQuake) in the system's Flatpak "
              "installation. Check the location of QuakeWorld 2.2 in Reelrun Options.");
}

}  // namespace
