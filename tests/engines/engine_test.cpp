// The real program with real engines from Debian: Reelrun stages a demo, QuakeSpasm or ezQuake
// plays it, and the game folder is as before afterwards. The game data and demos are the minimal
// ones made by make_game_data.py (the games' own data is not free). The engines draw through
// Mesa into the test command's virtual display and run without sound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "native_program.h"
#include "test_support.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// The game's data folder as a listing; the engines save their own settings there on the way out.
std::map<std::string, std::string> data_folder(const fs::path& game) {
    auto files = listing(game / "id1");
    files.erase("config.cfg");
    return files;
}

class Engines : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "the engines need a display";
        fs::copy(APP_DIR, root_.path() / "reelrun", fs::copy_options::recursive);
        game_ = root_.path() / "game";
        fs::create_directories(game_);
        fs::copy(ENGINE_DATA_DIR "/id1", game_ / "id1", fs::copy_options::recursive);
        // The engines keep nothing of this run outside the test's folder.
        ::setenv("HOME", (root_.path() / "home").c_str(), 1);
    }

    // An engine left running by a failed test goes with it.
    void TearDown() override {
        const fs::path pid_file = root_.path() / "engine.pid";
        if (HasFailure() && fs::exists(pid_file)) ::kill(std::stoi(read_file(pid_file)), SIGKILL);
    }

    // The game's "executable": a start script that runs the engine with `options` before the
    // arguments Reelrun gives, and notes the engine's process id outside the game folder.
    void install(const std::string& key, const std::string& engine, const std::string& options) {
        const fs::path start = game_ / "start-engine";
        write_file(start, "#!/bin/sh\necho $$ > '" + (root_.path() / "engine.pid").string() +
                              "'\nexec stdbuf -oL " + engine + " " + options + " \"$@\"\n");
        fs::permissions(start, fs::perms::owner_all);
        write_file(root_.path() / "reelrun" / "reelrun.ini",
                   "[Reelrun]\n" + key + "=" + start.string() + "\n");
    }

    fs::path demo(const std::string& name) const {
        const fs::path path = root_.path() / "demos" / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(fs::path(ENGINE_DATA_DIR) / name, path);
        return path;
    }

    TempDir root_;
    fs::path game_;
};

// Quake plays the demo and stays in its console, as the original does; the test ends it.
TEST_F(Engines, QuakeSpasmPlaysTheStagedQuakeDemo) {
    install("Quake1", "/usr/games/quakespasm", "-nosound");
    const auto before = data_folder(game_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun", demo("quake.dem").string(), output);

    ASSERT_TRUE(wait_for_text(output, "Playing demo from tempdemo.dem.", 60s)) << read_file(output);
    EXPECT_TRUE(wait_for_text(output, "Reelrun test demo: progs/", 10s)) << read_file(output);
    // The support pak's start-up script has no demo loop: at the demo's end the engine finds none.
    EXPECT_TRUE(wait_for_text(output, "No demos listed with startdemos", 10s)) << read_file(output);
    ::kill(std::stoi(read_file(root_.path() / "engine.pid")), SIGTERM);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << read_file(output);
    EXPECT_EQ(data_folder(game_), before);
}

// The QuakeWorld client plays the demo to its end and then quits by itself: the end block.
TEST_F(Engines, EzQuakePlaysTheStagedQuakeWorldDemoAndQuitsAtItsEnd) {
    // ezQuake's own files beside the game data, as its Debian start script links them.
    fs::copy("/usr/share/games/ezquake", game_ / "ezquake", fs::copy_options::recursive);
    // -condebug writes the console to qw/qconsole.log, but only into a folder that is there.
    fs::create_directories(game_ / "qw");
    install("QW-2.2", "/usr/lib/games/ezquake/ezquake",
            "-basedir '" + game_.string() + "' -nosound -condebug");
    const auto before = data_folder(game_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun", demo("quakeworld.qwd").string(), output);

    EXPECT_EQ(program.wait_for_exit(90s), 0) << "the client did not quit at the demo's end\n"
                                              << read_file(output);
    const std::string console = read_file(game_ / "qw" / "qconsole.log");
    EXPECT_NE(console.find("Playing demo from tempdemo.qwd"), std::string::npos) << console;
    EXPECT_NE(console.find("Reelrun test demo: progs/"), std::string::npos) << console;
    EXPECT_EQ(data_folder(game_), before);
}

}  // namespace
