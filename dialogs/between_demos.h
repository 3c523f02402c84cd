// The window between two demos of a row: which demo comes next (its file name, and its game and
// map once read), its place in the row and how many follow it, and the seconds left before it
// plays. Play now (Enter) plays it at once, as does the end of the
// wait; Next passes over it to the one after, Previous goes back to the one before (the demo
// that played last, to play it again); Stop (Escape, the close box) ends the row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "dialogs/demo_chooser.h"
#include "platform/form.h"

namespace dialogs {

enum class NextDemo { Play, Skip, Previous, Stop };

class BetweenDemos : public platform::FormLogic {
public:
    enum Id {
        Heading = 101,
        FileName,
        Details,
        Following,
        PlayButton,
        NextButton,
        StopButton,
        PreviousButton,
    };

    // `file_name`: the next demo's; `place`: its place in the row of `count` (from 1); `describe`
    // reads what it shows (place 0), on a worker thread.
    BetweenDemos(std::string file_name, std::size_t place, std::size_t count, DescribeDemo describe);

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    bool done() const { return done_; }
    NextDemo answer() const { return answer_; }

private:
    void finish(NextDemo answer);
    void show_seconds_left();

    std::string file_name_;
    std::size_t place_, count_;
    DescribeDemo describe_;
    std::unique_ptr<DemoDescriber> describer_;
    platform::FormView* view_ = nullptr;
    int waited_ms_ = 0;
    bool done_ = false;
    NextDemo answer_ = NextDemo::Play;
};

inline constexpr const char* kBetweenDemosTitle = "Reelrun";
// How long the window waits before the next demo plays by itself.
inline constexpr int kBetweenDemosWaitMs = 3000;
// "2 more after this one", "the last one".
std::string FollowingText(std::size_t following);
// "2 of 5: 3 more after this one."
std::string PlaceText(std::size_t place, std::size_t count);
// "Next in 3 s:", the wait's whole seconds left, rounded up.
std::string CountdownText(int milliseconds_left);

}  // namespace dialogs
