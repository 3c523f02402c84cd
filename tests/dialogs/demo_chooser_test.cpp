// The demo chooser: the list shows at once, each demo's details come in from the worker thread as
// they are read, and every way out stops the reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/demo_chooser.h"
#include "memory_form.h"

namespace {

using dialogs::DemoChooser;
using platform::Event;
using testing_support::MemoryForm;
using namespace std::chrono_literals;

// A reading that the test lets go place by place: each description waits until its place is
// released, or the reading is asked to stop (or, should the chooser never stop it, ten seconds).
class Gate {
public:
    void release(std::size_t count) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = count;
        }
        changed_.notify_all();
    }
    // Waits until a description is under way.
    bool wait_until_reading() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return reading_; });
    }
    core::DemoSummary describe(std::size_t place, std::stop_token stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        reading_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, stop, 10s, [&] { return released_ > place; });
        if (stop.stop_requested()) {
            ++stopped_;
            return {"stopped"};
        }
        return released_ > place ? kSummaries[place] : core::DemoSummary{"never released"};
    }
    // What the three demos show.
    inline static const core::DemoSummary kSummaries[] = {
        {"Quake", "e1m10", "Ranger", "1:05", 65},
        {"QuakeWorld", "dm3", "Wizard and Ranger", "19:59", 1199},
        {"Quake II", "e1m2", "Bandit", "0:30", 30},
    };
    int stopped() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t released_ = 0;
    bool reading_ = false;
    int stopped_ = 0;
};

class Chooser : public ::testing::Test {
protected:
    Chooser()
        : chooser_("pack.zip", {"a.dem", "b/c.qwd", "d.dm2"},
                   [this](std::size_t place, std::stop_token stop) {
                       return gate_.describe(place, std::move(stop));
                   }),
          form_(chooser_) {}

