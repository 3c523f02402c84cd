// A dialog's window on Windows, built from its logic's layout table: controls at their places
// scaled from 96 dpi, tool tips, keys, and the events the logic handles.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/form.h"

namespace platform::win32 {

inline constexpr const wchar_t* kFormClass = L"ReelrunForm";

class FormWindow : public platform::FormView {
public:
    // Creates the window hidden, runs the logic's on_load, then shows it centred on the
    // screen. The window owns the logic and deletes both when it is destroyed.
    static FormWindow* open(std::unique_ptr<platform::FormLogic> logic, HWND owner,
                            bool taskbar_entry);

    HWND handle() const { return window_; }
    platform::FormLogic& logic() { return *logic_; }

    void set_title(const std::string& title) override;
    std::string text(int id) const override;
    void set_text(int id, const std::string& text) override;
    void add_item(int id, const std::string& item) override;
    void set_item(int id, int index, const std::string& item) override;
    int selected(int id) const override;
    std::vector<int> selected_items(int id) const override;
    void select(int id, int index) override;
    void select_items(int id, const std::vector<int>& indexes) override;
    int clicked_column(int id) const override;
    int move_target(int) const override { return move_target_; }
    bool is_checked(int id) const override;
    void set_checked(int id, bool checked) override;
    void mark_sorted_column(int id, int column, bool rising) override;
    void set_colour(int id, std::uint32_t rgb) override;
    void set_underline(int id) override;
    bool load_cursor(int id, const std::string& path) override;
    void use_loaded_cursor(int id) override;
    bool show_picture(int id, const std::string& path) override;
    void set_timer(int milliseconds) override;
    std::string choose_file(const std::string& title, const std::string& initial_name,
                            const std::string& filter, int filter_index,
                            const std::string& initial_dir) override;
    void set_items(int id, std::vector<std::string> items) override;
    void set_row_source(int id, platform::ListRows rows) override;
    std::string choose_folder(const std::string& title) override;
    std::pair<int, int> client_size() const override;
    std::vector<int> column_widths(int id) const override;
    void hide() override;
    void close() override;
    void bring_to_front() override;

    // Passes keyboard messages of our forms through the dialog manager (Tab, Enter, Escape,
    // access keys); true when the message was handled.
    static bool pre_translate(MSG& message);

private:
    FormWindow(std::unique_ptr<platform::FormLogic> logic);
    ~FormWindow();
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK control_procedure(HWND control, UINT message, WPARAM wparam,
                                              LPARAM lparam, UINT_PTR, DWORD_PTR form);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void create_controls();
    HFONT make_font(bool underline) const;
    int scaled_height(const platform::Control& c) const;
    void change_dpi(int dpi, const RECT& suggested);
    int scale(int pixels) const;
    int unscale(int pixels) const;
    // Puts every control where the layout and the client area's size (in pixels) have it: a
    // resizable window's controls follow its edges by their flags.
    void place_controls(int client_width, int client_height);
    void widen_list_for(HWND list, const std::string& item);
    HBITMAP load_picture(const std::string& path) const;
    void draw_link(HWND link, HDC dc) const;
    const platform::Control* control(int id) const;
    // The control after `id` in the tab order, labels and combo boxes passed over; nullptr after
    // the last.
    const platform::Control* next_control(int id) const;
    // A list where several items can be selected.
    bool is_multi_select(int id) const;
    // A list shown as rows of cells under column headers (a list view).
    bool has_columns(int id) const;
    void add_columns(HWND list, const platform::Control& c);
    // A list with columns draws its rows on request from `list_rows_` (a virtual list): one
    // message per change, however many rows, and nothing in the path of its other messages.
    void show_row_count(int id);
    void give_cell(NMLVDISPINFOW& request) const;
    // A row's cell (0-based column) as the logic gave it.
    std::string cell_text(int id, std::size_t row, int column) const;
    // The whole text of the cell under the pointer as the row's tip, when its column cuts it short.
    void give_cut_cell_tip(NMLVGETINFOTIPW& tip) const;
    // The images of a column of ticks: none, and the check mark, drawn at the window's scale.
    HIMAGELIST tick_images();
    void select_all(int id);
    void send(int id, platform::Event event);
    // The control flagged kFindBox, if any; and a key for it (Ctrl+F, or a character typed in a
    // list), taken: true.
    const platform::Control* find_box() const;
    bool take_find_key(const MSG& message);

    std::unique_ptr<platform::FormLogic> logic_;
    HWND window_ = nullptr;
    HWND tooltips_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT underlined_ = nullptr;
    int underlined_id_ = 0;
    int clicked_column_ = -1;  // of the list header clicked last
    int move_target_ = -1;     // where a kReorder list's selection is to go
    int dragged_list_ = 0;     // the kReorder list whose rows the mouse drags now
    // The selection of a kReorder list to move before the row under `at` (the form's client
    // coordinates).
    void drop_rows(int id, POINT at);
    HCURSOR loaded_cursor_ = nullptr;
    bool use_loaded_cursor_ = false;
    std::uint32_t link_colour_ = 0;
    // Every picture shown so far, by file, loaded once and freed with the window: the About box
    // shows its ten frames over and over.
    std::map<std::pair<std::string, int>, HBITMAP> pictures_;  // by file and dpi
    bool closing_ = false;
    // Each list with columns' rows, their cells apart by tabs: texts it holds (`list_rows_`), or
    // rows given on request; the row last asked for is kept for its other cells.
    std::map<int, std::vector<std::string>> list_rows_;
    std::map<int, platform::ListRows> list_sources_;
    mutable std::pair<int, std::size_t> last_row_at_{-1, 0};
    mutable std::string last_row_;
    // The rows of a list, as texts to change one by one (rows given on request taken in first).
    std::vector<std::string>& held_rows(int id);
    std::size_t row_count(int id) const;
    HIMAGELIST tick_images_ = nullptr;
};

// Gets and dispatches one message, through the dialog manager for the forms' windows; false once
// the message loop is to end.
bool pump_message();

}  // namespace platform::win32
