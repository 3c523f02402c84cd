// The demo chooser: lists the demos a downloaded archive holds, each with what it shows (game, map,
// players, length), in the archive's order. The list shows at once; what each demo shows is read
// on a worker thread and filled in as it comes. Shift and Ctrl select several demos (Ctrl+A all).
// Play (Enter, or a double-click on a demo) gives the selected ones, by their places (two members
// may share a name), in the list's order; Cancel, Escape and the close box give none. Either way
// the reading stops.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/form.h"

namespace dialogs {

struct DemoChoice {
    std::string member;       // the demo's name in the archive
    std::string description;  // what it shows, in one line
};

// What the demo at a place of the list shows, in one line. Runs on a worker thread; once `stop` is
// requested it returns soon, with any text.
using DescribeDemo = std::function<std::string(std::size_t place, std::stop_token stop)>;

// Describes the places 0 to count - 1 in turn on a thread of its own. Destroying it stops the
// reading and waits for the description under way, which its stop checks keep short.
class DemoDescriber {
public:
    DemoDescriber(std::size_t count, DescribeDemo describe);
    // The descriptions read since the last call, each with its place.
    std::vector<std::pair<std::size_t, std::string>> take_read();
    // True once every place is described and taken.
    bool finished();

private:
    void read_all(std::stop_token stop, std::size_t count, const DescribeDemo& describe);

    std::mutex mutex_;
    std::vector<std::pair<std::size_t, std::string>> read_;
    std::size_t left_;  // places not yet taken
    std::jthread worker_;  // last: stopped and joined before the rest goes
};

class DemoChooser : public platform::FormLogic {
public:
    enum Id { Prompt = 101, DemoList, PlayButton, CancelButton };

    DemoChooser(std::string archive_name, std::vector<std::string> names, DescribeDemo describe);

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    bool done() const { return done_; }
    // The chosen demos' places in the list, in its order; none when the chooser was cancelled.
    const std::vector<std::size_t>& chosen() const { return chosen_; }

private:
    void show_what_was_read();
    void finish(const std::vector<int>& places);

    std::string archive_name_;
    std::vector<std::string> names_;
    DescribeDemo describe_;
    std::unique_ptr<DemoDescriber> describer_;
    platform::FormView* view_ = nullptr;
    bool done_ = false;
    std::vector<std::size_t> chosen_;
};

inline constexpr const char* kDemoChooserTitle = "Choose a demo";
// What a demo's line says while its details are read.
inline constexpr const char* kReadingDetails = "reading\u2026";
// How often the chooser looks for details read meanwhile.
inline constexpr int kDetailsPollMilliseconds = 50;
// The line of the list for one demo: its name, then what it shows.
std::string DemoChoiceLine(const DemoChoice& demo);
// What the chooser says above the list.
std::string DemoChooserPrompt(const std::string& archive_name, std::size_t count);

}  // namespace dialogs
