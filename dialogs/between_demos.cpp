// The window between two demos: its layout and handlers.
#include "dialogs/between_demos.h"

#include <algorithm>

namespace dialogs {

namespace {

using platform::Control;
using platform::Kind;

// The four buttons are 75 wide with 6 between them (30, 111, 192, 273), so widening one means
// moving those to its right.
constexpr Control kControls[] = {
    {BetweenDemos::Heading, Kind::Label, "Next:", 12, 12, 336, 17},
    {BetweenDemos::FileName, Kind::Label, "", 12, 32, 336, 17},
    {BetweenDemos::Details, Kind::Label, "", 12, 52, 336, 17},
    {BetweenDemos::Following, Kind::Label, "", 12, 72, 336, 17},
    {BetweenDemos::PreviousButton, Kind::Button, "Previous", 30, 100, 75, 23, "The demo before"},
    {BetweenDemos::NextButton, Kind::Button, "Next", 111, 100, 75, 23, "Pass over this demo"},
    {BetweenDemos::PlayButton, Kind::Button, "Play now", 192, 100, 75, 23, nullptr,
     platform::kDefaultButton},
    {BetweenDemos::StopButton, Kind::Button, "Stop", 273, 100, 75, 23, nullptr,
     platform::kCancelButton},
};

constexpr platform::Layout kLayout{platform::Frame::Dialog, 360, 135, kControls};

// The timer's tick: often enough to show the details soon after they are read.
constexpr int kTickMs = 100;

}  // namespace

// Zero gets a sentence of its own, so the last demo of a row never reads "0 more after this one."
std::string FollowingText(std::size_t following) {
    if (following == 0) return "The last one.";
    return std::to_string(following) + " more after this one.";
}

// The comparison guards the unsigned subtraction: place 2 of 5 leaves 3, while a place at or past
// the count gives 0 instead of wrapping to a huge number.
std::string PlaceText(std::size_t place, std::size_t count) {
    return std::to_string(place) + " of " + std::to_string(count) + ": " +
           FollowingText(count > place ? count - place : 0);
}

// Adding 999 before the division rounds up, so 2900 ms left still reads 3 s and 2000 ms reads 2 s.
// A negative rest counts as 0.
std::string CountdownText(int milliseconds_left) {
    return "Next in " + std::to_string((std::max(milliseconds_left, 0) + 999) / 1000) + " s:";
}

BetweenDemos::BetweenDemos(std::string file_name, std::size_t place, std::size_t count,
                           DescribeDemo describe)
    : file_name_(std::move(file_name)), place_(place), count_(count), describe_(std::move(describe)) {}

void BetweenDemos::show_seconds_left() {
    view_->set_text(Heading, CountdownText(kBetweenDemosWaitMs - waited_ms_));
}

const platform::Layout& BetweenDemos::layout() const { return kLayout; }

void BetweenDemos::on_load(platform::FormView& view) {
    view_ = &view;
    view.set_title(kBetweenDemosTitle);
    view.set_text(FileName, file_name_);
    view.set_text(Details, kReadingDetails);
    view.set_text(Following, PlaceText(place_, count_));
    show_seconds_left();
    // The row's next demo is the only one to describe, hence a count of 1 and place 0. The worker
    // never touches the view; its result waits in the describer until a timer tick fetches it.
    describer_ = std::make_unique<DemoDescriber>(1, describe_);
    view.set_timer(kTickMs);
}

void BetweenDemos::on_event(int id, platform::Event event) {
    // Once an answer is given, events still on their way must not replace it or use the describer,
    // which is gone.
    if (done_) return;
    switch (event) {
        case platform::Event::Timer:
            if (describer_)
                for (const auto& [place, description] : describer_->take_read())
                    view_->set_text(Details, core::SummaryLine(description));
            waited_ms_ += kTickMs;
            // The end of the wait is tested before the label is redrawn, so at 3000 ms the demo
            // plays and "Next in 0 s" is not shown.
            if (waited_ms_ >= kBetweenDemosWaitMs) return finish(NextDemo::Play);
            // Ticks come every 100 ms but the text changes once a second; this works because 1000
            // is a multiple of kTickMs.
            if (waited_ms_ % 1000 == 0) show_seconds_left();
            return;
        case platform::Event::CloseBox:
            return finish(NextDemo::Stop);
        case platform::Event::Click:
            if (id == PlayButton) finish(NextDemo::Play);
            if (id == NextButton) finish(NextDemo::Skip);
            if (id == PreviousButton) finish(NextDemo::Previous);
            if (id == StopButton) finish(NextDemo::Stop);
            return;
        default:
            return;
    }
}

// The answer and done_ are set before the window closes, so whoever sees it closed can read both.
// Resetting the describer joins its thread, so no description is still running afterwards.
void BetweenDemos::finish(NextDemo answer) {
    answer_ = answer;
    done_ = true;
    describer_.reset();
    view_->set_timer(0);
    view_->close();
}

}  // namespace dialogs
