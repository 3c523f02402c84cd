// When a run counts as having played its demo to the end: the game's time against the demo's.
#include "app/watched_demo.h"

#include <gtest/gtest.h>

namespace {

using games::DemoEnd;

struct WatchedCase {
    const char* name;
    // Both in seconds; a negative demo_seconds means the length is not known, and then even one
    // second of play counts as watched.
    double demo_seconds, game_seconds;
    DemoEnd demo_end;
    bool watched;
};

// Found by argument-dependent lookup, so it must stay in WatchedCase's namespace; without it a
// failure would print the case's raw bytes.
void PrintTo(const WatchedCase& c, std::ostream* out) { *out << c.name; }

class PlayedToItsEnd : public ::testing::TestWithParam<WatchedCase> {};

TEST_P(PlayedToItsEnd, AsTheClocksTell) {
    const WatchedCase& c = GetParam();
    // The app:: is needed: unqualified, the name would mean the fixture class.
    EXPECT_EQ(app::PlayedToItsEnd(c.demo_seconds, c.game_seconds, c.demo_end), c.watched);
}

// How the demo ends decides the slack: with QuitGame 330 of 351 seconds, 21 short, still passes,
// while with StayInGame 340, only 11 short, does not.
INSTANTIATE_TEST_SUITE_P(
    Runs, PlayedToItsEnd,
    ::testing::Values(
        WatchedCase{"QuitAtTheEnd", 351, 355, DemoEnd::QuitGame, true},
        WatchedCase{"QuitAFewSecondsSooner", 351, 330, DemoEnd::QuitGame, true},
        WatchedCase{"ClosedAfterTwentySeconds", 351, 20, DemoEnd::QuitGame, false},
        WatchedCase{"ClosedAfterFiveOfSixteenMinutes", 960, 300, DemoEnd::QuitGame, false},
        WatchedCase{"AShortDemoQuitAtOnce", 3, 0.5, DemoEnd::QuitGame, true},
        WatchedCase{"StayedThroughIt", 351, 400, DemoEnd::StayInGame, true},
        WatchedCase{"StayedButLeftSooner", 351, 340, DemoEnd::StayInGame, false},
        WatchedCase{"LengthNotKnown", -1, 1, DemoEnd::QuitGame, true},
        WatchedCase{"LengthNotKnownStaying", -1, 1, DemoEnd::StayInGame, true}));

}  // namespace
