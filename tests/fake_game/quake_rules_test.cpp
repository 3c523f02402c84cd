// The stand-in's Quake and Hexen II rules, and the shipped playback scripts followed by them: a
// script the real games could not follow fails here.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "fake_game/quake_rules.h"
#include "test_support.h"

namespace {

using namespace testing_support;

struct ScriptCase {
    const char* name;
    QuakeFamily family;
    std::string script;
    std::string opened;
    bool found;
    std::string at_the_end;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class QuakeRules : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(QuakeRules, FollowTheEnginesSource) {
    TempDir game;
    write_file(game.path() / "id1" / "TempDemo.dem", "demo");
    const ScriptCase& c = GetParam();
    QuakePlayback playback = FollowQuakeScript(c.family, game.path() / "id1", c.script);
    EXPECT_EQ(playback.opened, c.opened);
    EXPECT_EQ(playback.found, c.found);
    EXPECT_EQ(playback.at_the_end, c.at_the_end);
}

// Ironwail's startdemos puts its main menu over the loop's demos; a demo played outside the loop
// has no menu over it.
TEST(QuakeRules, IronwailShowsItsMenuOverTheLoopsDemos) {
    TempDir game;
    write_file(game.path() / "id1" / "tempdemo.dem", "demo");
    EXPECT_TRUE(FollowQuakeScript(QuakeFamily::Ironwail, game.path() / "id1", "startdemos tempdemo")
                    .menu_over_the_demo);
    EXPECT_FALSE(FollowQuakeScript(QuakeFamily::Quake, game.path() / "id1", "startdemos tempdemo")
                     .menu_over_the_demo);
    EXPECT_FALSE(FollowQuakeScript(QuakeFamily::Ironwail, game.path() / "id1", "playdemo tempdemo")
                     .menu_over_the_demo);
}

constexpr QuakeFamily Q = QuakeFamily::Quake;
constexpr QuakeFamily H = QuakeFamily::HexenII;
constexpr QuakeFamily I = QuakeFamily::Ironwail;

INSTANTIATE_TEST_SUITE_P(
    Scripts, QuakeRules,
    ::testing::Values(
        // Without a loop the game leaves the finished demo and stays.
        ScriptCase{"PlainPlaydemo", Q, "playdemo tempdemo", "tempdemo.dem", true,
                   "stays in the console"},
        ScriptCase{"MissingDemo", Q, "playdemo other", "other.dem", false, ""},
        // A loop of one name plays the demo over and over.
        ScriptCase{"LoopOfOne", Q, "startdemos tempdemo", "tempdemo.dem", true,
                   "plays a demo again"},
        // The loop's next step is split into commands: "quit" runs, and asks in the game.
        ScriptCase{"QuakeAsksInTheGame", Q, "startdemos tempdemo \";quit\"", "tempdemo.dem", true,
                   "asks whether to quit"},
        // An unquoted ';' ends the command: this "quit" runs while the demo plays, and asks.
        ScriptCase{"UnquotedSemicolonEndsTheCommand", H, "startdemos tempdemo x;quit",
                   "tempdemo.dem", true, "asks whether to quit"},
        // Hexen II asks only while connected: the failed playdemo has disconnected.
        ScriptCase{"HexenIIQuitsOnceDisconnected", H, "startdemos tempdemo \"x;quit\"",
                   "tempdemo.dem", true, "quit"},
        ScriptCase{"QuakeAsksEvenDisconnected", Q, "startdemos tempdemo \"x;quit\"",
                   "tempdemo.dem", true, "asks whether to quit"},
        // The question's menu gives way to the console, where quit asks nothing.
        ScriptCase{"ConsoleOverTheQuestion", Q,
                   "alias q \"quit;toggleconsole;quit\"\nstartdemos tempdemo \";q\"",
                   "tempdemo.dem", true, "quit"},
        // Names are cut to 15 characters: the step runs what is left.
        ScriptCase{"LongNameIsCut", Q,
                   "alias reelrun_quit_now quit\nstartdemos tempdemo \";toggleconsole;quit\"",
                   "tempdemo.dem", true, "stays in the console"},
        // "demos" restarts a stopped loop at the second name.
        ScriptCase{"DemosRestartsAtTheSecondName", H,
                   "startdemos tempdemo other ;quit\ndisconnect\nplaydemo x\ndemos", "other.dem",
                   false, ""},
        ScriptCase{"CommentIsNoCommand", H, "playdemo tempdemo // then quit", "tempdemo.dem", true,
                   "stays in the console"},
        // Ironwail: the loop goes on only after a demo played with its second word.
        ScriptCase{"IronwailLoopOfOne", I, "startdemos tempdemo", "tempdemo.dem", true,
                   "plays a demo again"},
        ScriptCase{"IronwailPlaydemoAloneEndsTheLoop", I,
                   "startdemos tempdemo \";quit\"\nplaydemo tempdemo", "tempdemo.dem", true,
                   "stays in the console"},
        ScriptCase{"IronwailPlaydemoWithOneGoesOn", I,
                   "startdemos tempdemo \";quit\"\nplaydemo tempdemo 1", "tempdemo.dem", true,
                   "asks whether to quit"},
        ScriptCase{"QuakeSpasmTakesNoSecondWord", Q, "playdemo tempdemo 1", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The scripts as shipped, staged where the launchers stage them, by each family's rules.
struct ShippedCase {
    const char* name;
    QuakeFamily family;
    const char* data_folder;
    const char* script;
    const char* at_the_end;
};

void PrintTo(const ShippedCase& c, std::ostream* out) { *out << c.name; }

class ShippedQuakeScripts : public ::testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedQuakeScripts, PlayTheStagedDemoAndEndAsChosen) {
    const ShippedCase& c = GetParam();
    TempDir game;
    write_file(game.path() / c.data_folder / "tempdemo.dem", "demo");
    QuakePlayback playback =
        FollowQuakeScript(c.family, game.path() / c.data_folder,
                          read_file(std::string(SUPPORT_DATA_DIR) + "/" + c.script));
    EXPECT_EQ(playback.opened, "tempdemo.dem");
    EXPECT_TRUE(playback.found);
    EXPECT_EQ(playback.at_the_end, c.at_the_end);
    EXPECT_FALSE(playback.menu_over_the_demo);
}

INSTANTIATE_TEST_SUITE_P(
    BothChoices, ShippedQuakeScripts,
    ::testing::Values(ShippedCase{"QuakeQuits", Q, "id1", "dem-cfg.txt", "quit"},
                      ShippedCase{"HexenIIQuits", H, "data1", "dem-cfg.txt", "quit"},
                      ShippedCase{"MissionPackQuits", H, "portals", "dem-cfg.txt", "quit"},
                      ShippedCase{"QuakeStays", Q, "id1", "dem-stay-cfg.txt",
                                  "stays in the console"},
                      ShippedCase{"HexenIIStays", H, "data1", "dem-stay-cfg.txt",
                                  "stays in the console"},
                      ShippedCase{"IronwailQuits", I, "id1", "dem-cfg.txt", "quit"},
                      ShippedCase{"IronwailStays", I, "id1", "dem-stay-cfg.txt",
                                  "stays in the console"}),
    [](const auto& info) { return std::string(info.param.name); });

// The game's start-up with the shipped files where the launchers stage them: the start-up script
// that runs is the first on the search path, and a mod's folder comes first.
struct StartUpCase {
    const char* name;
    QuakeFamily family;
    std::string mod;
    // Files of the game folder besides the staged demo and script: "game pak" (a pak holding the
    // game's quake.rc), "support pak" (Reelrun's), "game rc" or "support rc" (a loose script).
    std::vector<std::pair<std::string, std::string>> files;
    std::string at_the_end;  // empty: nothing plays
};

void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class QuakeStartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(QuakeStartUp, RunsTheFirstStartUpScriptOnTheSearchPath) {
    const StartUpCase& c = GetParam();
    const std::string base = c.family == QuakeFamily::HexenII ? "data1" : "id1";
    const std::string rc = c.family == QuakeFamily::HexenII ? "hexen.rc" : "quake.rc";
    TempDir game;
    write_file(game.path() / base / "tempdemo.dem", "demo");
    write_file(game.path() / base / "dem_play.cfg",
               read_file(std::string(SUPPORT_DATA_DIR) + "/dem-cfg.txt"));
    const std::map<std::string, std::string> contents = {
        {"game pak", quake_pak({{rc, kGameQuakeRc}})},
        {"support pak", read_file(std::string(SUPPORT_DATA_DIR) + "/rr-file1.bak")},
        {"game rc", kGameQuakeRc},
        {"support rc", read_file(std::string(SUPPORT_DATA_DIR) + "/rr-file2.bak")},
    };
    for (const auto& [path, content] : c.files) write_file(game.path() / path, contents.at(content));
    if (!c.mod.empty()) fs::create_directories(game.path() / c.mod);
    QuakePlayback playback =
        FollowQuakeStartUp(c.family, game.path(), base, c.mod, {"exec dem_play.cfg"});
    EXPECT_EQ(playback.at_the_end, c.at_the_end);
    if (!c.at_the_end.empty()) {
        EXPECT_EQ(playback.opened, "tempdemo.dem");
    }
}

const std::pair<std::string, std::string> kGamePak{"id1/pak0.pak", "game pak"};
const std::pair<std::string, std::string> kSupportPak{"id1/pak1.pak", "support pak"};

INSTANTIATE_TEST_SUITE_P(
    WithTheShippedFiles, QuakeStartUp,
    ::testing::Values(
        StartUpCase{"Quake", Q, "", {kGamePak, kSupportPak}, "quit"},
        StartUpCase{"IronwailQuake", I, "", {kGamePak, kSupportPak}, "quit"},
        // The game's own "startdemos", after the script, stops the loop that would quit.
        StartUpCase{"WithoutTheSupportPak", Q, "", {kGamePak}, "stays in the console"},
        // The game loads paks up to the first one missing.
        StartUpCase{"PakAfterAGapIsNotLoaded", Q, "", {kGamePak, {"id1/pak2.pak", "support pak"}},
                    "stays in the console"},
        StartUpCase{"NoStartUpScriptAnywhere", Q, "", {}, ""},
        StartUpCase{"ModWithoutAStartUpScript", Q, "mymod", {kGamePak, kSupportPak}, "quit"},
        StartUpCase{"ModWithItsOwnQuakeRc", Q, "mymod",
                    {kGamePak, kSupportPak, {"mymod/quake.rc", "game rc"}}, "stays in the console"},
        StartUpCase{"ModWithQuakeRcInItsPak", Q, "mymod",
                    {kGamePak, kSupportPak, {"mymod/pak0.pak", "game pak"}},
                    "stays in the console"},
        StartUpCase{"SupportPakAlsoInTheMod", Q, "mymod",
                    {kGamePak, kSupportPak, {"mymod/quake.rc", "game rc"},
                     {"mymod/pak0.pak", "support pak"}},
                    "quit"},
        StartUpCase{"SupportPakAboveTheModsPak", Q, "mymod",
                    {kGamePak, kSupportPak, {"mymod/pak0.pak", "game pak"},
                     {"mymod/pak1.pak", "support pak"}},
                    "quit"},
        // Hexen II reads a folder's own files before its paks.
        StartUpCase{"HexenII", H, "", {{"data1/pak0.pak", "game pak"}, {"data1/hexen.rc", "support rc"}},
                    "quit"},
        StartUpCase{"HexenIIWithItsOwnScript", H, "", {{"data1/pak0.pak", "game pak"}}, "stays in the console"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
