// A game whose program sits apart from its data (an engine in /usr/games playing
// /usr/share/games/quake, a source port playing a Steam library): the engine is told where the
// data is with its own option, starts in that folder, and the demo is staged there.
#include <gtest/gtest.h>

#include "launch_fixture.h"

namespace {

using namespace testing_support;
using namespace std::string_literals;

struct DataApartCase {
    const char* name;
    std::string key;
    std::string program;  // the engine's file name, which tells its option
    std::string data_folder;
    std::string demo_name;
    std::string demo_bytes;
    std::string option;  // the option before the data's folder
    std::string staged;  // what the game finds in its data folder
};

void PrintTo(const DataApartCase& c, std::ostream* out) { *out << c.name; }

class DataApart : public LaunchFixture, public ::testing::WithParamInterface<DataApartCase> {};

TEST_P(DataApart, TheEngineIsToldWhereItsDataIsAndFindsTheDemoThere) {
    const DataApartCase& c = GetParam();
    // A blank in the folder's name: the option's folder stays one word.
    const fs::path data = root_.path() / "games data" / c.key;
    fs::create_directories(data / c.data_folder);
    install(c.key, "engines", c.program, {});
    platform::ini_write("Reelrun", c.key + "-Data", data.string(),
                        (program_ / "reelrun.ini").string());
    const auto before = listing(data);

    RunResult result = run(demo(c.demo_name, c.demo_bytes).string());

    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("argv: " + c.option + " " + data.string() + " +"),
              std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("cwd: " + data.string() + "\n"), std::string::npos)
        << result.game_log;
    EXPECT_NE(result.game_log.find("file: " + c.staged + " "), std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(data), before);
    EXPECT_EQ(listing(root_.path() / "engines").size(), 1u) << "only the program beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DataApart,
    ::testing::Values(
        DataApartCase{"QuakeSpasm", "Quake1", "quakespasm", "id1", "a.dem", "xx progs/player.mdl",
                      "-basedir", "id1/tempdemo.dem"},
        DataApartCase{"DarkPlaces", "Quake1", "darkplaces", "id1", "a.dem", "xx progs/player.mdl",
                      "-basedir", "id1/pak1.pak"},
        DataApartCase{"EzQuake", "QW-2.2", "ezquake-linux-x86_64", "id1", "a.qwd",
                      "progs/\\*version\\2.40\\" + std::string(16, 'q') +
                          quakeworld_final_frame(),
                      "-basedir", "id1/tempdemo.qwd"},
        DataApartCase{"YamagiQuake2", "Quake2", "yquake2", "baseq2", "a.dm2",
                      "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01\0world/x"s, "-datadir",
                      "baseq2/demos/tempdemo.dm2"},
        // Quake II of id's reads its base folder as a variable.
        DataApartCase{"Quake2", "Quake2", "quake2.exe", "baseq2", "a.dm2",
                      "\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01\0world/x"s, "+set basedir",
                      "baseq2/dm2_play.cfg"}),
    [](const auto& info) { return std::string(info.param.name); });

// A data folder that is the program's own folder, as a Windows game folder is: no option, as
// before.
TEST_F(LaunchFixture, DataFolderBesideTheProgramNeedsNoOption) {
    const fs::path game = install("Quake1", "game", "quakespasm", {"id1"});
    platform::ini_write("Reelrun", "Quake1-Data", game.string(), (program_ / "reelrun.ini").string());

    RunResult result = run(demo("a.dem", "xx progs/player.mdl").string());

    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("argv: +exec dem_play.cfg -nojoy -noipx\n"), std::string::npos)
        << result.game_log;
}

// The data folder named in the settings is not there: the message names it and stages nothing.
TEST_F(LaunchFixture, MissingDataFolderIsNamed) {
    install("Quake1", "engines", "quakespasm", {});
    const fs::path data = root_.path() / "quake";
    fs::create_directories(data);
    platform::ini_write("Reelrun", "Quake1-Data", data.string(), (program_ / "reelrun.ini").string());

    RunResult result = run(demo("a.dem", "xx progs/player.mdl").string());

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(), "Reelrun cannot find the folder " + (data / "id1").string() +
                                    ". Check the location of Quake in Reelrun Options.");
    EXPECT_TRUE(fs::is_empty(data));
}

}  // namespace
