// The demo chooser's layout and handlers.
#include "dialogs/demo_chooser.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/natural_order.h"

namespace dialogs {

namespace {

using platform::Control;
using platform::Kind;

// The order must match DemoColumn and the cells that row() joins, since a clicked column's number
// is compared with that enum.
constexpr platform::Column kColumns[] = {
    {"File", 140}, {"Game", 70}, {"Map", 150}, {"Players", 110}, {"Length", 55},
};

constexpr Control kControls[] = {
    {DemoChooser::Prompt, Kind::Label, "", 12, 12, 536, 17},
    {DemoChooser::DemoList, Kind::List, "", 12, 34, 536, 170, nullptr, platform::kMultiSelect,
     kColumns},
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
    return archive_name + " holds " + std::to_string(count) + " demos. Choose one or more to play:";
}

// The worker starts inside the initialiser list, which is sound because worker_ is declared last:
// the mutex, the results and left_ exist before the thread can use them. The describe function is
// moved into the thread's lambda, so it lives as long as the reading.
DemoDescriber::DemoDescriber(std::size_t count, DescribeDemo describe)
    : left_(count),
      worker_([this, count, describe = std::move(describe)](std::stop_token stop) {
          read_all(stop, count, describe);
      }) {}

void DemoDescriber::read_all(std::stop_token stop, std::size_t count,
                             const DescribeDemo& describe) {
    // The stop is checked between places; within one, describe has to notice it through the token
    // it is given.
    for (std::size_t place = 0; place < count && !stop.stop_requested(); ++place) {
        core::DemoSummary description = describe(place, stop);
        // The lock is taken only after the slow describe call, so take_read() on the window's
        // thread waits for no more than an append.
        const std::lock_guard<std::mutex> lock(mutex_);
        read_.emplace_back(place, std::move(description));
    }
}

std::vector<std::pair<std::size_t, core::DemoSummary>> DemoDescriber::take_read() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<std::size_t, core::DemoSummary>> taken;
    // Swapping empties read_ in one step under the lock, so each description is handed over
    // exactly once.
    taken.swap(read_);
    left_ -= taken.size();
    return taken;
}

// left_ falls when results are taken, not when they are read, so true means the caller holds them
// all. With 3 places, 3 read and 2 taken, it is still false.
bool DemoDescriber::finished() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return left_ == 0;
}

DemoChooser::DemoChooser(std::string archive_name, std::vector<std::string> names,
                         DescribeDemo describe)
    : archive_name_(std::move(archive_name)),
      names_(std::move(names)),
      describe_(std::move(describe)),
      summaries_(names_.size()) {
    // order_ starts as 0, 1, 2 and so on, and stays a permutation of all the places; sorting only
    // rearranges it.
    for (std::size_t place = 0; place < names_.size(); ++place) order_.push_back(place);
}

const platform::Layout& DemoChooser::layout() const { return kLayout; }

