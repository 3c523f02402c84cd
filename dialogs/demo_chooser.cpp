// The demo chooser's layout and handlers.
#include "dialogs/demo_chooser.h"

namespace dialogs {

namespace {

using platform::Control;
using platform::Kind;

constexpr Control kControls[] = {
    {DemoChooser::Prompt, Kind::Label, "", 12, 12, 536, 17},
    {DemoChooser::DemoList, Kind::List, "", 12, 34, 536, 170},
    {DemoChooser::PlayButton, Kind::Button, "Play", 392, 214, 75, 23, nullptr,
     platform::kDefaultButton},
    {DemoChooser::CancelButton, Kind::Button, "Cancel", 473, 214, 75, 23, nullptr,
     platform::kCancelButton},
};

constexpr platform::Layout kLayout{platform::Frame::Dialog, 560, 248, kControls};

}  // namespace

std::string DemoChoiceLine(const DemoChoice& demo) {
    return demo.member + "  \u2014  " + demo.description;
}

std::string DemoChooserPrompt(const std::string& archive_name, std::size_t count) {
    return archive_name + " holds " + std::to_string(count) + " demos. Choose the one to play:";
}

DemoChooser::DemoChooser(std::string archive_name, std::vector<DemoChoice> demos)
    : archive_name_(std::move(archive_name)), demos_(std::move(demos)) {}

const platform::Layout& DemoChooser::layout() const { return kLayout; }

void DemoChooser::on_load(platform::FormView& view) {
    view_ = &view;
    view.set_title(kDemoChooserTitle);
    view.set_text(Prompt, DemoChooserPrompt(archive_name_, demos_.size()));
    for (const DemoChoice& demo : demos_) view.add_item(DemoList, DemoChoiceLine(demo));
    if (!demos_.empty()) view.select(DemoList, 0);
}

void DemoChooser::on_event(int id, platform::Event event) {
    if (event == platform::Event::CloseBox) return finish(-1);
    if (event != platform::Event::Click) return;
    if (id == PlayButton || id == DemoList) {
        const int index = view_->selected(DemoList);
        // Play with nothing selected plays nothing, and the chooser stays.
        if (index >= 0 && index < static_cast<int>(demos_.size())) finish(index);
    } else if (id == CancelButton) {
        finish(-1);
    }
}

void DemoChooser::finish(int index) {
    if (done_) return;
    if (index >= 0) chosen_ = static_cast<std::size_t>(index);
    done_ = true;
    view_->close();
}

}  // namespace dialogs
