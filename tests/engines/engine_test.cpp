// The real program with real engines from Debian: Reelrun stages a demo, QuakeSpasm, ezQuake or
// Yamagi Quake II plays it, and the game folder is as before afterwards. The game data and demos are the minimal
// ones made by make_game_data.py (the games' own data is not free). The engines draw through
// Mesa into the test command's virtual display and run without sound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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
    // arguments Reelrun gives, and notes the engine's process id outside the game folder. Named
    // as the engine, Reelrun takes it for the engine.
    void install(const std::string& key, const std::string& engine, const std::string& options,
                 const std::string& name = "start-engine") {
        const fs::path start = game_ / name;
        write_file(start, "#!/bin/sh\necho $$ > '" + (root_.path() / "engine.pid").string() +
                              "'\nexec stdbuf -oL " + engine + " " + options + " \"$@\"\n");
        fs::permissions(start, fs::perms::owner_all);
        write_file(root_.path() / "reelrun" / "reelrun.ini",
                   "[Reelrun]\n" + key + "=" + start.string() + "\n");
    }

    // Quake II's data, with the folder of the mod the test demo was recorded in.
    void install_quake2() {
        for (const char* folder : {"baseq2", "reelmod"})
            fs::copy(fs::path(ENGINE_DATA_DIR) / folder, game_ / folder, fs::copy_options::recursive);
        // Yamagi Quake II refuses to run as root; it then runs as nobody, with a home of its own
        // (where it writes its settings) and the game folder readable to all.
        const fs::path home = root_.path() / "home";
        fs::create_directories(home);
        fs::permissions(home, fs::perms::all);
        fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        const std::string as_user = ::getuid() == 0
            ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
            : "";
        install("Quake2", as_user + "/usr/lib/yamagi-quake2/quake2",
                "-datadir '" + game_.string() + "' +set s_initsound 0 +set fs_debug 1");
    }

    // The player's choice: the game stays when the demo has played.
    void stay_in_game() {
        std::ofstream(root_.path() / "reelrun" / "reelrun.ini", std::ios::app) << "WhenDemoEnds=Stay\n";
    }

    // A game that stays is still there a while after the demo's end, and Reelrun waits for it;
    // the test then ends it, and Reelrun cleans up.
    void expect_the_game_stays(Program& program, const fs::path& output) {
        std::this_thread::sleep_for(5s);
        const int engine = std::stoi(read_file(root_.path() / "engine.pid"));
        EXPECT_EQ(::kill(engine, 0), 0) << "the game quit, but the player stays\n"
                                        << read_file(output);
        EXPECT_EQ(program.wait_for_exit(0s), -1) << "Reelrun ended while the game plays";
        // As the player quits; an engine whose exit hangs on its way out (ezQuake, once in a
        // few runs, after "Received signal 15") is ended for good, as the task manager would.
        ::kill(engine, SIGTERM);
        int status = program.wait_for_exit(10s);
        if (status == -1) {
            ::kill(engine, SIGKILL);
            status = program.wait_for_exit(30s);
        }
        EXPECT_EQ(status, 0) << read_file(output);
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

// Quake plays the demo to its end and then quits by itself: the playback script's demo loop runs
// "quit" when the demo ends. A player who stays gets the plain script: the game stays in its
// console, where it looks for the next demo of its start-up script's loop (Reelrun's pak holds a
// script without one, which both engines read instead of the game's).
struct QuakeEngine {
    const char* name;
    const char* engine;
    const char* options;
    const char* demo;
    const char* playing;  // what the engine says as it starts the demo
    bool stays = false;   // the player's choice: stay in the game at the end
};

void PrintTo(const QuakeEngine& c, std::ostream* out) { *out << c.name; }

class QuakeEngines : public Engines, public ::testing::WithParamInterface<QuakeEngine> {};

TEST_P(QuakeEngines, PlayTheStagedQuakeDemoToItsEndAndEndAsChosen) {
    install("Quake1", GetParam().engine, GetParam().options);
    if (GetParam().stays) stay_in_game();
    const auto before = data_folder(game_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun", demo(GetParam().demo).string(), output);

    ASSERT_TRUE(wait_for_text(output, GetParam().playing, 60s)) << read_file(output);
    EXPECT_TRUE(wait_for_text(output, "Reelrun test demo: progs/", 60s)) << read_file(output);
    EXPECT_TRUE(wait_for_text(output, "Reelrun test demo: the end", 60s)) << read_file(output);
    if (GetParam().stays) {
        EXPECT_TRUE(wait_for_text(output, "No demos listed with startdemos", 60s))
            << read_file(output);
        expect_the_game_stays(program, output);
    } else {
        EXPECT_EQ(program.wait_for_exit(30s), 0) << "the game did not quit at the demo's end\n"
                                                  << read_file(output);
    }
    const std::string console = read_file(output);
    EXPECT_EQ(console.find("not found"), std::string::npos) << console;
    EXPECT_EQ(console.find("demo1"), std::string::npos) << console;
    EXPECT_EQ(data_folder(game_), before);
}

// QuakeSpasm that cannot open its video ends in a second with an error: Reelrun says which game
// ended how, with what the engine printed last, and the game's folder is as it was.
TEST_F(Engines, AnEngineThatCannotStartIsNamedWithWhatItPrinted) {
    install("Quake1", "env SDL_VIDEODRIVER=no-such-driver /usr/games/quakespasm", "-nosound");
    const auto before = data_folder(game_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun", demo("quake.dem").string(), output);
    EXPECT_EQ(program.wait_for_exit(60s), 1) << read_file(output);
    const std::string said = read_file(output);
    EXPECT_NE(said.find("Quake (start-engine) ended at once with exit status 1. The last lines it "
                        "printed:"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Couldn't init SDL video: no-such-driver not available"), std::string::npos)
        << said;
    EXPECT_EQ(data_folder(game_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Debian, QuakeEngines,
    ::testing::Values(QuakeEngine{"QuakeSpasm", "/usr/games/quakespasm", "-nosound", "quake.dem",
                                  "Playing demo from tempdemo.dem."},
                      QuakeEngine{"QuakeSpasmCompressed", "/usr/games/quakespasm", "-nosound",
                                  "quake.dem.gz", "Playing demo from tempdemo.dem."},
                      QuakeEngine{"DarkPlaces", "/usr/games/darkplaces", "-nosound", "quake.dem",
                                  "Playing demo tempdemo.dem."},
                      QuakeEngine{"DarkPlacesCompressed", "/usr/games/darkplaces", "-nosound",
                                  "quake.dem.gz", "Playing demo tempdemo.dem."},
                      // Shaped as players' recordings are: the usual models and sprites.
                      QuakeEngine{"QuakeSpasmRecording", "/usr/games/quakespasm", "-nosound",
                                  "quake-recording.dem", "Playing demo from tempdemo.dem."},
                      QuakeEngine{"DarkPlacesRecording", "/usr/games/darkplaces", "-nosound",
                                  "quake-recording.dem", "Playing demo tempdemo.dem."},
                      // Played straight out of a zip archive as players download them.
                      QuakeEngine{"QuakeSpasmFromZip", "/usr/games/quakespasm", "-nosound",
                                  "quake-pack.zip", "Playing demo from tempdemo.dem."},
                      // Rebuilt from DZip's packed form.
                      QuakeEngine{"QuakeSpasmFromDzip", "/usr/games/quakespasm", "-nosound",
                                  "e1m1-run.dz", "Playing demo from tempdemo.dem."},
                      QuakeEngine{"QuakeSpasmStays", "/usr/games/quakespasm", "-nosound",
                                  "quake-recording.dem", "Playing demo from tempdemo.dem.", true},
                      QuakeEngine{"DarkPlacesStays", "/usr/games/darkplaces", "-nosound",
                                  "quake.dem.gz", "Playing demo tempdemo.dem.", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Played in a mod whose own start-up script, loose or in the mod's pak, has a demo loop of its own:
// the game comes ahead of id1 on the search path, and still quits at the demo's end.
struct ModEngine {
    const char* name;
    const char* engine;
    const char* playing;
    bool script_in_a_pak;
    // The mod is in the engine's folder in the home (DarkPlaces': $HOME/.darkplaces), not beside
    // the data.
    bool in_the_home = false;
};

void PrintTo(const ModEngine& c, std::ostream* out) { *out << c.name; }

class QuakeEnginesInAMod : public Engines, public ::testing::WithParamInterface<ModEngine> {};

TEST_P(QuakeEnginesInAMod, QuitAtTheDemosEndWhateverStartUpScriptTheModHas) {
    install("Quake1", GetParam().engine, "-nosound", fs::path(GetParam().engine).filename());
    const std::string mods_script =
        "exec default.cfg\nexec config.cfg\nexec autoexec.cfg\nstuffcmds\nstartdemos modintro\n";
    const fs::path home = root_.path() / "home";
    const fs::path mod =
        GetParam().in_the_home ? home / ".darkplaces" / "reelmod" : game_ / "reelmod";
    fs::create_directories(mod);
    fs::create_directories(home);
    if (GetParam().script_in_a_pak)
        write_file(mod / "pak0.pak", quake_pak({{"quake.rc", mods_script}}));
    else
        write_file(mod / "quake.rc", mods_script);
    const auto before = listing(game_);
    const auto home_before = listing(home);
    const fs::path output = root_.path() / "output.txt", answer = root_.path() / "mod.txt";
    write_file(answer, "reelmod\n");  // the Mod chooser's answer
    Program program(root_.path() / "reelrun" / "reelrun", {"-mod", demo("quake.dem").string()},
                    output, answer);

    ASSERT_TRUE(wait_for_text(output, GetParam().playing, 60s)) << read_file(output);
    EXPECT_TRUE(wait_for_text(output, "Reelrun test demo: the end", 60s)) << read_file(output);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << "the game did not quit at the demo's end\n"
                                              << read_file(output);
    const std::string console = read_file(output);
    EXPECT_EQ(console.find("modintro"), std::string::npos) << console;
    auto after = listing(game_);
    for (const char* written : {"id1/config.cfg", "reelmod/config.cfg"}) after.erase(written);
    EXPECT_EQ(after, before);
    // The engine's own files in the home (its settings) may be new; nothing of the mod's changed.
    auto home_after = listing(home);
    for (auto file = home_after.begin(); file != home_after.end();)
        file = home_before.count(file->first) == 0 && !file->first.ends_with(".pak") &&
                       !file->first.ends_with("quake.rc")
                   ? home_after.erase(file)
                   : std::next(file);
    EXPECT_EQ(home_after, home_before);
}

INSTANTIATE_TEST_SUITE_P(
    Debian, QuakeEnginesInAMod,
    ::testing::Values(ModEngine{"QuakeSpasmLooseScript", "/usr/games/quakespasm",
                                "Playing demo from tempdemo.dem.", false},
                      ModEngine{"QuakeSpasmScriptInAPak", "/usr/games/quakespasm",
                                "Playing demo from tempdemo.dem.", true},
                      ModEngine{"DarkPlacesLooseScript", "/usr/games/darkplaces",
                                "Playing demo tempdemo.dem.", false},
                      ModEngine{"DarkPlacesScriptInAPak", "/usr/games/darkplaces",
                                "Playing demo tempdemo.dem.", true},
                      ModEngine{"DarkPlacesModInTheHome", "/usr/games/darkplaces",
                                "Playing demo tempdemo.dem.", true, true},
                      ModEngine{"DarkPlacesModInTheHomeLooseScript", "/usr/games/darkplaces",
                                "Playing demo tempdemo.dem.", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The QuakeWorld client plays the demo to its end and then quits by itself: a QuakeWorld demo
// through the end block Reelrun writes over its final frame, a multi-view demo through the frame
// Reelrun writes over its final frame or, ending otherwise, through the trigger the client runs at
// a demo's end, which the playback script sets when the player has none.
struct QuakeWorldCase {
    const char* name;
    const char* demo;
    const char* playing;
    bool stays = false;  // the player's choice: stay in the game at the end
    // The player has a trigger of their own for a demo's end, and the client saves the settings
    // when it quits.
    bool own_trigger = false;
};

void PrintTo(const QuakeWorldCase& c, std::ostream* out) { *out << c.name; }

class EzQuake : public Engines, public ::testing::WithParamInterface<QuakeWorldCase> {};

TEST_P(EzQuake, PlaysTheStagedDemoToItsEndAndEndsAsChosen) {
    // ezQuake's own files beside the game data, as its Debian start script links them.
    fs::copy("/usr/share/games/ezquake", game_ / "ezquake", fs::copy_options::recursive);
    // -condebug writes the console to qw/qconsole.log, but only into a folder that is there.
    fs::create_directories(game_ / "qw");
    install("QW-2.2", "/usr/lib/games/ezquake/ezquake",
            "-basedir '" + game_.string() + "' -nosound -condebug");
    if (GetParam().stays) stay_in_game();
    const fs::path settings = game_ / "ezquake" / "configs" / "config.cfg";
    const std::string own_trigger = "alias f_demoend \"echo Reelrun test: the player's trigger\"";
    if (GetParam().own_trigger) {
        fs::create_directories(settings.parent_path());
        write_file(settings, own_trigger + "\ncfg_save_onquit 1\n");
    }
    const auto before = data_folder(game_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun", demo(GetParam().demo).string(), output);

    const fs::path log = game_ / "qw" / "qconsole.log";
    if (GetParam().stays) {
        EXPECT_TRUE(wait_for_text(log, "Reelrun test demo: the end", 90s)) << read_file(log);
        expect_the_game_stays(program, output);
    } else {
        EXPECT_EQ(program.wait_for_exit(90s), 0) << "the client did not quit at the demo's end\n"
                                                  << read_file(output);
    }
    const std::string console = read_file(log);
    EXPECT_NE(console.find(GetParam().playing), std::string::npos) << console;
    EXPECT_NE(console.find("Reelrun test demo: progs/"), std::string::npos) << console;
    EXPECT_NE(console.find("Reelrun test demo: the end"), std::string::npos) << console;
    EXPECT_EQ(data_folder(game_), before);
    if (GetParam().own_trigger) {
        // The client ran the player's trigger at the demo's end and saved it as it was.
        EXPECT_NE(console.find("Reelrun test: the player's trigger"), std::string::npos) << console;
        EXPECT_NE(console.find("Saving configuration"), std::string::npos) << console;
        const std::string saved = read_file(settings);
        EXPECT_NE(saved.find("alias f_demoend"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"echo Reelrun test: the player's trigger\""), std::string::npos)
            << saved;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Demos, EzQuake,
    ::testing::Values(
        QuakeWorldCase{"QuakeWorldDemo", "quakeworld.qwd", "Playing demo from tempdemo.qwd"},
        QuakeWorldCase{"CompressedQuakeWorldDemo", "quakeworld.qwd.gz",
                       "Playing demo from tempdemo.qwd"},
        QuakeWorldCase{"MultiviewDemo", "quakeworld.mvd", "Playing demo from tempdemo.mvd"},
        QuakeWorldCase{"MultiviewDemoKeepsThePlayersTrigger", "quakeworld.mvd",
                       "Playing demo from tempdemo.mvd", false, true},
        QuakeWorldCase{"MultiviewDemoEndingOtherwise", "quakeworld-other-end.mvd",
                       "Playing demo from tempdemo.mvd"},
        QuakeWorldCase{"RecordingShapedDemo", "quakeworld-recording.qwd",
                       "Playing demo from tempdemo.qwd"},
        QuakeWorldCase{"CompressedMultiviewDemo", "quakeworld.mvd.gz",
                       "Playing demo from tempdemo.mvd"},
        QuakeWorldCase{"QuakeWorldDemoFromZip", "quakeworld-pack.zip",
                       "Playing demo from tempdemo.qwd"},
        QuakeWorldCase{"QuakeWorldDemoFromDzip", "quakeworld-match.dz",
                       "Playing demo from tempdemo.qwd"},
        QuakeWorldCase{"QuakeWorldDemoStays", "quakeworld-recording.qwd",
                       "Playing demo from tempdemo.qwd", true},
        QuakeWorldCase{"MultiviewDemoStays", "quakeworld.mvd", "Playing demo from tempdemo.mvd",
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

// Quake II demos and a cinematic, each played to its end: the server then runs "nextserver", the
// game quits by itself, and Reelrun cleans up. Yamagi names every file it opens (fs_debug), so the
// console shows what was played, and from where.
struct Quake2Case {
    const char* name;
    const char* demo;
    std::vector<std::string> opened;  // console lines that must appear, in order
    bool stays = false;  // the player's choice: stay in the game at the end
};

void PrintTo(const Quake2Case& c, std::ostream* out) { *out << c.name; }

class YamagiQuake2 : public Engines, public ::testing::WithParamInterface<Quake2Case> {};

TEST_P(YamagiQuake2, PlaysTheStagedFileToItsEndAndEndsAsChosen) {
    install_quake2();
    if (GetParam().stays) stay_in_game();
    const auto before = listing(game_);
    const fs::path output = root_.path() / "output.txt";
    Program program(root_.path() / "reelrun" / "reelrun", demo(GetParam().demo).string(), output);

    if (GetParam().stays) {
        // A cinematic prints nothing of its own; it lasts a second, well inside the wait below.
        const bool cinematic = std::string(GetParam().demo).ends_with(".cin");
        EXPECT_TRUE(wait_for_text(output, cinematic ? "'video/tempdemo.cin' (found in"
                                                    : "Reelrun test demo: the end",
                                  90s))
            << read_file(output);
        expect_the_game_stays(program, output);
    } else {
        EXPECT_EQ(program.wait_for_exit(90s), 0) << "the game did not quit at the end\n"
                                                  << read_file(output);
    }
    const std::string console = read_file(output);
    std::size_t at = 0;
    for (const std::string& line : GetParam().opened) {
        at = console.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << console;
    }
    EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
    EXPECT_EQ(listing(game_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, YamagiQuake2,
    ::testing::Values(
        Quake2Case{"DemoOfTheBaseGame", "quake2.dm2",
                   {"'demos/tempdemo.dm2' (found in", "Reelrun test demo: world/",
                    "'maps/reelrun.bsp' (found in", "'models/reelrun/tris.md2' (found in"}},
        // Shaped as players' recordings are: models, sprites and their pictures, the map's
        // texture.
        Quake2Case{"RecordingShapedDemo", "quake2-recording.dm2",
                   {"'demos/tempdemo.dm2' (found in", "'maps/base1.bsp' (found in",
                    "'textures/reelrun/plain.wal' (found in",
                    "'models/weapons/v_blast/tris.md2' (found in",
                    "'sprites/s_explod.sp2' (found in", "'sprites/s_explod_0.pcx' (found in"}},
        Quake2Case{"CompressedDemo", "quake2.dm2.gz",
                   {"'demos/tempdemo.dm2' (found in", "Reelrun test demo: world/",
                    "'maps/reelrun.bsp' (found in"}},
        Quake2Case{"DemoOfAMod", "quake2-mod.dm2",
                   {"Using '", "reelmod' for writing", "'demos/tempdemo.dm2' (found in",
                    "'maps/reelmod.bsp' (found in", "/reelmod').",
                    "'models/reelrun/tris.md2' (found in"}},
        Quake2Case{"Cinematic", "quake2.cin", {"'video/tempdemo.cin' (found in"}},
        Quake2Case{"DemoFromZip", "quake2-pack.zip",
                   {"'demos/tempdemo.dm2' (found in", "'maps/base1.bsp' (found in",
                    "Reelrun test demo: the end"}},
        Quake2Case{"DemoFromDzip", "quake2-run.dz",
                   {"'demos/tempdemo.dm2' (found in", "'maps/base1.bsp' (found in",
                    "Reelrun test demo: the end"}},
        Quake2Case{"DemoStays", "quake2-recording.dm2",
                   {"'demos/tempdemo.dm2' (found in", "Reelrun test demo: the end"}, true},
        Quake2Case{"CinematicStays", "quake2.cin", {"'video/tempdemo.cin' (found in"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