namespace {

// A cell's text as it is shown: a tab or line break (in a member's name, a player's) would end the
// cell there and shift the row's other cells, so it shows as a blank.
std::string cell(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

// Both forms give five cells, four tabs apart. An unread demo shows its name and the reading text,
// then three blank cells.
std::string DemoChooser::row(std::size_t place) const {
    const std::optional<core::DemoSummary>& summary = summaries_[place];
    if (!summary) return cell(names_[place]) + '\t' + kReadingDetails + "\t\t\t";
    return cell(names_[place]) + '\t' + cell(summary->game) + '\t' + cell(summary->map) + '\t' +
           cell(summary->players) + '\t' + cell(summary->length);
}

void DemoChooser::on_load(platform::FormView& view) {
    view_ = &view;
    view.set_title(kDemoChooserTitle);
    view.set_text(Prompt, DemoChooserPrompt(archive_name_, names_.size()));
    for (std::size_t place = 0; place < names_.size(); ++place) view.add_item(DemoList, row(place));
    if (!names_.empty()) view.select(DemoList, 0);
    // The reading starts once the rows are in the list. Its results reach them only through the
    // timer, so the worker never touches the view.
    describer_ = std::make_unique<DemoDescriber>(names_.size(), describe_);
    view.set_timer(kDetailsPollMilliseconds);
}

void DemoChooser::show_what_was_read() {
    if (!describer_) return;
    for (auto& [place, summary] : describer_->take_read()) {
        summaries_[place] = std::move(summary);
        // Where the demo is shown now: a row stays in its place as its details come in.
        const auto shown = std::find(order_.begin(), order_.end(), place);
        view_->set_item(DemoList, static_cast<int>(shown - order_.begin()), row(place));
    }
    // With everything taken there is nothing left to poll for, so the timer stops and the finished
    // thread is released. The early return above covers a tick that arrives after that.
    if (describer_->finished()) {
        view_->set_timer(0);
        describer_.reset();
    }
}

void DemoChooser::sort_by_clicked_column() {
    const int column = view_->clicked_column(DemoList);
    if (column < FileColumn || column > LengthColumn) return;
    // This must run before sort_column_ changes: the same column again turns the direction round,
    // another one starts rising.
    rising_ = column == sort_column_ ? !rising_ : true;
    sort_column_ = column;
    // The selection is remembered by place, since row numbers change with the sort. If row 2 shows
    // place 2 and the new order is 2, 0, 1, that demo is selected again at row 0.
    std::vector<std::size_t> selected;
    for (int shown : view_->selected_items(DemoList))
        if (shown >= 0 && static_cast<std::size_t>(shown) < order_.size()) selected.push_back(order_[shown]);

    auto text = [&](std::size_t place) -> std::string {
        const std::optional<core::DemoSummary>& summary = summaries_[place];
        if (column == FileColumn) return names_[place];
        if (!summary) return "";
        return column == GameColumn ? summary->game : column == MapColumn ? summary->map : summary->players;
    };
    auto before = [&](std::size_t a, std::size_t b) {
        if (column == LengthColumn) {
            // An unread demo counts as -1 seconds, so it comes before every known length when
            // rising and after them when falling.
            const double x = summaries_[a] ? summaries_[a]->seconds : -1;
            const double y = summaries_[b] ? summaries_[b]->seconds : -1;
            return x < y;
        }
        return core::NaturallyBefore(text(a), text(b));
    };
    // Equal ones stay in the archive's order, whichever way round.
    std::sort(order_.begin(), order_.end());
    // Falling swaps the arguments rather than negating the result or reversing the list. Equal
    // demos then compare as neither before the other, and the stable sort leaves them in the
    // archive order restored just above.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return rising_ ? before(a, b) : before(b, a);
    });

    std::vector<int> reselected;
    for (std::size_t shown = 0; shown < order_.size(); ++shown) {
        // Every row is rewritten in place, so the list keeps its number of items. Details that
        // arrive later fill their row without sorting again.
        view_->set_item(DemoList, static_cast<int>(shown), row(order_[shown]));
        if (std::find(selected.begin(), selected.end(), order_[shown]) != selected.end())
            reselected.push_back(static_cast<int>(shown));
    }
    view_->select_items(DemoList, reselected);
    view_->mark_sorted_column(DemoList, column, rising_);
}

void DemoChooser::on_event(int id, platform::Event event) {
    if (done_) return;
    if (event == platform::Event::Timer) return show_what_was_read();
    if (event == platform::Event::CloseBox) return finish({});
    if (event == platform::Event::ColumnClick && id == DemoList) return sort_by_clicked_column();
    if (event != platform::Event::Click) return;
    if (id == PlayButton || id == DemoList) {
        std::vector<int> shown = view_->selected_items(DemoList);
        // Rows outside the list are dropped here because finish() uses them as indexes into order_
        // without a check.
        std::erase_if(shown, [&](int row) { return row < 0 || row >= static_cast<int>(order_.size()); });
        // Play with nothing selected plays nothing, and the chooser stays.
        if (!shown.empty()) finish(shown);
    } else if (id == CancelButton) {
        finish({});
    }
}

// Rows are turned into places through order_: with the order 2, 0, 1, rows 0 and 2 give places 2
// and 1. An empty list is how a cancelled chooser answers.
void DemoChooser::finish(const std::vector<int>& shown) {
    if (done_) return;
    for (int row : shown) chosen_.push_back(order_[static_cast<std::size_t>(row)]);
    done_ = true;
    // The reading stops before the chooser's answer is acted on: the archive is the program's
    // again.
    describer_.reset();
    view_->set_timer(0);
    view_->close();
}

}  // namespace dialogs
