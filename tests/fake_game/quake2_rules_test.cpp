// The stand-in's Quake II rules, and the shipped Quake II and cinematic scripts followed by them:
// a script the real game could not follow fails here.
#include <gtest/gtest.h>

#include "fake_game/quake2_rules.h"
#include "test_support.h"

namespace {

using namespace testing_support;

// One table row holds a script and the three results expected of it, and the parameterized test
// runs each row against the same small game folder. The tests after it run script files read from
// SUPPORT_DATA_DIR through the same function, with the demo or cinematic staged in the folder its
// kind is opened from. Files are written before the script is followed, because the lookup reads
// the disk.
struct ScriptCase {
    const char* name;
    std::string script;
    std::string opened;
    bool found;
    std::string at_the_end;
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the struct's raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class Quake2Rules : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Quake2Rules, FollowTheReleasedSource) {
    TempDir game;
    write_file(game.path() / "baseq2" / "tempdemo.dm2", "demo");
    // The mixed case is deliberate: the scripts ask for "tempdemo.cin", so the cinematic cases
    // pass on a case-sensitive file system only if the lookup ignores case.
    write_file(game.path() / "baseq2" / "TempDemo.Cin", "cinematic");
    // This name exists only under demos, while tempdemo.dm2 lies only beside it, so a wrong search
    // folder shows up in the found flag.
    write_file(game.path() / "baseq2" / "demos" / "staged.dm2", "demo");
    const ScriptCase& c = GetParam();
    Quake2Playback playback = FollowQuake2Script(game.path() / "baseq2", c.script);
    EXPECT_EQ(playback.opened, c.opened);
    EXPECT_EQ(playback.found, c.found);
    EXPECT_EQ(playback.at_the_end, c.at_the_end);
}

// The lambda at the end turns each case's name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Quake2Rules,
    ::testing::Values(
        // Demos are looked for in demos/, cinematics in video/.
        ScriptCase{"DemoBesideTheScript", "demomap tempdemo.dm2", "demos/tempdemo.dm2", false,
                   "killserver"},
        ScriptCase{"DemoInTheDemosFolder", "demomap staged.dm2", "demos/staged.dm2", true,
                   "killserver"},
        ScriptCase{"DemoOneFolderUp", "demomap ../tempdemo.dm2", "tempdemo.dm2", true,
                   "killserver"},
        ScriptCase{"CinematicOneFolderUp", "map ../tempdemo.cin", "tempdemo.cin", true,
                   "killserver"},
        ScriptCase{"OutsideTheDataFolder", "demomap ../../tempdemo.dm2", "../tempdemo.dm2", false,
                   "killserver"},
        // Every map command empties nextserver: only a later "set" survives.
        ScriptCase{"NextserverBeforeTheMapIsLost", "set nextserver quit\r\ndemomap ../tempdemo.dm2",
                   "tempdemo.dm2", true, "killserver"},
        ScriptCase{"NextserverAfterTheMapSurvives",
                   "demomap ../tempdemo.dm2\r\nset nextserver quit", "tempdemo.dm2", true, "quit"},
        ScriptCase{"SemicolonsSeparate", "map ../tempdemo.cin; set nextserver quit",
                   "tempdemo.cin", true, "quit"},
        ScriptCase{"CommentIsNoCommand", "// demomap x.dm2\nmap ../tempdemo.cin // the intro",
                   "tempdemo.cin", true, "killserver"},
        ScriptCase{"PlusSetsTheNextLevel", "map ../tempdemo.cin+base1", "tempdemo.cin", true,
                   "gamemap \"base1\""},
        ScriptCase{"ALevelPlaysNoDemo", "map base1\nset nextserver quit", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The scripts as shipped, staged where the launchers stage them.
TEST(ShippedScripts, QuakeIIAndSinDemosPlayAndQuit) {
    // The same script must work in both data folders; the folder's name is added to each failure
    // message to tell the two rounds apart.
    for (const char* data_folder : {"baseq2", "base"}) {
        TempDir game;
        write_file(game.path() / data_folder / "demos" / "tempdemo.dm2", "demo");
        Quake2Playback playback = FollowQuake2Script(
            game.path() / data_folder, read_file(std::string(SUPPORT_DATA_DIR) + "/dm2-cfg.txt"));
        EXPECT_EQ(playback.opened, "demos/tempdemo.dm2") << data_folder;
        EXPECT_TRUE(playback.found) << data_folder;
        // "quit" comes out only if the script sets nextserver after its map command, since that
        // command overwrites an earlier value.
        EXPECT_EQ(playback.at_the_end, "quit") << data_folder;
    }
}

TEST(ShippedScripts, CinematicPlaysAndQuits) {
    TempDir game;
    write_file(game.path() / "baseq2" / "video" / "tempdemo.cin", "cinematic");
    Quake2Playback playback = FollowQuake2Script(
        game.path() / "baseq2", read_file(std::string(SUPPORT_DATA_DIR) + "/cin-cfg.txt"));
    // The path is compared as well as the flag, so a script that opened some other existing file
    // would still fail.
    EXPECT_EQ(playback.opened, "video/tempdemo.cin");
    EXPECT_TRUE(playback.found);
    EXPECT_EQ(playback.at_the_end, "quit");
}

}  // namespace
