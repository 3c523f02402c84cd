// The window between two demos of a row: what it shows, and each way on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "dialogs/between_demos.h"
#include "memory_form.h"

namespace {

using dialogs::BetweenDemos;
using dialogs::NextDemo;
using platform::Event;
using testing_support::MemoryForm;
using namespace std::chrono_literals;

// Drives the window between two demos through an in-memory form, without a real window. Each test
// loads the form first, then sends it events and reads back the texts, the recorded calls, the
// timer and the window's answer. The wait moves on by the timer events a test sends, not by the
// clock; only the demo's details arrive from a worker thread in real time.
class Between : public ::testing::Test {
protected:
    Between()
        : window_("second run.dem", 2, 4,
                  [](std::size_t, std::stop_token) {
                      // The empty third field must leave no gap in the details line: "Quake, e1m2,
                      // 0:30".
                      return core::DemoSummary{"Quake", "e1m2", "", "0:30", 30};
                  }),
          form_(window_) {}
    // Must stay declared before `form_`, which is built from it: members are initialised in the
    // order of declaration.
    BetweenDemos window_;
    MemoryForm form_;
};

TEST_F(Between, ShowsTheNextDemoWhatItShowsAndHowManyFollow) {
    form_.load();
    EXPECT_EQ(form_.text(BetweenDemos::Heading), "Next in 3 s:");
    EXPECT_EQ(form_.text(BetweenDemos::FileName), "second run.dem");
    EXPECT_EQ(form_.text(BetweenDemos::Following), "2 of 4: 2 more after this one.");
    EXPECT_GT(form_.timer, 0);
    // The details come in from the worker thread on a tick of the timer.
    for (int tick = 0; tick < 500 && form_.text(BetweenDemos::Details) != "Quake, e1m2, 0:30"; ++tick) {
        // Gives the worker real time to finish. Each tick also uses up some of the wait, so the
        // loop ends too when the window closes.
        std::this_thread::sleep_for(5ms);
        form_.send(0, Event::Timer);
        if (window_.done()) break;
    }
    EXPECT_EQ(form_.text(BetweenDemos::Details), "Quake, e1m2, 0:30");
    EXPECT_EQ(dialogs::FollowingText(0), "The last one.");
    EXPECT_EQ(dialogs::FollowingText(1), "1 more after this one.");
    EXPECT_EQ(dialogs::PlaceText(5, 5), "5 of 5: The last one.");
}

// The heading counts the wait down, one second at a time.
TEST_F(Between, CountsTheWaitDown) {
    form_.load();
    std::vector<std::string> headings{form_.text(BetweenDemos::Heading)};
    while (!window_.done()) {
        form_.send(0, Event::Timer);
        // Only changes are noted, so a skipped second, a repeated one or a "0 s" would show in the
        // list.
        if (form_.text(BetweenDemos::Heading) != headings.back())
            headings.push_back(form_.text(BetweenDemos::Heading));
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Next in 3 s:", "Next in 2 s:", "Next in 1 s:"}));
}

TEST_F(Between, PlaysTheNextByItselfOnceTheWaitIsOver) {
    form_.load();
    int ticks = 0;
    // The limit keeps a window that never finishes from hanging the test.
    while (!window_.done() && ticks < 1000) {
        form_.send(0, Event::Timer);
        ++ticks;
    }
    EXPECT_TRUE(window_.done());
    EXPECT_EQ(window_.answer(), NextDemo::Play);
    EXPECT_EQ(form_.timer, 0);  // stopped once done
    // Not before the wait is over: at the timer's pace, that many ticks.
    EXPECT_GE(ticks, dialogs::kBetweenDemosWaitMs / 100);
}

struct WayOn {
    const char* name;
    // 0 for an event that comes from the window itself, not from a control.
    int control;
    Event event;
    NextDemo answer;
};

void PrintTo(const WayOn& c, std::ostream* out) { *out << c.name; }

// `WithParamInterface` adds only the parameter; `TestWithParam` would bring in a second `Test`
// base beside the one from `Between`.
class BetweenWaysOn : public Between, public ::testing::WithParamInterface<WayOn> {};

TEST_P(BetweenWaysOn, GiveTheAnswerAndClose) {
    form_.load();
    form_.send(GetParam().control, GetParam().event);
    EXPECT_TRUE(window_.done());
    EXPECT_EQ(window_.answer(), GetParam().answer);
    // Exactly one close: none would leave the window open, and two would mean the answer was
    // handled twice.
    EXPECT_EQ(std::count(form_.calls.begin(), form_.calls.end(), "close"), 1);
    EXPECT_EQ(form_.timer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BetweenWaysOn,
    ::testing::Values(WayOn{"PlayNowOrEnter", BetweenDemos::PlayButton, Event::Click, NextDemo::Play},
                      WayOn{"Next", BetweenDemos::NextButton, Event::Click, NextDemo::Skip},
                      WayOn{"Previous", BetweenDemos::PreviousButton, Event::Click, NextDemo::Previous},
                      WayOn{"StopOrEscape", BetweenDemos::StopButton, Event::Click, NextDemo::Stop},
                      WayOn{"CloseBox", 0, Event::CloseBox, NextDemo::Stop}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
