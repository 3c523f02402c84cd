// The demo chooser's layout and handlers.
#include "dialogs/demo_chooser.h"

namespace dialogs {

namespace {

using platform::Control;
using platform::Kind;

constexpr Control kControls[] = {
    {DemoChooser::Prompt, Kind::Label, "", 12, 12, 536, 17},
    {DemoChooser::DemoList, Kind::List, "", 12, 34, 536, 170, nullptr, platform::kMultiSelect},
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

DemoDescriber::DemoDescriber(std::size_t count, DescribeDemo describe)
    : left_(count),
      worker_([this, count, describe = std::move(describe)](std::stop_token stop) {
          read_all(stop, count, describe);
      }) {}

void DemoDescriber::read_all(std::stop_token stop, std::size_t count,
                             const DescribeDemo& describe) {
    for (std::size_t place = 0; place < count && !stop.stop_requested(); ++place) {
        std::string description = describe(place, stop);
        const std::lock_guard<std::mutex> lock(mutex_);
        read_.emplace_back(place, std::move(description));
    }
}

std::vector<std::pair<std::size_t, std::string>> DemoDescriber::take_read() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<std::size_t, std::string>> taken;
    taken.swap(read_);
    left_ -= taken.size();
    return taken;
}

bool DemoDescriber::finished() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return left_ == 0;
}

DemoChooser::DemoChooser(std::string archive_name, std::vector<std::string> names,
                         DescribeDemo describe)
    : archive_name_(std::move(archive_name)),
      names_(std::move(names)),
      describe_(std::move(describe)) {}

const platform::Layout& DemoChooser::layout() const { return kLayout; }

void DemoChooser::on_load(platform::FormView& view) {
    view_ = &view;
    view.set_title(kDemoChooserTitle);
    view.set_text(Prompt, DemoChooserPrompt(archive_name_, names_.size()));
    for (const std::string& name : names_) view.add_item(DemoList, DemoChoiceLine({name, kReadingDetails}));
    if (!names_.empty()) view.select(DemoList, 0);
    describer_ = std::make_unique<DemoDescriber>(names_.size(), describe_);
    view.set_timer(kDetailsPollMilliseconds);
}

void DemoChooser::show_what_was_read() {
    if (!describer_) return;
    for (const auto& [place, description] : describer_->take_read())
        view_->set_item(DemoList, static_cast<int>(place), DemoChoiceLine({names_[place], description}));
    if (describer_->finished()) {
        view_->set_timer(0);
        describer_.reset();
    }
}

void DemoChooser::on_event(int id, platform::Event event) {
    if (done_) return;
    if (event == platform::Event::Timer) return show_what_was_read();
    if (event == platform::Event::CloseBox) return finish({});
    if (event != platform::Event::Click) return;
    if (id == PlayButton || id == DemoList) {
        std::vector<int> places = view_->selected_items(DemoList);
        std::erase_if(places, [&](int place) { return place < 0 || place >= static_cast<int>(names_.size()); });
        // Play with nothing selected plays nothing, and the chooser stays.
        if (!places.empty()) finish(places);
    } else if (id == CancelButton) {
        finish({});
    }
}

void DemoChooser::finish(const std::vector<int>& places) {
    if (done_) return;
    for (int place : places) chosen_.push_back(static_cast<std::size_t>(place));
    done_ = true;
    // The reading stops before the chooser's answer is acted on: the archive is the program's
    // again.
    describer_.reset();
    view_->set_timer(0);
    view_->close();
}

}  // namespace dialogs
