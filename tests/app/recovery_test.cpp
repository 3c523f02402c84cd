// Runs cut off from outside: the native program is ended while its game runs, as the task manager
// ends it, and the next start puts the game's folder back as it was. And a second instance beside
// a running one changes nothing of that run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>

#include "native_program.h"
#include "platform/fault_injection.h"
#include "test_support.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using namespace std::string_literals;

struct GameCase {
    const char* name;
    std::string key;
    std::string exe;
    std::string data_folder;
    std::string demo_name;
    std::string demo_bytes;
};

void PrintTo(const GameCase& c, std::ostream* out) { *out << c.name; }

std::string q2_demo(const std::string& field, const std::string& rest) {
    return "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01"s + field + rest;
}

// Every launcher that changes a game's folder.
const GameCase kGames[] = {
    {"Quake", "Quake1", "quake", "id1", "a.dem", "progs/"},
    {"HexenII", "Hexen2", "h2", "data1", "a.dem", "models/"},
    {"QuakeWorld", "QW-2.2", "qwcl", "id1", "a.qwd",
     "progs/\\*version\\2.20\\" + std::string(16, 'q') + quakeworld_final_frame()},
    {"HexenWorld", "HW", "hwcl", "data1", "a.qwd", "models/"},
    {"Quake2", "Quake2", "quake2", "baseq2", "a.dm2", q2_demo("\0"s, "world/")},
    {"Cinematic", "Quake2", "quake2", "baseq2", "intro.cin", "cinematic"},
    {"Sin", "Sin", "sin", "base", "a.dm2", q2_demo("\0"s, "sprites/")},
};

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(APP_DIR, root_.path() / "reelrun", fs::copy_options::recursive);
        log_ = root_.path() / "game.log";
        ::setenv("REELRUN_FAKE_GAME_LOG", log_.c_str(), 1);
        // The game plays until the test ends it (end_game): nothing here depends on how fast
        // the machine is.
        release_ = root_.path() / "end-the-game";
        ::setenv("REELRUN_FAKE_GAME_UNTIL", release_.c_str(), 1);
        ::setenv("REELRUN_DISPATCH_DELAY_MS", "0", 1);
        // Without the user's runtime folder there is no queue to hand a demo to: a second start
        // meets the game that plays, as a start of another user or another copy does.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) runtime_dir_ = runtime;
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        if (!runtime_dir_.empty()) ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
        end_game();
        ::unsetenv("REELRUN_FAKE_GAME_UNTIL");
        ::unsetenv("REELRUN_DISPATCH_DELAY_MS");
    }

    // Ends every game that plays (and every one started from now on at once).
    void end_game() const { write_file(release_, ""); }

    fs::path install(const GameCase& c) {
        const fs::path game = root_.path() / c.key;
        fs::create_directories(game / c.data_folder);
        fs::copy_file(FAKE_GAME_PATH, game / c.exe, fs::copy_options::overwrite_existing);
        if (c.key == "Hexen2") write_file(game / c.data_folder / "hexen.rc", "the game's own");
        if (c.key == "Quake1") write_file(game / c.data_folder / "pak0.pak", "PACK game");
        write_file(root_.path() / "reelrun" / "reelrun.ini",
                   "[Reelrun]\n" + c.key + "=" + (game / c.exe).string() + "\n");
        return game;
    }
    std::string demo(const GameCase& c) const {
        const fs::path path = root_.path() / "demos" / c.demo_name;
        write_file(path, c.demo_bytes);
        return path.string();
    }
    fs::path exe() const { return root_.path() / "reelrun" / "reelrun"; }
    fs::path output(const char* name) const { return root_.path() / name; }

    // Starts a play and ends the program while the game runs, then the game; returns once the
    // game's claim on its folder (which it holds until its process is gone) is free.
    void play_and_cut_off(const std::string& demo_path, const std::string& key) {
        Program program(exe(), demo_path, output("first.txt"));
        ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("first.txt"));
        program.kill();
        end_game();
        ASSERT_TRUE(wait_for_text(log_, "cwd: ", 30s)) << "the game ends when told";
        ASSERT_TRUE(wait_until([&] { return claim_is_free(key); }, 30s));
    }

    // True when no process holds the claim on the game whose settings key is `key`.
    bool claim_is_free(const std::string& key) const {
        const fs::path claim = root_.path() / "reelrun" / "journal" / (key + ".lock");
        const int fd = ::open(claim.c_str(), O_RDONLY);
        if (fd < 0) return true;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    // Starts the program without a demo: it puts right what it finds, then ends.
    std::string start_again() {
        Program program(exe(), "", output("second.txt"));
        EXPECT_EQ(program.wait_for_exit(30s), 0);
        return read_file(output("second.txt"));
    }

    TempDir root_;
    fs::path log_;
    fs::path release_;
    std::string runtime_dir_;
};