    // The timer's ticks until the list's item at `place` says `line` (a wait for the worker, not a
    // measure of its speed).
    bool tick_until(std::size_t place, const std::string& line) {
        for (int tick = 0; tick < 1000; ++tick) {
            form_.send(0, Event::Timer);
            if (form_.items[DemoChooser::DemoList].at(place) == line) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    Gate gate_;  // outlives the chooser, whose reading waits on it
    DemoChooser chooser_;
    MemoryForm form_;
};

TEST_F(Chooser, ListsEachDemoAtOnceAndFillsInWhatItShowsAsItIsRead) {
    form_.load();
    EXPECT_EQ(form_.title, "Choose a demo");
    EXPECT_EQ(form_.text(DemoChooser::Prompt), "pack.zip holds 3 demos. Choose one or more to play:");
    EXPECT_EQ(form_.items[DemoChooser::DemoList],
              (std::vector<std::string>{"a.dem\treading\u2026\t\t\t", "b/c.qwd\treading\u2026\t\t\t",
                                        "d.dm2\treading\u2026\t\t\t"}));
    EXPECT_EQ(form_.selected(DemoChooser::DemoList), 0);
    EXPECT_EQ(form_.timer, dialogs::kDetailsPollMilliseconds);

    gate_.release(1);
    ASSERT_TRUE(tick_until(0, "a.dem\tQuake\te1m10\tRanger\t1:05"));
    EXPECT_EQ(form_.items[DemoChooser::DemoList][1], "b/c.qwd\treading\u2026\t\t\t");
    EXPECT_EQ(form_.timer, dialogs::kDetailsPollMilliseconds);

    form_.select(DemoChooser::DemoList, 2);
    gate_.release(3);
    ASSERT_TRUE(tick_until(2, "d.dm2\tQuake II\te1m2\tBandit\t0:30"));
    EXPECT_EQ(form_.items[DemoChooser::DemoList][1], "b/c.qwd\tQuakeWorld\tdm3\tWizard and Ranger\t19:59");
    EXPECT_EQ(form_.selected(DemoChooser::DemoList), 2);
    // All read: the chooser stops looking.
    EXPECT_EQ(form_.timer, 0);
    EXPECT_EQ(gate_.stopped(), 0);
    EXPECT_FALSE(chooser_.done());
}

struct ChooserCase {
    const char* name;
    std::vector<int> selected;  // as the user picked them
    int control;
    Event event;
    bool done;
    std::vector<std::size_t> chosen;  // the places in the list
};

void PrintTo(const ChooserCase& c, std::ostream* out) { *out << c.name; }

class ChooserWaysOut : public Chooser, public ::testing::WithParamInterface<ChooserCase> {};

// While the first demo is still being read: the way out does not wait for it, and stops it.
TEST_P(ChooserWaysOut, GiveTheSelectedDemoOrNoneAndStopTheReading) {
    form_.load();
    ASSERT_TRUE(gate_.wait_until_reading());
    form_.selection[DemoChooser::DemoList] = GetParam().selected;
    form_.send(GetParam().control, GetParam().event);
    EXPECT_EQ(chooser_.done(), GetParam().done);
    EXPECT_EQ(chooser_.chosen(), GetParam().chosen);
    EXPECT_EQ(std::count(form_.calls.begin(), form_.calls.end(), "close"), GetParam().done ? 1 : 0);
    if (GetParam().done) {
        EXPECT_EQ(gate_.stopped(), 1);
        EXPECT_EQ(form_.timer, 0);
        // Nothing comes in after the way out.
        form_.send(0, Event::Timer);
        EXPECT_EQ(form_.items[DemoChooser::DemoList][0], "a.dem\treading\u2026\t\t\t");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChooserWaysOut,
    ::testing::Values(
        ChooserCase{"PlayOrEnter", {1}, DemoChooser::PlayButton, Event::Click, true, {1}},
        ChooserCase{"DoubleClick", {2}, DemoChooser::DemoList, Event::Click, true, {2}},
        ChooserCase{"PlayWithNothingSelected", {}, DemoChooser::PlayButton, Event::Click, false, {}},
        ChooserCase{"PlaySeveralInTheListsOrder", {2, 0}, DemoChooser::PlayButton, Event::Click,
                    true, {0, 2}},
        ChooserCase{"CancelOrEscape", {1}, DemoChooser::CancelButton, Event::Click, true, {}},
        ChooserCase{"CancelWithSeveral", {0, 1}, DemoChooser::CancelButton, Event::Click, true, {}},
        ChooserCase{"CloseBox", {1}, 0, Event::CloseBox, true, {}},
        ChooserCase{"SelectingOnly", {2}, DemoChooser::DemoList, Event::Change, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A click on a column's header orders the list by it, a second click the other way round; the
// selection goes with its demos, and Play gives them in the order shown.
struct SortCase {
    const char* name;
    std::vector<int> clicks;          // the headers clicked, in turn
    std::vector<std::size_t> shown;   // the places on the rows, top down
    bool rising;
};

void PrintTo(const SortCase& c, std::ostream* out) { *out << c.name; }

class ChooserSorting : public Chooser, public ::testing::WithParamInterface<SortCase> {
protected:
    std::vector<std::size_t> places_shown() {
        const std::string names[] = {"a.dem", "b/c.qwd", "d.dm2"};
        std::vector<std::size_t> places;
        for (const std::string& item : form_.items[DemoChooser::DemoList])
            for (std::size_t place = 0; place < 3; ++place)
                if (item.starts_with(names[place] + "\t")) places.push_back(place);
        return places;
    }
};

TEST_P(ChooserSorting, OrdersByTheClickedColumnKeepingTheSelection) {
    form_.load();
    gate_.release(3);
    ASSERT_TRUE(tick_until(2, "d.dm2\tQuake II\te1m2\tBandit\t0:30"));
    form_.select_items(DemoChooser::DemoList, {0, 1});  // a.dem and b/c.qwd
    for (int column : GetParam().clicks) form_.click_header(DemoChooser::DemoList, column);
    const std::vector<std::size_t> shown = places_shown();
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_EQ(form_.sort_marks[DemoChooser::DemoList],
              std::make_pair(GetParam().clicks.back(), GetParam().rising));
    std::vector<std::size_t> expected_choice;
    for (std::size_t place : shown)
        if (place != 2) expected_choice.push_back(place);
    form_.click(DemoChooser::PlayButton);
    EXPECT_EQ(chooser_.chosen(), expected_choice);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ChooserSorting,
    ::testing::Values(
        SortCase{"File", {dialogs::FileColumn}, {0, 1, 2}, true},
        SortCase{"FileFalling", {dialogs::FileColumn, dialogs::FileColumn}, {2, 1, 0}, false},
        SortCase{"Game", {dialogs::GameColumn}, {0, 2, 1}, true},
        SortCase{"MapDigitsByValue", {dialogs::MapColumn}, {1, 2, 0}, true},
        SortCase{"Players", {dialogs::PlayersColumn}, {2, 0, 1}, true},
        SortCase{"Length", {dialogs::LengthColumn}, {2, 0, 1}, true},
        SortCase{"LengthFalling", {dialogs::LengthColumn, dialogs::LengthColumn}, {1, 0, 2}, false},
        SortCase{"AnotherColumnRisesAgain", {dialogs::LengthColumn, dialogs::MapColumn}, {1, 2, 0},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// Ordered before its details are read, each demo's details still land on its own row.
TEST_F(Chooser, DetailsReadAfterTheOrderChangedLandOnTheirRows) {
    form_.load();
    form_.click_header(DemoChooser::DemoList, dialogs::FileColumn);
    form_.click_header(DemoChooser::DemoList, dialogs::FileColumn);
    gate_.release(3);
    ASSERT_TRUE(tick_until(0, "d.dm2\tQuake II\te1m2\tBandit\t0:30"));
    EXPECT_EQ(form_.items[DemoChooser::DemoList][2], "a.dem\tQuake\te1m10\tRanger\t1:05");
}

// A tab or line break in a member's name or in what a demo names (its players) stays in its
// cell: every row has the chooser's five cells.
TEST(ChooserCells, TabsInNamesAndDetailsKeepTheColumns) {
    DemoChooser chooser("pack.zip", {"a\tb.dem"}, [](std::size_t, std::stop_token) {
        core::DemoSummary summary;
        summary.game = "Quake";
        summary.map = "e1m1";
        summary.players = "Ranger\tand\nWizard";
        summary.length = "1:00";
        return summary;
    });
    MemoryForm form(chooser);
    form.load();
    EXPECT_EQ(form.items[DemoChooser::DemoList].at(0), "a b.dem\treading\u2026\t\t\t");
    for (int tick = 0; tick < 1000 && form.timer != 0; ++tick) {
        form.send(0, Event::Timer);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(form.items[DemoChooser::DemoList].at(0), "a b.dem\tQuake\te1m1\tRanger and Wizard\t1:00");
}

}  // namespace
