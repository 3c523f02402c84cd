// The demo chooser: lists the demos a downloaded archive holds, each with what it shows (game, map,
// players, length), in the archive's order. Play (Enter, or a double-click on a demo) gives the
// selected one, by its place (two members may share a name); Cancel, Escape and the close box
// give none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/form.h"

namespace dialogs {

struct DemoChoice {
    std::string member;       // the demo's name in the archive
    std::string description;  // what it shows, in one line
};

class DemoChooser : public platform::FormLogic {
public:
    enum Id { Prompt = 101, DemoList, PlayButton, CancelButton };

    DemoChooser(std::string archive_name, std::vector<DemoChoice> demos);

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    bool done() const { return done_; }
    // The chosen demo's place in the list; none when the chooser was cancelled.
    std::optional<std::size_t> chosen() const { return chosen_; }

private:
    void finish(int index);

    std::string archive_name_;
    std::vector<DemoChoice> demos_;
    platform::FormView* view_ = nullptr;
    bool done_ = false;
    std::optional<std::size_t> chosen_;
};

inline constexpr const char* kDemoChooserTitle = "Choose a demo";
// The line of the list for one demo: its name, then what it shows.
std::string DemoChoiceLine(const DemoChoice& demo);
// What the chooser says above the list.
std::string DemoChooserPrompt(const std::string& archive_name, std::size_t count);

}  // namespace dialogs
