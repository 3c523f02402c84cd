// The stand-in's Quake and Hexen II rules, and the shipped playback scripts followed by them: a
// script the real games could not follow fails here.
#include <gtest/gtest.h>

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

}  // namespace