class CutOff : public Recovery, public ::testing::WithParamInterface<GameCase> {};

TEST_P(CutOff, TheNextStartPutsTheGameFolderBack) {
    const GameCase& c = GetParam();
    const fs::path game = install(c);
    const auto before = listing(game);
    play_and_cut_off(demo(c), c.key);
    ASSERT_NE(listing(game), before) << "the cut-off run left its files";

    const std::string said = start_again();
    EXPECT_EQ(listing(game), before) << said;
    EXPECT_EQ(said.find("left these as they are"), std::string::npos) << said;
    if (c.key == "Hexen2") {
        EXPECT_EQ(read_file(game / c.data_folder / "hexen.rc"), "the game's own");
    }
    // The record of that run is gone with it.
    for (const auto& entry : fs::directory_iterator(root_.path() / "reelrun" / "journal"))
        EXPECT_NE(entry.path().extension(), ".journal") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(EveryLauncher, CutOff, ::testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, AFileTheUserChangedSinceIsLeftAndNamed) {
    const GameCase& c = kGames[1];  // Hexen II: a created file and a renamed one
    const fs::path game = install(c);
    play_and_cut_off(demo(c), c.key);
    const fs::path rc = game / c.data_folder / "hexen.rc";
    write_file(rc, "the user's own, written since");

    const std::string said = start_again();
    EXPECT_EQ(read_file(rc), "the user's own, written since");
    EXPECT_EQ(read_file(game / c.data_folder / "hexen.bak"), "the game's own");
    EXPECT_NE(said.find("left these as they are"), std::string::npos) << said;
    EXPECT_NE(said.find(rc.string() + " (changed since"), std::string::npos) << said;
    EXPECT_NE(said.find((game / c.data_folder / "hexen.bak").string() + " (its own name"),
              std::string::npos)
        << said;
    // The staged demo and configuration were still Reelrun's: they went.
    EXPECT_FALSE(fs::exists(game / c.data_folder / "tempdemo.dem"));
    EXPECT_FALSE(fs::exists(game / c.data_folder / "dem_play.cfg"));
}

// Ended at each of its operations in turn (before the operation, as abruptly as a power cut:
// the process just stops), a run leaves what the next start puts back exactly: every change is
// in the journal before it is made, and a cut-off copy is known as one.
TEST_P(CutOff, EndedAtAnyStepTheNextStartPutsTheFolderBack) {
    const GameCase& c = GetParam();
    const fs::path game = install(c);
    const fs::path cut_off = root_.path() / "reelrun" / "reelrun-cut-off";
    fs::copy_file(CUT_OFF_PROGRAM, cut_off);
    const std::string demo_path = demo(c);
    const auto before = listing(game);
    end_game();
    int cut_offs = 0;
    for (int n = 1;; ++n) {
        ::setenv("REELRUN_CUT_OFF_AT", std::to_string(n).c_str(), 1);
        Program program(cut_off, demo_path, output("first.txt"));
        const int status = program.wait_for_exit(30s);
        ::unsetenv("REELRUN_CUT_OFF_AT");
        ASSERT_TRUE(status == platform::kCutOffStatus || status == 0)
            << "operation " << n << ": " << status << "\n" << read_file(output("first.txt"));
        if (status == 0) break;
        ++cut_offs;
        const std::string said = start_again();
        EXPECT_EQ(listing(game), before) << "cut off at operation " << n << "\n" << said;
        EXPECT_EQ(said.find("left these as they are"), std::string::npos)
            << "cut off at operation " << n << "\n" << said;
    }
    EXPECT_GT(cut_offs, 5) << "the run has that many operations at least";
    EXPECT_EQ(listing(game), before);
}

// The game holds the run's claim: a program ended while its game plays leaves a run that is not
// over, and the next start leaves that game's folder alone until the game has ended.
TEST_P(CutOff, TheGameStillPlayingKeepsItsFilesUntilItEnds) {
    const GameCase& c = GetParam();
    const fs::path game = install(c);
    const auto before = listing(game);
    {
        Program program(exe(), demo(c), output("first.txt"));
        ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("first.txt"));
        program.kill();
    }
    const auto while_playing = listing(game);
    ASSERT_NE(while_playing, before);

    const std::string said = start_again();
    EXPECT_EQ(listing(game), while_playing) << said;
    EXPECT_EQ(said.find("left these as they are"), std::string::npos) << said;

    end_game();
    ASSERT_TRUE(wait_for_text(log_, "cwd: ", 30s)) << "the game ends when told";
    // The game's claim goes with its process, a moment after its last line.
    ASSERT_TRUE(wait_until([&] { return claim_is_free(c.key); }, 30s));
    const std::string said_after = start_again();
    EXPECT_EQ(listing(game), before) << said_after;
}

