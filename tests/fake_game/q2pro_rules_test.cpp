// The stand-in's Q2PRO rules, and the shipped Quake II scripts followed by them: a script Q2PRO
// could not follow to the demo's end fails here.
#include "fake_game/q2pro_rules.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using namespace testing_support;

// Reads the script from the data folder itself, so an edit to a shipped script is followed by
// these tests without a second copy to keep in step.
std::string shipped(const std::string& name) {
    return read_file(std::string(SUPPORT_DATA_DIR) + "/" + name);
}

struct StartUpCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the
    // list and made of letters, digits or underscores.
    const char* name;
    std::string script;                 // staged as baseq2/play.cfg
    std::vector<std::string> commands;  // the command line's, before "exec play.cfg"
    // Empty when no demo should open; the test then also expects found to be false.
    std::string opened;
    bool multiview;
    std::string at_the_end;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartUpCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

// The plain TESTs further down use the same suite name without this fixture. They don't clash when
// run, because the parameterised ones are registered under the prefix "Scripts/".
class Q2proRules : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(Q2proRules, FollowItsSource) {
    TempDir base;
    write_file(base.path() / "baseq2" / "demos" / "client.dm2", "a client's demo");
    write_file(base.path() / "baseq2" / "demos" / "match.mvd2", quake2_multiview_demo({"q2dm1"}));
    // Two levels give two changes, one to q2dm8 and one to the waiting room, which lets the
    // counting cases tell a quit at the first from a quit at the second.
    write_file(base.path() / "baseq2" / "demos" / "maps.mvd2",
               quake2_multiview_demo({"q2dm1", "q2dm8"}));
    write_file(base.path() / "reelmod" / "demos" / "client.dm2", "the mod's");
    const StartUpCase& c = GetParam();
    write_file(base.path() / "baseq2" / "play.cfg", c.script);
    std::vector<std::string> commands = c.commands;
    // Goes last because the commands run in order: "set game reelmod" has to take effect before
    // the script looks for a demo, and "set left 2" before the script's trigger counts it down.
    commands.push_back("exec play.cfg");
    const Q2proPlayback playback = FollowQ2proStartUp(base.path(), {}, commands);
    EXPECT_EQ(playback.opened, c.opened);
    EXPECT_EQ(playback.found, !c.opened.empty());
    EXPECT_EQ(playback.multiview, c.multiview);
    EXPECT_EQ(playback.at_the_end, c.at_the_end);
}

// The inner quotes keep the ';' and $left inside the variable until a level change runs it. With
// left at 2, the first change makes it 1 and the second makes it 0 and quits, after both levels;
// with left at 1, the first change already quits.
const char* const kQuitsAfterTheLevels =
    "set cl_changemapcmd \"dec left; if $left == 0 then quit\"\nmvdplay maps\n";

// In the unquoted case the ';' ends the "set", so the "if" runs at once, while left is still 2,
// and does nothing. Only "dec left" stays as the trigger, and the game never quits.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Q2proRules,
    ::testing::Values(
        // "demomap" becomes "demo ... compat"; nextserver runs at the end, once emptied by it.
        StartUpCase{"DemomapThenNextserverQuits",
                    "demomap client.dm2\nset nextserver quit",
                    {},
                    "baseq2/demos/client.dm2",
                    false,
                    "quit"},
        StartUpCase{"NextserverBeforeDemomapIsLost",
                    "set nextserver quit\ndemomap client.dm2",
                    {},
                    "baseq2/demos/client.dm2",
                    false,
                    "stays in the console"},
        StartUpCase{"DemoWaitStaysOnTheLastFrame",
                    "set cl_demowait 1\ndemo client\nset nextserver quit",
                    {},
                    "baseq2/demos/client.dm2",
                    false,
                    "stays on the last frame"},
        StartUpCase{"DemomapOfAMissingDemoPlaysNothing",
                    "demomap gone.dm2",
                    {},
                    "",
                    false,
                    "stays in the console"},
        // A mod's folder comes first.
        StartUpCase{"TheModsDemoFirst",
                    "demo client.dm2",
                    {"set game reelmod"},
                    "reelmod/demos/client.dm2",
                    false,
                    "stays in the console"},
        // "demo" hands a multi-view demo to mvdplay, which adds ".mvd2" to a bare name.
        StartUpCase{"DemoHandsAMultiviewDemoOn",
                    "demo match.mvd2",
                    {},
                    "baseq2/demos/match.mvd2",
                    true,
                    "stays in the waiting room"},
        StartUpCase{"MvdplayAddsItsExtension",
                    "mvdplay -n tv match",
                    {},
                    "baseq2/demos/match.mvd2",
                    true,
                    "stays in the waiting room"},
        StartUpCase{"MvdplayIgnoresAClientsDemoName",
                    "mvdplay client.dm2",
                    {},
                    "",
                    false,
                    "stays in the console"},
        // The change to the waiting room runs cl_changemapcmd, as each map change does; the
        // variable in quotes is read when it runs.
        StartUpCase{"ChangesCountedToTheWaitingRoom",
                    kQuitsAfterTheLevels,
                    {"set left 2"},
                    "baseq2/demos/maps.mvd2",
                    true,
                    "quit"},
        StartUpCase{"QuittingAtTheFirstChangeCutsTheDemoShort",
                    kQuitsAfterTheLevels,
                    {"set left 1"},
                    "baseq2/demos/maps.mvd2",
                    true,
                    "quit after level 1 of 2"},
        StartUpCase{"AnUnquotedTriggerSplitsInTheScript",
                    "set cl_changemapcmd dec left; if $left == 1 then quit\nmvdplay maps",
                    {"set left 2"},
                    "baseq2/demos/maps.mvd2",
                    true,
                    "stays in the waiting room"},
        StartUpCase{"ElseBranch",
                    "if 1 == 2 then quit else demo client",
                    {},
                    "baseq2/demos/client.dm2",
                    false,
                    "stays in the console"}),
    [](const auto& info) { return std::string(info.param.name); });

