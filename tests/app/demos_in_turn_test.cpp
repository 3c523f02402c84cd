// Several demos given together (files dropped together on the program): the native program plays
// each in turn, in the order given, each staged byte for byte and the game's folder as before
// after each; one that cannot play gets its message and the next plays; the mod is asked once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "native_program.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using namespace std::string_literals;

class DemosInTurn : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(APP_DIR, root_.path() / "reelrun", fs::copy_options::recursive);
        ::setenv("REELRUN_FAKE_GAME_LOG", log_.c_str(), 1);
        ::setenv("REELRUN_DISPATCH_DELAY_MS", "0", 1);
        // The user's runtime folder, where the program's queue lives.
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) users_runtime_ = runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        quake_ = install("Quake1", "quake", "quake", "id1");
        write_file(quake_ / "id1" / "pak0.pak", "PACK game");
        quake2_ = install("Quake2", "quake2", "quake2", "baseq2");
    }
    void TearDown() override {
        ::unsetenv("REELRUN_DISPATCH_DELAY_MS");
        if (users_runtime_.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", users_runtime_.c_str(), 1);
    }

    fs::path install(const std::string& key, const std::string& folder, const std::string& exe,
                     const std::string& data_folder) {
        const fs::path game = root_.path() / folder;
        fs::create_directories(game / data_folder);
        fs::copy_file(FAKE_GAME_PATH, game / exe);
        std::ofstream(root_.path() / "reelrun" / "reelrun.ini", std::ios::app)
            << (settings_started_ ? "" : "[Reelrun]\n") << key << "=" << (game / exe).string() << "\n";
        settings_started_ = true;
        return game;
    }
    std::string demo(const std::string& name, const std::string& bytes) const {
        const fs::path path = root_.path() / "my demos" / name;
        write_file(path, bytes);
        return path.string();
    }
    // The demos' staged copies in the order the games found them.
    std::vector<std::string> staged() const {
        std::vector<std::string> found;
        std::istringstream lines(read_file(log_));
        for (std::string line; std::getline(lines, line);)
            if (line.find("/tempdemo.") != std::string::npos && line.rfind("file: ", 0) == 0)
                found.push_back(line.substr(6));
        return found;
    }
    static std::string staged_as(const std::string& name, const std::string& bytes) {
        return name + " " + std::to_string(bytes.size()) + " " + std::to_string(checksum(bytes));
    }

    TempDir root_;
    fs::path runtime_ = root_.path() / "runtime";
    std::string users_runtime_;
    fs::path log_ = root_.path() / "game.log";
    fs::path quake_, quake2_;
    bool settings_started_ = false;
    const std::string quake_demo_ = "xx progs/player.mdl";
    const std::string quake2_demo_ = "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01\0world/"s;
};

TEST_F(DemosInTurn, EachPlaysInTheOrderGivenWithItsGame) {
    const auto quake_before = listing(quake_), quake2_before = listing(quake2_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun",
                    {demo("first run.dem", quake_demo_), demo("second.dm2", quake2_demo_),
                     demo("third.dem", quake_demo_ + "!")},
                    output);
    EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_),
                                                  staged_as("id1/tempdemo.dem", quake_demo_ + "!")}))
        << read_file(log_);
    EXPECT_EQ(listing(quake_), quake_before);
    EXPECT_EQ(listing(quake2_), quake2_before);
}

// A demo that cannot play says so, as alone, and the next one plays all the same.
TEST_F(DemosInTurn, ADemoThatCannotPlayDoesNotStopTheNext) {
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun",
                    {demo("a.dem", quake_demo_), demo("noise.dem", "nothing a game wrote"),
                     root_.path().string() + "/gone.dem", demo("b.dm2", quake2_demo_)},
                    output);
    EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
    const std::string said = read_file(output);
    EXPECT_NE(said.find("Cannot detect demo type."), std::string::npos) << said;
    EXPECT_NE(said.find("Reelrun cannot find the demo " + root_.path().string() + "/gone.dem"),
              std::string::npos)
        << said;
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << read_file(log_);
}

// A game's staged copy among demos given together (a file association of the game's folder) is
// passed over without a word, first or not, as it is alone.
TEST_F(DemosInTurn, AStagedCopyIsPassedOverWithoutAWord) {
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun",
                    {demo("tempdemo.dem", "being played"), demo("b.dm2", quake2_demo_),
                     demo("TempDemo.DEM", "being played")},
                    output);
    EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
    EXPECT_EQ(read_file(output).find("Cannot detect"), std::string::npos) << read_file(output);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << read_file(log_);
}

