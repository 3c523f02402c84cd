// An in-memory window for the dialogs' logic: it keeps the controls' texts, sends the change
// events a real window sends, and records what the logic asked of it.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/form.h"

namespace testing_support {

class MemoryForm : public platform::FormView {
public:
    explicit MemoryForm(platform::FormLogic& logic) : logic_(logic) {
        for (const auto& control : logic.layout().controls) texts[control.id] = control.text;
    }

    // The user's side.
    void load() { logic_.on_load(*this); }
    void type(int id, const std::string& text) { set_text(id, text); }
    // Picks an item of a list-only combo box, as the user does with the mouse or the arrow keys.
    void choose(int id, const std::string& item) {
        texts[id] = item;
        logic_.on_event(id, platform::Event::Change);
    }
    void click(int id) { logic_.on_event(id, platform::Event::Click); }
    void click_header(int id, int column) {
        clicked_columns[id] = column;
        logic_.on_event(id, platform::Event::ColumnClick);
    }
    void send(int id, platform::Event event) { logic_.on_event(id, event); }
    // Moves a reorderable list's selected items before the item at `target`, as a drag or
    // Ctrl+Up and Ctrl+Down ask.
    void move_selected(int id, int target) {
        move_targets[id] = target;
        logic_.on_event(id, platform::Event::Move);
    }
    // Ticks or clears a check box, as a click does.
    void tick(int id, bool on) {
        checked[id] = on;
        logic_.on_event(id, platform::Event::Click);
    }

    // What the window holds and was asked.
    std::string title;
    std::map<int, std::string> texts;
    std::map<int, std::vector<std::string>> items;
    std::map<int, std::vector<int>> selection;  // a list's selected items, as the user picked them
    std::map<int, int> clicked_columns;
    std::map<int, int> move_targets;
    std::map<int, bool> checked;
    std::map<int, std::pair<int, bool>> sort_marks;  // a list's marked column, and whether rising
    std::map<int, std::uint32_t> colours;
    std::vector<std::string> calls;  // "hide", "close", "front", "underline <id>", ...
    std::vector<std::string> pictures;
    int timer = 0;
    int changes_sent = 0;
    // Answers of the file-open dialog, first one first; a cancel when none is left.
    std::vector<std::string> file_answers;
    struct FileRequest {
        std::string title, initial_name, filter, initial_dir;
        int filter_index;
    };
    std::vector<FileRequest> file_requests;
    bool cursor_loads = true;
    bool picture_loads = true;

    void set_title(const std::string& t) override { title = t; }
    std::string text(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? "" : it->second;
    }
    void set_text(int id, const std::string& t) override {
        bool changed = texts[id] != t;
        texts[id] = t;
        if (changed && is_edit(id)) {
            // As a Windows edit box does, and no deeper than a real window would go.
            if (++depth_ > 8) throw std::runtime_error("endless chain of change events");
            ++changes_sent;
            logic_.on_event(id, platform::Event::Change);
            --depth_;
        }
    }
    void add_item(int id, const std::string& item) override { items[id].push_back(item); }
    void set_row_source(int id, platform::ListRows rows) override {
        std::vector<std::string> all;
        for (std::size_t row = 0; row < rows.count; ++row) all.push_back(rows.text(row));
        set_items(id, std::move(all));
    }
    void set_items(int id, std::vector<std::string> all) override {
        items[id] = std::move(all);
        selection[id].clear();
    }
    void set_item(int id, int index, const std::string& item) override {
        items[id].at(static_cast<std::size_t>(index)) = item;
    }
    int selected(int id) const override {
        const std::vector<int> items = selected_items(id);
        return items.empty() ? -1 : items.front();
    }
    std::vector<int> selected_items(int id) const override {
        auto it = selection.find(id);
        if (it == selection.end()) return {};
        std::vector<int> items = it->second;
        std::sort(items.begin(), items.end());
        return items;
    }
    void select(int id, int index) override {
        selection[id] = index < 0 ? std::vector<int>{} : std::vector<int>{index};
    }
    void select_items(int id, const std::vector<int>& indexes) override { selection[id] = indexes; }
    int clicked_column(int id) const override {
        auto it = clicked_columns.find(id);
        return it == clicked_columns.end() ? -1 : it->second;
    }
    int move_target(int id) const override {
        auto it = move_targets.find(id);
        return it == move_targets.end() ? -1 : it->second;
    }
    bool is_checked(int id) const override {
        auto it = checked.find(id);
        return it != checked.end() && it->second;
    }
    void set_checked(int id, bool on) override { checked[id] = on; }
    void mark_sorted_column(int id, int column, bool rising) override {
        sort_marks[id] = {column, rising};
    }
    void set_colour(int id, std::uint32_t rgb) override { colours[id] = rgb; }
    void set_underline(int id) override { calls.push_back("underline " + std::to_string(id)); }
    bool load_cursor(int id, const std::string& path) override {
        calls.push_back("cursor " + std::to_string(id) + " " + path);
        return cursor_loads;
    }
    void use_loaded_cursor(int id) override { calls.push_back("use cursor " + std::to_string(id)); }
    bool show_picture(int, const std::string& path) override {
        if (picture_loads) pictures.push_back(path);
        return picture_loads;
    }
    void set_timer(int ms) override { timer = ms; }
    std::string choose_file(const std::string& t, const std::string& initial_name,
                            const std::string& filter, int filter_index,
                            const std::string& initial_dir) override {
        file_requests.push_back({t, initial_name, filter, initial_dir, filter_index});
        if (file_answers.empty()) return "";
        std::string answer = file_answers.front();
        file_answers.erase(file_answers.begin());
        return answer;
    }
    std::string choose_folder(const std::string& t) override {
        file_requests.push_back({t, "", "", "", 0});
        if (file_answers.empty()) return "";
        std::string answer = file_answers.front();
        file_answers.erase(file_answers.begin());
        return answer;
    }
    std::pair<int, int> client_size() const override { return size; }
    std::vector<int> column_widths(int id) const override {
        for (const auto& control : logic_.layout().controls)
            if (control.id == id) {
                std::vector<int> widths;
                for (const auto& column : control.columns) widths.push_back(column.width);
                return widths;
            }
        return {};
    }
    std::pair<int, int> size{0, 0};  // as the user left the window
    void hide() override { calls.push_back("hide"); }
    void close() override { calls.push_back("close"); }
    void bring_to_front() override { calls.push_back("front"); }

private:
    bool is_edit(int id) const {
        for (const auto& control : logic_.layout().controls)
            if (control.id == id)
                return control.kind == platform::Kind::Edit ||
                       (control.kind == platform::Kind::Combo &&
                        !(control.flags & platform::kListOnly));
        return false;
    }
    platform::FormLogic& logic_;
    int depth_ = 0;
};

}  // namespace testing_support
