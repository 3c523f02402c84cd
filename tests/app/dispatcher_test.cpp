// Start-up and dispatch: the staged-demo test, the branches of the dispatcher and its reports.
#include <gtest/gtest.h>

#include "core/build_config.h"
#include "launch_fixture.h"

namespace {

using namespace testing_support;

// Adds nothing to LaunchFixture. A test passes one command line to run() and judges the RunResult:
// exit status, the ordered journal of window events, the message shown and what the game logged.
class Dispatcher : public LaunchFixture {};

TEST_F(Dispatcher, UndetectableDemoHidesTheSplashThenTellsTheUser) {
    RunResult result = run(demo("a.dem", "no signature here").string());
    EXPECT_EQ(result.status, 1);
    // The whole journal is compared, so order counts and an extra event fails too: both timers run
    // before the hide, and the hide comes before the message.
    std::vector<std::string> expected{
        "topmost", "timer 1000", "timer 0", "hide",
        "message: Cannot detect demo type. This does not appear to be a valid demo file."};
    EXPECT_EQ(result.journal, expected);
}

TEST_F(Dispatcher, UnknownExtensionIsUndetectable) {
    // The contents "progs/" make a .dem playable in QuotedPathIsPlayed, so here the .txt extension
    // alone must cause the refusal.
    RunResult result = run(demo("notes.txt", "progs/").string());
    EXPECT_EQ(result.message(), app::kUndetectableMessage);
}

TEST_F(Dispatcher, QuotedPathIsPlayed) {
    // The game folder and the demo name both contain a blank, so the path must lose its quotes
    // without being split.
    install("Quake1", "my quake", "quake.exe", {"id1"});
    RunResult result = run("\"" + demo("my demo.dem", "progs/").string() + "\"");
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("argv: +exec dem_play.cfg"), std::string::npos);
}

TEST_F(Dispatcher, StagedDemoEndsAtOnceBeforeTheSettingsAreRead) {
    // The staged name is given in capitals, no game is installed and this test writes no such
    // file, so the decision must come from the path alone.
    RunResult result = run((root_.path() / "game" / "id1" / "TEMPDEMO.DEM").string());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.journal, std::vector<std::string>{"topmost"});
}

TEST_F(Dispatcher, UsersOwnDemoWhoseNameEndsInTempdemoIsPlayed) {
    install("Quake1", "quake", "quake.exe", {"id1"});
    // The name ends in the same letters as the staged demo, so a bare comparison of the path's
    // tail would end this run without playing.
    RunResult result = run(demo("mytempdemo.dem", "progs/").string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("argv: +exec dem_play.cfg"), std::string::npos);
}

TEST_F(Dispatcher, NoDemoOpensTheOptions) {
    RunResult result = run("");
    EXPECT_TRUE(dialogs_.options_opened);
    EXPECT_EQ(result.status, -1);  // the Options dialog runs the program from here
    EXPECT_TRUE(result.has("hide"));
}

// The "-mod" shortcut double-clicked without a demo dropped on it: no mod question, no error,
// the Options dialog as for a start without a demo.
TEST_F(Dispatcher, ModSwitchWithoutADemoOpensTheOptions) {
    RunResult result = run("-mod");
    EXPECT_TRUE(dialogs_.options_opened);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.message(), "");
    EXPECT_EQ(dialogs_.mods_asked, 0);
}

TEST_F(Dispatcher, DemoThatIsGoneIsNamed) {
    install("Quake1", "quake", "quake.exe", {"id1"});
    const std::string gone = (root_.path() / "demos" / "gone.dem").string();
    RunResult result = run(gone);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message(),
              "Reelrun cannot find the demo " + gone + ". It may have been moved, renamed or deleted.");
    EXPECT_TRUE(result.has("hide"));
    // A game is installed, so the empty log shows that the missing demo stopped the run before the
    // launch.
    EXPECT_EQ(result.game_log, "");
}

TEST(UnexpectedErrorText, NumberIsSignedWithABlank) {
    // The 44 characters are 33 up to the colon, the carriage return, and the 10 of "Error # 9 ". A
    // positive number has a blank where -5 has its minus sign.
    EXPECT_EQ(app::UnexpectedErrorText(9, "d").substr(0, 44),
              "An unexpected error has occurred:\rError # 9 ");
    EXPECT_NE(app::UnexpectedErrorText(-5, "d").find("Error #-5 was"), std::string::npos);
}

}  // namespace