// "-mod" with demos given together: the mod is asked once and each Quake demo plays in it.
TEST_F(DemosInTurn, TheModIsAskedOnceForAll) {
    fs::create_directories(quake_ / "mymod");
    const fs::path output = root_.path() / "output.txt", answer = root_.path() / "answer.txt";
    write_file(answer, "mymod\n");
    Program program(root_.path() / "reelrun" / "reelrun",
                    {"-mod", demo("a.dem", quake_demo_), demo("b.dem", quake_demo_ + "!")}, output,
                    answer);
    EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
    const std::string said = read_file(output), log = read_file(log_);
    std::size_t asked = 0;
    for (std::size_t at = said.find("What mod directory"); at != std::string::npos;
         at = said.find("What mod directory", at + 1))
        ++asked;
    EXPECT_EQ(asked, 1u) << said;
    std::size_t played_in_the_mod = 0;
    for (std::size_t at = log.find("argv: -game mymod +exec dem_play.cfg"); at != std::string::npos;
         at = log.find("argv: -game mymod +exec dem_play.cfg", at + 1))
        ++played_in_the_mod;
    EXPECT_EQ(played_in_the_mod, 2u) << log;
}

// Several demos chosen in a pack play in turn, in the pack's order, whatever order they were
// picked in; then the demo given after the pack.
TEST_F(DemosInTurn, SeveralDemosChosenInAPackPlayInTurn) {
    const std::string demos[] = {quake_demo_ + "0", quake_demo_ + "1", quake_demo_ + "2",
                                 quake_demo_ + "3"};
    const fs::path output = root_.path() / "output.txt", answer = root_.path() / "answer.txt";
    write_file(answer, "4 1 3\n");
    const fs::path pack = root_.path() / "my demos" / "pack.zip";
    write_file(pack, zip({{"e1m1.dem", demos[0]}, {"e1m2.dem", demos[1]}, {"e1m3.dem", demos[2]},
                          {"e1m4.dem", demos[3]}}));
    const auto before = listing(quake_);
    Program program(root_.path() / "reelrun" / "reelrun",
                    {pack.string(), demo("after.dm2", quake2_demo_)}, output, answer);
    EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", demos[0]),
                                                  staged_as("id1/tempdemo.dem", demos[2]),
                                                  staged_as("id1/tempdemo.dem", demos[3]),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << read_file(output);
    const std::string said = read_file(output);
    EXPECT_NE(said.find("next: e1m3.dem  \u2014  Quake. 2 of 4: 2 more after this one."), std::string::npos)
        << said;
    EXPECT_EQ(listing(quake_), before);
}

