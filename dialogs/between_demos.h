// The window between two demos of a row: which demo comes next (its file name, and its game and
// map once read) and how many follow it. Play now (Enter) plays it at once, as does the end of the
// wait; Skip passes over it; Stop (Escape, the close box) ends the row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "dialogs/demo_chooser.h"
#include "platform/form.h"

namespace dialogs {

enum class NextDemo { Play, Skip, Stop };

class BetweenDemos : public platform::FormLogic {
public:
    enum Id { Heading = 101, FileName, Details, Following, PlayButton, SkipButton, StopButton };

    // `file_name`: the next demo's; `following`: how many come after it; `describe` reads what it
    // shows (place 0), on a worker thread.
    BetweenDemos(std::string file_name, std::size_t following, DescribeDemo describe);

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    bool done() const { return done_; }
    NextDemo answer() const { return answer_; }

private:
    void finish(NextDemo answer);

    std::string file_name_;
    std::size_t following_;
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

}  // namespace dialogs
