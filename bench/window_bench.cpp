// Times Reelrun Demos' own window on the desktop it is built for (GTK 4 natively, Win32 under
// Wine), for bench/window.sh:
//   reelrun_window_bench SETTINGS_FOLDER CACHE_FOLDER DEMO_FOLDER WORDS
// opens the window on DEMO_FOLDER with the cache in CACHE_FOLDER, and prints
//   first_rows_seconds=  from the start of the window to the first rows in its list, with the
//                        events then waiting handled (the window's drawing among them)
//   read_seconds=        to the end of the reading (every file found, new ones read)
//   keystroke_seconds=   WORDS typed into the search box a character at a time: for each, to
//                        the rows it finds in the list, with the events then waiting handled;
//                        the first character's (which readies every row for searching) and
//                        the slowest of the others
//   rows= shown=         the rows in all, and those the search found
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "library/demos_window.h"
#include "platform/form.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The window's logic, reached from the outside as a player's keys reach it.
class TimedWindow : public platform::FormLogic {
public:
    explicit TimedWindow(std::unique_ptr<library::DemosWindow> window) : window_(std::move(window)) {}
    const platform::Layout& layout() const override { return window_->layout(); }
    void on_load(platform::FormView& view) override {
        view_ = &view;
        window_->on_load(view);
    }
    void on_event(int id, platform::Event event) override { window_->on_event(id, event); }
    const library::DemoList& list() const { return window_->list(); }
    platform::FormView& view() { return *view_; }

private:
    std::unique_ptr<library::DemosWindow> window_;
    platform::FormView* view_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: reelrun_window_bench SETTINGS_FOLDER CACHE_FOLDER DEMO_FOLDER WORDS\n";
        return 2;
    }
    const std::string settings = argv[1], cache = argv[2], folder = argv[3], words = argv[4];
    return platform::run_desktop_program(argc, argv, "reelrun-demos", [&] {
        return platform::DesktopProgram{"", [&] {
            library::DemosWindowActions actions;
            actions.places = [folder] { return std::vector<std::string>{folder}; };
            actions.closed = [] { platform::end_program(0); };
            const Clock::time_point start = Clock::now();
            auto timed = std::make_unique<TimedWindow>(
                std::make_unique<library::DemosWindow>(settings, cache, actions));
            TimedWindow& window = *timed;
            platform::open_form(std::move(timed), platform::FormRole::Main);
            platform::splash_hide();
            platform::handle_messages_until([&] { return !window.list().shown().empty(); });
            platform::handle_waiting_messages();
            const double first_rows = seconds_since(start);
            const std::string status_done = "Nothing new to read.";
            platform::handle_messages_until([&] {
                const std::string status = window.view().text(library::DemosWindow::Status);
                return status.find("Read ") != std::string::npos ||
                       status.find(status_done) != std::string::npos;
            });
            const double read = seconds_since(start);
            const std::size_t rows = window.list().shown().size();
            double first_key = 0, slowest_key = 0;
            for (std::size_t typed = 1; typed <= words.size(); ++typed) {
                const Clock::time_point key = Clock::now();
                window.view().set_text(library::DemosWindow::SearchBox, words.substr(0, typed));
                platform::handle_waiting_messages();
                const double took = seconds_since(key);
                if (typed == 1)
                    first_key = took;
                else
                    slowest_key = std::max(slowest_key, took);
            }
            std::cout << "first_rows_seconds=" << first_rows << " read_seconds=" << read
                      << " keystroke_seconds=" << first_key << " later_keystroke_seconds=" << slowest_key
                      << " rows=" << rows
                      << " shown=" << window.list().shown().size() << std::endl;
            platform::end_program(0);
        }, [] {}};
    });
}