// Between two demos the program says which comes next; "skip" passes over it, "stop" ends the row
// (the console's answers to the window between two demos).
struct AnswerCase {
    const char* name;
    std::string answers;
    std::vector<int> played;  // of the three demos, by place
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class BetweenDemos : public DemosInTurn, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BetweenDemos, TheAnswerPlaysSkipsOrStops) {
    const std::string demos[] = {quake_demo_, quake_demo_ + "1", quake_demo_ + "22"};
    const fs::path output = root_.path() / "output.txt", answers = root_.path() / "answers.txt";
    write_file(answers, GetParam().answers);
    const auto before = listing(quake_);
    Program program(root_.path() / "reelrun" / "reelrun",
                    {demo("a.dem", demos[0]), demo("b.dem", demos[1]), demo("c.dem", demos[2])},
                    output, answers);
    EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
    std::vector<std::string> expected;
    for (int place : GetParam().played) expected.push_back(staged_as("id1/tempdemo.dem", demos[place]));
    EXPECT_EQ(staged(), expected) << read_file(output);
    const std::string said = read_file(output);
    EXPECT_NE(said.find("next: b.dem  \u2014  Quake. 2 of 3: 1 more after this one."), std::string::npos)
        << said;
    EXPECT_EQ(listing(quake_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BetweenDemos,
    ::testing::Values(AnswerCase{"PlayNow", "\n\n", {0, 1, 2}},
                      AnswerCase{"SkipTheSecond", "skip\n\n", {0, 2}},
                      AnswerCase{"StopAfterTheFirst", "stop\n", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// One queue per user: a start while a demo plays hands its demos to the start that plays and ends
// at once, without a word; they play in the order they were handed over, each with its game.
class OneQueue : public DemosInTurn {
protected:
    void SetUp() override {
        DemosInTurn::SetUp();
        ::setenv("REELRUN_FAKE_GAME_UNTIL", release_.c_str(), 1);
    }
    void TearDown() override {
        end_game();
        ::unsetenv("REELRUN_FAKE_GAME_UNTIL");
        DemosInTurn::TearDown();
    }
    // Ends every game that plays, and every one started from now on at once.
    void end_game() const { write_file(release_, ""); }
    std::size_t games_started() const {
        const std::string log = read_file(log_);
        std::size_t count = 0;
        for (std::size_t at = log.find("waiting\n"); at != std::string::npos; at = log.find("waiting\n", at + 1))
            ++count;
        return count;
    }
    fs::path output(const std::string& name) const { return root_.path() / name; }

    const fs::path reelrun_ = root_.path() / "reelrun" / "reelrun";
    const fs::path release_ = root_.path() / "end-the-game";
};

TEST_F(OneQueue, ASecondStartHandsItsDemoToTheOneThatPlaysAndEndsAtOnce) {
    const auto quake_before = listing(quake_), quake2_before = listing(quake2_);
    Program first(reelrun_, {demo("a.dem", quake_demo_)}, output("first.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("first.txt"));
    Program second(reelrun_, {demo("b.dm2", quake2_demo_)}, output("second.txt"));
    EXPECT_EQ(second.wait_for_exit(30s), 0);
    EXPECT_EQ(read_file(output("second.txt")), "");
    // Quake II waits its turn instead of playing beside Quake.
    EXPECT_EQ(games_started(), 1u) << read_file(log_);
    end_game();
    EXPECT_EQ(first.wait_for_exit(60s), 0) << read_file(output("first.txt"));
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << read_file(log_);
    EXPECT_NE(read_file(output("first.txt")).find("next: b.dm2"), std::string::npos)
        << read_file(output("first.txt"));
    EXPECT_EQ(listing(quake_), quake_before);
    EXPECT_EQ(listing(quake2_), quake2_before);
}

// As Explorer starts one program per selected file, within milliseconds: one of them plays, the
// others hand their demos over, and each demo plays once.
TEST_F(OneQueue, EightStartsAtOncePlayEachDemoOnce) {
    const auto before = listing(quake_);
    std::vector<std::string> demos, expected;
    std::vector<std::unique_ptr<Program>> starts;
    for (int i = 0; i < 8; ++i) {
        demos.push_back(quake_demo_ + std::string(static_cast<std::size_t>(i), '!'));
        expected.push_back(staged_as("id1/tempdemo.dem", demos.back()));
    }
    for (int i = 0; i < 8; ++i)
        starts.push_back(std::make_unique<Program>(
            reelrun_, std::vector{demo("d" + std::to_string(i) + ".dem", demos[i])},
            output("start" + std::to_string(i) + ".txt")));
    // Seven end at once; the one that plays waits for its game.
    std::vector<int> statuses(8, -1);
    ASSERT_TRUE(wait_until(
        [&] {
            for (int i = 0; i < 8; ++i)
                if (statuses[i] < 0) statuses[i] = starts[i]->wait_for_exit(0s);
            return std::count(statuses.begin(), statuses.end(), 0) == 7;
        },
        60s));
    // None played beside the other: they ended while the game of the one that plays waits.
    EXPECT_TRUE(wait_until([&] { return games_started() == 1; }, 30s)) << read_file(log_);
    end_game();
    for (int i = 0; i < 8; ++i) {
        if (statuses[i] < 0) {
            EXPECT_EQ(starts[i]->wait_for_exit(120s), 0);
        }
    }
    std::vector<std::string> played = staged();
    std::sort(played.begin(), played.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(played, expected) << read_file(log_);
    EXPECT_EQ(listing(quake_), before);
}

// The player killed while its first demo plays: what it staged stays behind with its journal, and
// the next start puts the folder right, plays its own demo and nothing of the killed queue.
TEST_F(OneQueue, AKillInTheMiddleOfAQueueLeavesNothingAfterTheNextStart) {
    const auto before = listing(quake_);
    Program player(reelrun_, {demo("a.dem", quake_demo_), demo("b.dem", quake_demo_ + "b")},
                   output("player.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("player.txt"));
    player.kill();
    end_game();
    ASSERT_TRUE(wait_for_text(log_, "cwd: ", 30s));
    EXPECT_NE(listing(quake_), before);
    fs::remove(log_);
    Program next(reelrun_, {demo("c.dem", quake_demo_ + "c")}, output("next.txt"));
    EXPECT_EQ(next.wait_for_exit(60s), 0) << read_file(output("next.txt"));
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_ + "c")}))
        << read_file(log_);
    EXPECT_EQ(listing(quake_), before);
}

// The queue is the copy's own: a game folder whose claim the run of another copy of Reelrun holds
// (a portable one, with its own settings and so its own queue) still gets the message that a demo
// of it is playing.
TEST_F(OneQueue, AnotherCopysBusyGameStillGetsItsMessage) {
    const auto before = listing(quake_);
    // The folder's claim is a lock on a file named by the folder's identity (device and inode), in
    // the user's runtime folder.
    struct stat folder {};
    ASSERT_EQ(::stat(quake_.c_str(), &folder), 0);
    fs::create_directories(runtime_ / "reelrun");
    const std::string lock = (runtime_ / "reelrun").string() + "/reelrun-folder-" +
                             std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) +
                             ".lock";
    Program holder("/usr/bin/flock", {"-o", lock, "sleep", "30"}, output("holder.txt"));
    ASSERT_TRUE(wait_until(
        [&] {
            const int fd = ::open(lock.c_str(), O_RDONLY);
            if (fd < 0) return false;
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            return held;
        },
        30s))
        << read_file(output("holder.txt"));
    Program start(reelrun_, {demo("a.dem", quake_demo_)}, output("start.txt"));
    EXPECT_EQ(start.wait_for_exit(30s), 1);
    EXPECT_NE(read_file(output("start.txt")).find("A demo of this game is already playing."),
              std::string::npos)
        << read_file(output("start.txt"));
    EXPECT_EQ(games_started(), 0u);
    EXPECT_EQ(listing(quake_), before);
    holder.kill();
}

// Names that hold double quotes travel whole: handed to the start that plays, given together on
// the command line, each plays the file of that name.
TEST_F(OneQueue, NamesWithQuotesTravelWhole) {
    Program first(reelrun_, {demo("a.dem", quake_demo_)}, output("first.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("first.txt"));
    Program second(reelrun_, {demo("my \"best\" run.dem", quake_demo_ + "1")}, output("second.txt"));
    EXPECT_EQ(second.wait_for_exit(30s), 0) << read_file(output("second.txt"));
    Program third(reelrun_, {demo("a\" \"d4.dem", quake_demo_ + "2"), demo("x.dem", quake_demo_ + "3")},
                  output("third.txt"));
    EXPECT_EQ(third.wait_for_exit(30s), 0) << read_file(output("third.txt"));
    end_game();
    EXPECT_EQ(first.wait_for_exit(60s), 0) << read_file(output("first.txt"));
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("id1/tempdemo.dem", quake_demo_ + "1"),
                                                  staged_as("id1/tempdemo.dem", quake_demo_ + "2"),
                                                  staged_as("id1/tempdemo.dem", quake_demo_ + "3")}))
        << read_file(log_) << read_file(output("first.txt"));
}

// A hand-over that trickles (a start suspended half-way, another program of the user's that sends
// a byte now and then) holds up no other start, nor the end of the one that plays.
TEST_F(OneQueue, AStalledHandOverHoldsUpNoOne) {
    Program first(reelrun_, {demo("a.dem", quake_demo_)}, output("first.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("first.txt"));
    std::string socket_path;
    for (const auto& entry : fs::directory_iterator(runtime_ / "reelrun"))
        if (entry.path().extension() == ".socket") socket_path = entry.path().string();
    ASSERT_FALSE(socket_path.empty());
    const int trickle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(trickle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::atomic<bool> stop = false;
    std::thread trickling([&] {
        while (!stop) {
            ::send(trickle, "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(500ms);
        }
    });

    Program second(reelrun_, {demo("b.dm2", quake2_demo_)}, output("second.txt"));
    EXPECT_EQ(second.wait_for_exit(10s), 0) << "held up by the trickle";
    end_game();
    EXPECT_EQ(first.wait_for_exit(30s), 0) << read_file(output("first.txt"));
    stop = true;
    trickling.join();
    ::close(trickle);
    EXPECT_EQ(staged(), (std::vector<std::string>{staged_as("id1/tempdemo.dem", quake_demo_),
                                                  staged_as("baseq2/demos/tempdemo.dm2", quake2_demo_)}))
        << read_file(log_);
}

// A start as root that kept the user's environment (su without -) makes nothing in the user's
// runtime folder (which the user's own starts keep for their queue) and plays its demo by itself.
TEST_F(OneQueue, ARootStartLeavesTheUsersRuntimeFolderAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the runtime folder to a user";
    ASSERT_EQ(::chown(runtime_.c_str(), 65534, 65534), 0);
    Program start(reelrun_, {demo("a.dem", quake_demo_)}, output("start.txt"));
    ASSERT_TRUE(wait_for_text(log_, "waiting\n", 30s)) << read_file(output("start.txt"));
    EXPECT_FALSE(fs::exists(runtime_ / "reelrun")) << "made in the user's runtime folder";
    end_game();
    EXPECT_EQ(start.wait_for_exit(30s), 0) << read_file(output("start.txt"));
    EXPECT_FALSE(fs::exists(runtime_ / "reelrun"));
}