// The script exists only in the home folder, so this also shows that "exec" searches there. The
// "home " in front of the opened path tells the two copies of client.dm2 apart.
TEST(Q2proRules, TheHomeFolderIsSearchedFirst) {
    TempDir base, home;
    write_file(base.path() / "baseq2" / "demos" / "client.dm2", "in the data");
    write_file(home.path() / "baseq2" / "demos" / "client.dm2", "in the home");
    write_file(home.path() / "baseq2" / "play.cfg", "demomap client.dm2\nset nextserver quit");
    const Q2proPlayback playback = FollowQ2proStartUp(base.path(), home.path(), {"exec play.cfg"});
    EXPECT_EQ(playback.opened, "home baseq2/demos/client.dm2");
    EXPECT_EQ(playback.at_the_end, "quit");
}

// The count has to equal the number of maps the demo was built from, and bytes that are no
// multi-view demo count as 0 levels.
TEST(Q2proRules, LevelsOfAMultiviewDemo) {
    EXPECT_EQ(MultiviewLevels(quake2_multiview_demo({"q2dm1"})), 1);
    EXPECT_EQ(MultiviewLevels(quake2_multiview_demo({"q2dm1", "q2dm8", "q2dm2"})), 3);
    EXPECT_EQ(MultiviewLevels("a client's demo"), 0);
}

// The scripts as shipped, staged where the launchers stage them, with the command line they get.
struct ShippedCase {
    const char* name;
    // Its first letters choose the staged names: "dm2-cfg.txt" goes with tempdemo.dm2 and
    // dm2_play.cfg, anything else with the mvd2 pair.
    std::string script;
    std::string demo;
    // For a multi-view demo, reelrun_levels has to match the number of maps in the demo.
    std::vector<std::string> commands;
    std::string at_the_end;
};

void PrintTo(const ShippedCase& c, std::ostream* out) { *out << c.name; }

class ShippedScriptsInQ2pro : public ::testing::TestWithParam<ShippedCase> {};

// A script that names another demo file than the staged one fails on the opened path, and one that
// stops early fails on the ending, which would read "quit after level N of M" instead of "quit".
TEST_P(ShippedScriptsInQ2pro, PlayToTheEnd) {
    const ShippedCase& c = GetParam();
    TempDir base;
    const std::string staged = c.script.starts_with("dm2") ? "tempdemo.dm2" : "tempdemo.mvd2";
    write_file(base.path() / "baseq2" / "demos" / staged, c.demo);
    const std::string config = c.script.starts_with("dm2") ? "dm2_play.cfg" : "mvd2_play.cfg";
    write_file(base.path() / "baseq2" / config, shipped(c.script));
    std::vector<std::string> commands = c.commands;
    // The variables must be set before the script that may read them runs.
    commands.push_back("exec " + config);
    const Q2proPlayback playback = FollowQ2proStartUp(base.path(), {}, commands);
    EXPECT_EQ(playback.opened, "baseq2/demos/" + staged);
    EXPECT_EQ(playback.at_the_end, c.at_the_end);
}

// Three maps make three changes, two between maps and one to the waiting room, so a count of 3
// lets the last map play out.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ShippedScriptsInQ2pro,
    ::testing::Values(
        ShippedCase{"ClientDemoQuits", "dm2-cfg.txt", "demo", {}, "quit"},
        ShippedCase{"ClientDemoStays", "dm2-stay-cfg.txt", "demo", {}, "stays in the console"},
        ShippedCase{"MultiviewDemoQuits",
                    "mvd2-cfg.txt",
                    quake2_multiview_demo({"q2dm1"}),
                    {"set reelrun_levels 1"},
                    "quit"},
        ShippedCase{"MultiviewDemoOfThreeMapsQuitsAfterTheThird",
                    "mvd2-cfg.txt",
                    quake2_multiview_demo({"q2dm1", "q2dm8", "q2dm2"}),
                    {"set reelrun_levels 3"},
                    "quit"},
        ShippedCase{"MultiviewDemoStays",
                    "mvd2-stay-cfg.txt",
                    quake2_multiview_demo({"q2dm1"}),
                    {"set reelrun_levels 1"},
                    "stays in the waiting room"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