// While one instance plays, a second one started in any way leaves that run's files alone.
TEST_F(Recovery, ASecondInstanceLeavesARunningPlayAlone) {
    const GameCase& c = kGames[1];
    const fs::path game = install(c);
    const auto before = listing(game);
    Program first(exe(), demo(c), output("first.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s));
    const auto while_playing = listing(game);

    struct Second {
        const char* how;
        std::string command_line;
        int status;
        const char* says;
    };
    const Second seconds[] = {
        {"without a demo", "", 0, ""},
        {"with an undetectable file", (root_.path() / "notes.txt").string(), 1, "Cannot detect"},
        {"with a demo of the same game", demo(c), 1, "A demo of this game is already playing."},
    };
    write_file(root_.path() / "notes.txt", "not a demo");
    for (const Second& second : seconds) {
        Program program(exe(), second.command_line, output("second.txt"));
        EXPECT_EQ(program.wait_for_exit(30s), second.status) << second.how;
        EXPECT_NE(read_file(output("second.txt")).find(second.says), std::string::npos)
            << second.how << ": " << read_file(output("second.txt"));
        EXPECT_EQ(listing(game), while_playing) << second.how;
    }
    end_game();
    EXPECT_EQ(first.wait_for_exit(30s), 0);
    EXPECT_EQ(listing(game), before);
}

// The claim belongs to the game's folder: a second copy of Reelrun (installed and portable), or a
// game that shares the folder (Quake and QuakeWorld in one), waits for the run that plays there.
TEST_F(Recovery, RunsInOneGameFolderNeverOverlap) {
    const GameCase& c = kGames[0];  // Quake
    const fs::path game = install(c);
    fs::copy_file(FAKE_GAME_PATH, game / "qwcl");
    write_file(root_.path() / "reelrun" / "reelrun.ini",
               "[Reelrun]\nQuake1=" + (game / "quake").string() + "\nQW-2.2=" +
                   (game / "qwcl").string() + "\n");
    fs::copy(root_.path() / "reelrun", root_.path() / "portable", fs::copy_options::recursive);
    const auto before = listing(game);
    Program first(exe(), demo(c), output("first.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s));
    const auto while_playing = listing(game);

    Program other_copy(root_.path() / "portable" / "reelrun", demo(c), output("second.txt"));
    EXPECT_EQ(other_copy.wait_for_exit(30s), 1);
    EXPECT_NE(read_file(output("second.txt")).find("A demo of this game is already playing."),
              std::string::npos)
        << read_file(output("second.txt"));
    EXPECT_EQ(listing(game), while_playing) << "another copy of Reelrun";

    Program other_game(exe(), demo(kGames[2]), output("third.txt"));
    EXPECT_EQ(other_game.wait_for_exit(30s), 1);
    EXPECT_NE(read_file(output("third.txt")).find("A demo of this game is already playing."),
              std::string::npos)
        << read_file(output("third.txt"));
    EXPECT_EQ(listing(game), while_playing) << "QuakeWorld in Quake's folder";

    end_game();
    EXPECT_EQ(first.wait_for_exit(30s), 0);
    EXPECT_EQ(listing(game), before);
}

// Two runs in one game folder, one after the other: the first is cut off and its game ends; the
// second plays, and a start of the first's copy of Reelrun meanwhile touches nothing of it. When
// everything has ended, the folder is exactly as before and no record is left.
struct TwoRunsCase {
    const char* name;
    const char* second_copy;  // the copy of Reelrun the second run is started from
    std::string first_demo, second_demo;
    std::string first_key;
};

void PrintTo(const TwoRunsCase& c, std::ostream* out) { *out << c.name; }

const TwoRunsCase kTwoRuns[] = {
    {"TwoCopiesOfReelrun", "portable", "a.dem", "b.dem", "Quake1"},
    {"QuakeWorld21And22", "reelrun", "old.qwd", "new.qwd", "QW-2.1"},
};

class TwoRuns : public Recovery, public ::testing::WithParamInterface<TwoRunsCase> {};

TEST_P(TwoRuns, OneFolderEndsAsItWas) {
    const TwoRunsCase& c = GetParam();
    const fs::path game = install(kGames[0]);  // Quake, with the QuakeWorld clients beside it
    fs::copy_file(FAKE_GAME_PATH, game / "qwcl");
    fs::copy_file(FAKE_GAME_PATH, game / "qwcl21");
    write_file(root_.path() / "reelrun" / "reelrun.ini",
               "[Reelrun]\nQuake1=" + (game / "quake").string() + "\nQW-2.2=" +
                   (game / "qwcl").string() + "\nQW-2.1=" + (game / "qwcl21").string() + "\n");
    fs::copy(root_.path() / "reelrun", root_.path() / "portable", fs::copy_options::recursive);
    const std::string tail = std::string(16, 'q') + quakeworld_final_frame();
    const std::map<std::string, std::string> demos{
        {"a.dem", "progs/ the first"},
        {"b.dem", "progs/ the second"},
        {"old.qwd", "progs/\\*version\\2.10\\" + tail},
        {"new.qwd", "progs/\\*version\\2.29\\" + tail},
    };
    const auto demo_at = [&](const std::string& name) {
        const fs::path path = root_.path() / "demos" / name;
        write_file(path, demos.at(name));
        return path.string();
    };
    const auto before = listing(game);

    play_and_cut_off(demo_at(c.first_demo), c.first_key);
    fs::remove(release_);
    fs::remove(log_);
    const fs::path second_exe = root_.path() / c.second_copy / "reelrun";
    Program second(second_exe, demo_at(c.second_demo), output("second-run.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("second-run.txt"));
    const auto while_playing = listing(game);

    const std::string said = start_again();
    EXPECT_EQ(said.find("left these as they are"), std::string::npos) << said;
    EXPECT_EQ(listing(game), while_playing) << said;

    end_game();
    EXPECT_EQ(second.wait_for_exit(30s), 0) << read_file(output("second-run.txt"));
    for (const char* copy : {"reelrun", "portable"}) {
        Program again(root_.path() / copy / "reelrun", "", output("again.txt"));
        EXPECT_EQ(again.wait_for_exit(30s), 0) << copy;
        EXPECT_EQ(read_file(output("again.txt")).find("left these as they are"), std::string::npos)
            << copy << ": " << read_file(output("again.txt"));
    }
    EXPECT_EQ(listing(game), before);
    for (const char* copy : {"reelrun", "portable"}) {
        const fs::path journals = root_.path() / copy / "journal";
        if (!fs::exists(journals)) continue;
        for (const auto& entry : fs::directory_iterator(journals))
            EXPECT_NE(entry.path().extension(), ".journal") << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Recovery, TwoRuns, ::testing::ValuesIn(kTwoRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, DemosOfOtherGamesPlaySideBySide) {
    const fs::path quake = install(kGames[0]);
    const fs::path hexen = root_.path() / "Hexen2";
    fs::create_directories(hexen / "data1");
    fs::copy_file(FAKE_GAME_PATH, hexen / "h2");
    write_file(hexen / "data1" / "hexen.rc", "own");
    write_file(root_.path() / "reelrun" / "reelrun.ini",
               "[Reelrun]\nQuake1=" + (quake / "quake").string() + "\nHexen2=" +
                   (hexen / "h2").string() + "\n");
    Program first(exe(), demo(kGames[0]), output("first.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s));
    // Quake plays until told; Hexen II's game ends at once, and its run must end while Quake's
    // still plays.
    ::unsetenv("REELRUN_FAKE_GAME_UNTIL");
    Program second(exe(), demo(kGames[1]), output("second.txt"));
    EXPECT_EQ(second.wait_for_exit(30s), 0) << read_file(output("second.txt"));
    EXPECT_EQ(first.wait_for_exit(0s), -1) << "Quake's run ended before its game";
    end_game();
    EXPECT_EQ(first.wait_for_exit(30s), 0) << read_file(output("first.txt"));
}

}  // namespace
