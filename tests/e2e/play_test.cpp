// Every demo type played by the real reelrun.exe under Wine with a fake game: the exact command
// line, the folder it ran in, what it found staged, the splash while it ran, the clean folder after.
#include "e2e_fixture.h"
#include "gzip.h"

namespace e2e {
namespace {

using driver::Program;
using namespace std::string_literals;
constexpr auto npos = std::string::npos;

std::string q2_demo(const std::string& field, const std::string& rest) {
    return "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01"s + field + rest;
}

struct PlayCase {
    const char* name;
    std::string key;
    std::string exe;
    std::vector<std::string> folders;
    std::string demo_name;
    std::string demo_bytes;
    std::string command_line;
    std::vector<std::string> staged;
};

void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }

// 40 bytes that end as a recording client ends a QuakeWorld demo.
const std::string kQwTail = std::string(16, 'q') + testing_support::quakeworld_final_frame();

const PlayCase kCases[] = {
    {"Quake", "Quake1", "quake.exe", {"id1"}, "a.dem", "progs/",
     "quake.exe +exec dem_play.cfg -nojoy -noipx",
     {"id1/dem_play.cfg", "id1/pak0.pak", "id1/pak1.pak", "id1/tempdemo.dem"}},
    {"HexenII", "Hexen2", "h2.exe", {"data1"}, "a.dem", "models/",
     "h2.exe +exec dem_play.cfg -nojoy -noipx",
     {"data1/dem_play.cfg", "data1/hexen.bak", "data1/hexen.rc", "data1/tempdemo.dem"}},
    {"HexenIIMissionPack", "Hexen2", "h2mp.exe", {"portals"}, "a.dem", "models/",
     "h2mp.exe +exec dem_play.cfg -nojoy -noipx",
     {"portals/dem_play.cfg", "portals/hexen.bak", "portals/hexen.rc", "portals/tempdemo.dem"}},
    {"QuakeWorld", "QW-2.2", "qwcl.exe", {"id1"}, "a.qwd", "progs/\\*version\\2.21\\" + kQwTail,
     "qwcl.exe +exec qwd_play.cfg -nojoy", {"id1/qwd_play.cfg", "id1/tempdemo.qwd"}},
    {"HexenWorld", "HW", "hwcl.exe", {"data1"}, "a.qwd", "models/",
     "hwcl.exe +exec qwd_play.cfg -nojoy", {"data1/qwd_play.cfg", "data1/tempdemo.qwd"}},
    {"Quake2", "Quake2", "quake2.exe", {"baseq2"}, "a.dm2", q2_demo("ctf\0"s, "world/"),
     "quake2.exe +set game ctf +exec dm2_play.cfg", {"baseq2/dm2_play.cfg", "baseq2/demos/tempdemo.dm2"}},
    {"Quake2BaseGame", "Quake2", "quake2.exe", {"baseq2"}, "a.dm2", q2_demo("\0"s, "world/"),
     "quake2.exe +exec dm2_play.cfg", {"baseq2/dm2_play.cfg", "baseq2/demos/tempdemo.dm2"}},
    {"Cinematic", "Quake2", "quake2.exe", {"baseq2"}, "intro.cin", "cinematic",
     "quake2.exe +exec cin_play.cfg", {"baseq2/cin_play.cfg", "baseq2/video/tempdemo.cin"}},
    {"Sin", "Sin", "sin.exe", {"base"}, "a.dm2", q2_demo("\0"s, "sprites/"),
     "sin.exe +exec dm2_play.cfg", {"base/dm2_play.cfg", "base/demos/tempdemo.dm2"}},
    // A program whose name has a blank: the game's first argument is still its first.
    {"ProgramNameWithABlank", "Quake1", "Quake Spasm.exe", {"id1"}, "a.dem", "progs/",
     "\"Quake Spasm.exe\" +exec dem_play.cfg -nojoy -noipx",
     {"id1/dem_play.cfg", "id1/pak0.pak", "id1/pak1.pak", "id1/tempdemo.dem"}},
    // A multi-view demo: a frame to all holding the server data of protocol 28, and the final
    // frame a server writes.
    // A Quake II multi-view demo, played by Q2PRO.
    {"Quake2Multiview", "Quake2", "q2pro.exe", {"baseq2"}, "final.mvd2",
     testing_support::quake2_multiview_demo({"q2dm1"}),
     "q2pro.exe +set reelrun_levels 1 +exec mvd2_play.cfg",
     {"baseq2/mvd2_play.cfg", "baseq2/demos/tempdemo.mvd2"}},
    {"Multiview", "QW-2.2", "ezquake.exe", {"id1"}, "match.mvd",
     "\0\x06\x09\0\0\0\x0b\x1c\0\0\0\x01\0\0\0"s + std::string(200, 'm') +
         testing_support::multiview_final_frame(),
     "ezquake.exe +exec mvd_play.cfg -nojoy", {"id1/mvd_play.cfg", "id1/tempdemo.mvd"}},
};

class Play : public ProgramFixture, public ::testing::WithParamInterface<PlayCase> {
protected:
    fs::path install_case() {
        const PlayCase& c = GetParam();
        fs::path game = install(c.key, "game", c.exe, c.folders);
        if (c.key == "Hexen2") write_file(game / c.folders[0] / "hexen.rc", "own rc");
        if (c.key == "Quake1") write_file(game / "id1" / "pak0.pak", "PACK game");
        return game;
    }
};

TEST_P(Play, PlaysEndToEnd) {
    const PlayCase& c = GetParam();
    fs::path game = install_case();
    auto before = listing(game);
    std::string demo_path = demo(c.demo_name, c.demo_bytes);

    Program program(exe(), demo_path);
    EXPECT_EQ(program.wait_for_exit(), 0);
    std::string log = game_log();
    EXPECT_NE(log.find("command line: " + c.command_line + "\n"), std::string::npos) << log;
    // The game's arguments as its C runtime splits them: all of them after the program's name.
    const std::size_t after_program = c.command_line.find(".exe") + (c.command_line[0] == '"' ? 5 : 4);
    EXPECT_NE(log.find("argv:" + c.command_line.substr(after_program) + "\n"), npos) << log;
    EXPECT_NE(log.find("cwd: " + game.make_preferred().string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("splash: visible topmost\n"), std::string::npos) << log;
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("file: ", 0) == 0) found.push_back(line.substr(6, line.find(' ', 6) - 6));
    std::vector<std::string> staged = c.staged;
    std::sort(found.begin(), found.end());
    std::sort(staged.begin(), staged.end());
    EXPECT_EQ(found, staged);
    // The staged demo holds the demo's bytes (a QuakeWorld 2.2 demo's end patched with the block, a
    // multi-view demo's final frame with the one that quits).
    std::string expected = c.demo_bytes;
    if (c.key == "QW-2.2" && c.demo_name.ends_with(".qwd"))
        expected = expected.substr(0, expected.size() - 19) +
                   read_file(app_.path() / "data" / "qwdloop.bin");
    if (c.demo_name.ends_with(".mvd"))
        expected = expected.substr(0, expected.size() - 16) + testing_support::multiview_quitting_end();
    const std::string staged_demo = *std::find_if(staged.begin(), staged.end(), [](const auto& name) {
        return name.find("/tempdemo.") != std::string::npos;
    });
    EXPECT_NE(log.find("file: " + staged_demo + " " + std::to_string(expected.size()) + " " +
                       std::to_string(testing_support::checksum(expected)) + "\n"),
              npos)
        << log;
    // By the game's rules the staged script plays the demo and quits the game at its end.
    if (c.exe == "q2pro.exe") {
        EXPECT_NE(log.find("q2pro plays: baseq2/demos/tempdemo.mvd2 (multi-view)\n"), npos) << log;
        EXPECT_NE(log.find("q2pro at the end: quit\n"), npos) << log;
    } else if (c.key == "Quake1" || c.key == "Hexen2") {
        EXPECT_NE(log.find("quake at the end: quit\n"), npos) << log;
    } else if (c.key == "Quake2" || c.key == "Sin") {
        EXPECT_NE(log.find("quake2 at the end: quit\n"), npos) << log;
    }
    EXPECT_EQ(listing(game), before);
    EXPECT_EQ(read_file(demo_path), c.demo_bytes);
}

// A player who chose to stay in the game: every type's script for staying, followed by the game's
// rules, and the demo staged byte for byte (a QuakeWorld demo without the end block).
TEST_P(Play, StayingInTheGameLeavesThePlayerThere) {
    const PlayCase& c = GetParam();
    fs::path game = install_case();
    auto before = listing(game);
    set_location("WhenDemoEnds", "Stay");
    Program program(exe(), demo(c.demo_name, c.demo_bytes));
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string log = game_log();
    if (c.exe == "q2pro.exe") {
        EXPECT_NE(log.find("q2pro at the end: stays in the waiting room\n"), npos) << log;
    } else if (c.key == "Quake1" || c.key == "Hexen2") {
        EXPECT_NE(log.find("quake at the end: stays in the console\n"), npos) << log;
    } else if (c.key == "Quake2" || c.key == "Sin") {
        EXPECT_NE(log.find("quake2 at the end: killserver\n"), npos) << log;
    }
    const std::string staged_demo = *std::find_if(c.staged.begin(), c.staged.end(), [](const auto& name) {
        return name.find("/tempdemo.") != std::string::npos;
    });
    EXPECT_NE(log.find("file: " + staged_demo + " " + std::to_string(c.demo_bytes.size()) + " " +
                       std::to_string(testing_support::checksum(c.demo_bytes)) + "\n"),
              npos)
        << log;
    EXPECT_EQ(listing(game), before);
}

TEST_P(Play, GameNotSetUp) {
    const PlayCase& c = GetParam();
    Program program(exe(), demo(c.demo_name, c.demo_bytes));
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    // A QuakeWorld demo names the client it needs.
    EXPECT_EQ(Program::message_text(box),
              c.demo_name.ends_with(".mvd")
                  ? "This is a multi-view QuakeWorld demo (.mvd), which only a current QuakeWorld "
                    "client such as ezQuake or FTE plays, and you have not set one up. Please run "
                    "'Reelrun Options' from the Start menu and enter its location under QuakeWorld "
                    "2.2."
              : c.demo_name.ends_with(".mvd2")
                  ? "This is a Quake II multi-view demo (.mvd2), which only Q2PRO plays, and you "
                    "have not set up Quake II. Please install Q2PRO, run 'Reelrun Options' from "
                    "the Start menu and enter its location under Quake II."
              : c.key == "QW-2.2"
                  ? "This QuakeWorld demo needs the QuakeWorld 2.2 client (or a current one such as "
                    "ezQuake or FTE), and you have not set it up. Please run 'Reelrun Options' from "
                    "the Start menu and enter its location under QuakeWorld 2.2."
                  : "You have not set up reelrun for demos of this type. Please run 'Reelrun "
                    "Options' from the Start menu.");
    EXPECT_TRUE(program.windows("ReelrunSplash").empty());
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
    EXPECT_EQ(game_log(), "");
}

TEST_P(Play, MissingExecutableIsNamedAndTheGameIsLeftClean) {
    const PlayCase& c = GetParam();
    fs::path game = install_case();
    fs::remove(game / c.exe);
    auto before = listing(game);
    Program program(exe(), demo(c.demo_name, c.demo_bytes));
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    std::string text = Program::message_text(box);
    EXPECT_EQ(text.rfind("Reelrun cannot find the game's program " +
                             (game / c.exe).make_preferred().string() + ". Check the location of ",
                         0),
              0u)
        << text;
    EXPECT_EQ(listing(game), before);
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
}

// The program ended from outside while its game runs, as the task manager ends it: the next start
// puts the game's folder back as it was before the run.
TEST_P(Play, RunCutOffFromOutsideIsPutRightByTheNextStart) {
    const PlayCase& c = GetParam();
    fs::path game = install_case();
    const auto before = listing(game);
    games_play_until_told();
    {
        Program program(exe(), demo(c.demo_name, c.demo_bytes));
        ASSERT_TRUE(driver::wait_until([&] { return game_log().find("waiting\n") != npos; }));
        program.terminate();
    }
    end_game();
    ASSERT_TRUE(driver::wait_until([&] { return game_log().find("cwd: ") != std::string::npos; }))
        << "the game ends when told";
    ASSERT_TRUE(driver::wait_until([&] { return claim_is_free(c.key); }))
        << "the game holds its claim until its process is gone";
    ASSERT_NE(listing(game), before) << "the cut-off run left its files";

    Program again(exe(), "");
    HWND options = driver::wait_for_titled(again, "Reelrun Options (v 2.1)");
    ASSERT_NE(options, nullptr) << "no message: everything was put right";
    EXPECT_EQ(listing(game), before);
    if (c.key == "Hexen2") {
        EXPECT_EQ(read_file(game / c.folders[0] / "hexen.rc"), "own rc");
    }
    PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(again.wait_for_exit(), 0);
}

// The game holds the run's claim: a start while the game of a cut-off run still plays leaves its
// folder alone, and the first start after the game has ended puts it right.
TEST_P(Play, GameStillPlayingAfterACutOffKeepsItsFilesUntilItEnds) {
    const PlayCase& c = GetParam();
    fs::path game = install_case();
    const auto before = listing(game);
    games_play_until_told();
    {
        Program program(exe(), demo(c.demo_name, c.demo_bytes));
        ASSERT_TRUE(driver::wait_until([&] { return game_log().find("waiting\n") != npos; }));
        program.terminate();
    }
    const auto while_playing = listing(game);
    ASSERT_NE(while_playing, before);
    {
        Program again(exe(), "");
        HWND options = driver::wait_for_titled(again, "Reelrun Options (v 2.1)");
        ASSERT_NE(options, nullptr) << "no message: the run is not over";
        EXPECT_EQ(listing(game), while_playing);
        PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(again.wait_for_exit(), 0);
    }
    end_game();
    ASSERT_TRUE(driver::wait_until([&] { return game_log().find("cwd: ") != npos; }))
        << "the game ends when told";
    // The claim goes with the game's process, a moment after its last line.
    EXPECT_TRUE(driver::wait_until([&] {
        Program after(exe(), "");
        HWND options = driver::wait_for_titled(after, "Reelrun Options (v 2.1)");
        if (options != nullptr) PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        after.wait_for_exit();
        return listing(game) == before;
    }));
}

INSTANTIATE_TEST_SUITE_P(AllGames, Play, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The line in which the fake game reports the staged demo: its name, size and checksum.
std::string staged_demo_line(const std::string& log) {
    const std::size_t at = log.find("/tempdemo.");
    if (at == npos) return "(none)";
    const std::size_t start = log.rfind('\n', at) + 1;
    return log.substr(start, log.find('\n', at) - start);
}

// A compressed demo of each kind that is kept compressed is staged as the plain demo it holds,
// byte for byte, under the usual name.
class CompressedDemos : public Play {};

TEST_P(CompressedDemos, AreStagedAsThePlainDemo) {
    const PlayCase& c = GetParam();
    fs::path game = install_case();
    const auto before = listing(game);
    Program plain(exe(), demo(c.demo_name, c.demo_bytes));
    ASSERT_EQ(plain.wait_for_exit(), 0);
    const std::string expected = staged_demo_line(game_log());
    ASSERT_NE(expected, "(none)");
    clear_game_log();
    Program compressed(exe(), demo(c.demo_name + ".gz", testing_support::gzip(c.demo_bytes)));
    EXPECT_EQ(compressed.wait_for_exit(), 0);
    EXPECT_EQ(staged_demo_line(game_log()), expected);
    EXPECT_EQ(listing(game), before);
}

std::vector<PlayCase> one_of_each_compressed_kind() {
    std::vector<PlayCase> rows;
    for (const char* name : {"Quake", "QuakeWorld", "Quake2", "Multiview", "Quake2Multiview"})
        for (const PlayCase& row : kCases)
            if (row.name == std::string(name)) rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompressedDemos, ::testing::ValuesIn(one_of_each_compressed_kind()),
                         [](const auto& info) { return std::string(info.param.name); });

// Compressed files that are damaged, empty or hold no demo each get their message, and the game's
// folder stays as it was.
struct BadFileCase {
    const char* name;
    std::string bytes;
    std::string message_start;
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

std::string cut_short_demo() {
    std::string demo = "progs/";
    for (int i = 0; demo.size() < 300000; ++i) demo += std::to_string(i * 7919);
    const std::string whole = testing_support::gzip(demo);
    return whole.substr(0, whole.size() * 2 / 3);
}

class BadCompressedFiles : public ProgramFixture, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadCompressedFiles, GetTheirMessageAndLeaveTheGameAsItWas) {
    fs::path game = install("Quake1", "game", "quake.exe", {"id1"});
    write_file(game / "id1" / "pak0.pak", "PACK game");
    const auto before = listing(game);
    const std::string path = demo("match.dem.gz", GetParam().bytes);
    Program program(exe(), path);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    std::string expected = GetParam().message_start;
    if (const std::size_t at = expected.find("PATH"); at != npos) expected.replace(at, 4, path);
    const std::string text = Program::message_text(box);
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
    EXPECT_EQ(game_log(), "");
    EXPECT_EQ(listing(game), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadCompressedFiles,
    ::testing::Values(
        BadFileCase{"CutShort", cut_short_demo(),
                    "Reelrun cannot read the demo PATH: the file ends before its compressed data "
                    "does."},
        BadFileCase{"Empty", "", "Reelrun cannot read the demo PATH: the file is empty."},
        BadFileCase{"HoldsNoDemo", testing_support::gzip("minutes of the clan meeting"),
                    "Cannot detect demo type."}),
    [](const auto& info) { return std::string(info.param.name); });

class PlayQuakeWorld : public ProgramFixture {};

TEST_F(PlayQuakeWorld, OlderDemoIsPlayedByThe21ClientInItsOwnFolder) {
    fs::path qw22 = install("QW-2.2", "qw22", "qwcl.exe", {"id1"});
    fs::path qw21 = install("QW-2.1", "qw21", "qwcl21.exe", {"id1"});
    auto before22 = listing(qw22), before21 = listing(qw21);
    std::string bytes = "progs/\\*version\\2.10\\" + kQwTail;
    Program program(exe(), demo("old.qwd", bytes));
    EXPECT_EQ(program.wait_for_exit(), 0);
    std::string log = game_log();
    EXPECT_NE(log.find("command line: qwcl21.exe +exec qwd_play.cfg -nojoy\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("cwd: " + qw21.make_preferred().string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("file: id1/tempdemo.qwd " + std::to_string(bytes.size() + 13) + " "),
              std::string::npos)
        << log;
    EXPECT_EQ(listing(qw22), before22);
    EXPECT_EQ(listing(qw21), before21);
}

TEST_F(PlayQuakeWorld, OneFolderSpelledInOtherLettersIsOneFolder) {
    fs::path qw = install("QW-2.2", "qw", "qwcl.exe", {"id1"});
    fs::copy_file(FAKE_GAME_PATH, qw / "qwcl21.exe");
    std::string upper = qw.make_preferred().string();
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    set_location("QW-2.1", upper + "\\qwcl21.exe");
    auto before = listing(qw);
    std::string bytes = "progs/\\*version\\2.10\\" + kQwTail;
    Program program(exe(), demo("old.qwd", bytes));
    EXPECT_EQ(program.wait_for_exit(), 0);
    std::string log = game_log();
    EXPECT_NE(log.find("command line: qwcl21.exe +exec qwd_play.cfg -nojoy\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("file: id1/tempdemo.qwd " + std::to_string(bytes.size() + 13) + " "),
              std::string::npos)
        << log;
    EXPECT_EQ(listing(qw), before);
}

// Demos from CDs, archives and downloads are often read-only; the staged copy must not be, or
// neither the patch nor the clean-up could change it, and the next run could not replace it.
TEST_F(PlayQuakeWorld, ReadOnlyDemoPlaysTwiceAndLeavesTheFolderClean) {
    fs::path qw = install("QW-2.2", "qw", "qwcl.exe", {"id1"});
    auto before = listing(qw);
    std::string path = demo("a.qwd", "progs/\\*version\\2.20\\" + kQwTail);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    for (int run = 1; run <= 2; ++run) {
        Program program(exe(), path);
        EXPECT_EQ(program.wait_for_exit(), 0) << "run " << run;
        EXPECT_EQ(listing(qw), before) << "run " << run;
    }
    EXPECT_NE(game_log().find("file: id1/tempdemo.qwd"), std::string::npos);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A claim file that cannot be opened for writing (access denied: here a folder in its place, as
// Wine lets root write a read-only file) is the system's error, not a run of the game: the message
// says what the system said, never "already playing".
TEST_F(PlayQuakeWorld, ClaimFileDeniedIsReportedAsTheSystemsError) {
    fs::path hw = install("HW", "hw", "hwcl.exe", {"data1"});
    const auto before = listing(hw);
    const fs::path claim = app_.path() / "journal" / "HW.lock";
    fs::create_directories(claim);
    Program program(exe(), demo("a.qwd", "models/"));
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    const std::string text = Program::message_text(box);
    EXPECT_NE(text.find("Error # 5 was generated"), std::string::npos) << text;
    EXPECT_EQ(text.find("already playing"), std::string::npos) << text;
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
    EXPECT_EQ(listing(hw), before);
    EXPECT_EQ(game_log(), "");
}

// Another copy of Reelrun (its own settings, its own queue) asked to play a demo of a game that is
// playing now changes nothing and says so.
TEST_F(PlayQuakeWorld, AnotherCopysDemoOfAPlayingGameGetsTheBusyMessage) {
    fs::path hw = install("HW", "hw", "hwcl.exe", {"data1"});
    const auto before = listing(hw);
    const fs::path other_copy = root_.path() / "portable";
    fs::copy(app_.path(), other_copy, fs::copy_options::recursive);
    games_play_until_told();
    Program first(exe(), demo("a.qwd", "models/"));
    ASSERT_TRUE(driver::wait_until([&] { return game_log().find("waiting\n") != npos; }));
    const auto while_playing = listing(hw);
    Program second((other_copy / "reelrun.exe").string(), demo("b.qwd", "models/ another"));
    HWND box = second.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box),
              "A demo of this game is already playing. Reelrun can play this one once that game "
              "has ended.");
    EXPECT_EQ(listing(hw), while_playing);
    Program::press(box, IDOK);
    EXPECT_EQ(second.wait_for_exit(), 1);
    end_game();
    EXPECT_EQ(first.wait_for_exit(), 0);
    EXPECT_EQ(listing(hw), before);
}

// A game started through a small launcher program that starts the engine and exits at once.
class PlayThroughALauncher : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_LAUNCHER", "1");
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_DELAY_MS", "500");
    }
    void TearDown() override {
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_LAUNCHER", nullptr);
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_DELAY_MS", nullptr);
        ProgramFixture::TearDown();
    }
};

TEST_F(PlayThroughALauncher, CleanUpWaitsForTheEngine) {
    fs::path game = install("HW", "hw", "hwcl.exe", {"data1"});
    auto before = listing(game);
    Program program(exe(), demo("a.qwd", "models/"));
    EXPECT_EQ(program.wait_for_exit(), 0);
    std::string log = game_log();
    EXPECT_NE(log.find("launcher: started the game and exited\n"), std::string::npos) << log;
    EXPECT_NE(log.find("file: data1/tempdemo.qwd"), std::string::npos) << log;
    EXPECT_EQ(listing(game), before);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

using driver::Program;

// A game whose small launcher starts the engine (without handing its handles on) and exits: the
// engine holds the run's claim all the same, so a start while it plays leaves its folder alone.
class GameLaunchers : public ProgramFixture {};

TEST_F(GameLaunchers, EngineStartedByALauncherHoldsTheClaimToo) {
    fs::path hw = install("HW", "hw", "hwcl.exe", {"data1"});
    const auto before = listing(hw);
    SetEnvironmentVariableA("REELRUN_FAKE_GAME_LAUNCHER", "1");
    games_play_until_told();
    {
        Program program(exe(), demo("a.qwd", "models/"));
        ASSERT_TRUE(driver::wait_until([&] { return game_log().find("waiting\n") != std::string::npos; }));
        program.terminate();
    }
    SetEnvironmentVariableA("REELRUN_FAKE_GAME_LAUNCHER", nullptr);
    const auto while_playing = listing(hw);
    ASSERT_NE(while_playing, before);
    {
        Program again(exe(), "");
        HWND options = driver::wait_for_titled(again, "Reelrun Options (v 2.1)");
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(listing(hw), while_playing);
        PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(again.wait_for_exit(), 0);
    }
    end_game();
    ASSERT_TRUE(driver::wait_until([&] { return game_log().find("cwd: ") != std::string::npos; }));
    ASSERT_TRUE(driver::wait_until([&] { return claim_is_free("HW"); }));
    Program after(exe(), "");
    HWND options = driver::wait_for_titled(after, "Reelrun Options (v 2.1)");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(listing(hw), before);
    PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(after.wait_for_exit(), 0);
}

// While the game plays Reelrun stays responsive, and its splash does not cover the game.
class WhileTheGamePlays : public ProgramFixture {};

TEST_F(WhileTheGamePlays, TheSplashMakesWayForTheGamesWindow) {
    install("HW", "hw", "hwcl.exe", {"data1"});
    SetEnvironmentVariableA("REELRUN_FAKE_GAME_WINDOW_MS", "1000");
    Program program(exe(), demo("a.qwd", "models/"));
    EXPECT_EQ(program.wait_for_exit(), 0);
    SetEnvironmentVariableA("REELRUN_FAKE_GAME_WINDOW_MS", nullptr);
    EXPECT_NE(game_log().find("splash once the game's window shows: hidden\n"), std::string::npos)
        << game_log();
}

TEST_F(WhileTheGamePlays, TheProgramAnswersAndTheSplashGoesAfterThreeSeconds) {
    install("HW", "hw", "hwcl.exe", {"data1"});
    games_play_until_told();
    Program program(exe(), demo("a.qwd", "models/"));
    ASSERT_TRUE(driver::wait_until([&] { return game_log().find("waiting\n") != std::string::npos; }));
    HWND splash = FindWindowW(L"ReelrunSplash", nullptr);
    ASSERT_NE(splash, nullptr);
    // Windows calls a program hung when it leaves a message unanswered for 5 seconds.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(splash, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
    EXPECT_TRUE(driver::wait_until([&] { return !IsWindowVisible(splash); },
                                   driver::milliseconds(5000)));
    EXPECT_NE(SendMessageTimeoutW(splash, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
    end_game();
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
}  // namespace e2e
