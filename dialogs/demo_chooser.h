// The demo chooser: lists the demos a downloaded archive holds, in columns (file, game, map,
// players, length), in the archive's order until a click on a column's header orders the list by
// it (a second click turns the order round). The list shows at once; what each demo shows is read
// on a worker thread and filled in as it comes. Shift and Ctrl select several demos (Ctrl+A all).
// Play (Enter, or a double-click on a demo) gives the selected ones, by their places in the
// archive (two members may share a name), in the list's order as shown; Cancel, Escape and the
// close box give none. Either way the reading stops.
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

#include "core/demo_summary.h"
#include "platform/form.h"

namespace dialogs {

struct DemoChoice {
    std::string member;       // the demo's name in the archive
    std::string description;  // what it shows, in one line
};

// What the demo at a place of the list shows. Runs on a worker thread; once `stop` is requested it
// returns soon, with anything.
using DescribeDemo = std::function<core::DemoSummary(std::size_t place, std::stop_token stop)>;

// Describes the places 0 to count - 1 in turn on a thread of its own. Destroying it stops the
// reading and waits for the description under way, which its stop checks keep short.
class DemoDescriber {
public:
    DemoDescriber(std::size_t count, DescribeDemo describe);
    // The descriptions read since the last call, each with its place.
    std::vector<std::pair<std::size_t, core::DemoSummary>> take_read();
    // True once every place is described and taken.
    bool finished();

private:
    void read_all(std::stop_token stop, std::size_t count, const DescribeDemo& describe);

    std::mutex mutex_;
    std::vector<std::pair<std::size_t, core::DemoSummary>> read_;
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
    // Orders the list by the column whose header was clicked, the selection kept.
    void sort_by_clicked_column();
    std::string row(std::size_t place) const;
    void finish(const std::vector<int>& shown);

    std::string archive_name_;
    std::vector<std::string> names_;
    DescribeDemo describe_;
    std::unique_ptr<DemoDescriber> describer_;
    std::vector<std::optional<core::DemoSummary>> summaries_;  // by place, once read
    std::vector<std::size_t> order_;  // the place shown on each row
    int sort_column_ = -1;  // -1: the archive's order
    bool rising_ = true;
    platform::FormView* view_ = nullptr;
    bool done_ = false;
    std::vector<std::size_t> chosen_;
};

inline constexpr const char* kDemoChooserTitle = "Choose a demo";
// What a demo's line says while its details are read.
inline constexpr const char* kReadingDetails = "reading\u2026";
// How often the chooser looks for details read meanwhile.
inline constexpr int kDetailsPollMilliseconds = 50;
// One demo in a line: its name, then what it shows.
std::string DemoChoiceLine(const DemoChoice& demo);
// The chooser's columns.
enum DemoColumn { FileColumn, GameColumn, MapColumn, PlayersColumn, LengthColumn };
// What the chooser says above the list.
std::string DemoChooserPrompt(const std::string& archive_name, std::size_t count);

}  // namespace dialogs
