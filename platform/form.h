// Forms: a dialog's window as a table of controls, what its logic sees of the window, and the
// events it hears. The platform builds and runs the window from the table (where the system has
// windows: platform/win32/); tests put an in-memory window in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// ---- The window, as a table

// A divider is the etched horizontal line between parts of a window, at its control's top.
// A list shows items one below the other, one of them selected; a list with columns shows each
// item as a row of cells under the columns' headers (an item's text holds its cells, separated by
// tabs), and a click on a header is the logic's to act on. A check box is ticked or not: its
// text is its label, and a click on it (which turns it) is the logic's to hear.
enum class Kind { Label, Link, Edit, Button, Group, Combo, Image, Divider, List, Check };

enum Flag : unsigned {
    kDefaultButton = 1,  // Enter presses it
    kCancelButton = 2,   // Escape presses it
    kWrap = 4,           // a label that wraps its text
    kNoTabStop = 8,
    kListOnly = 16,  // a combo box whose text is always one of its items: no typing
    kMultiSelect = 32,  // a list where Shift and Ctrl select several items, Ctrl+A all of them
    // In a resizable window: the control takes the width or height the window gains, or keeps
    // its distance to the window's right or bottom edge.
    kGrowWidth = 64,
    kGrowHeight = 128,
    kFollowRight = 256,
    kFollowBottom = 512,
    // The window's search box: Ctrl+F puts the focus in it, and what is typed in a list of the
    // window goes on in it.
    kFindBox = 1024,
    // A list whose selected items the user moves: dragged to another place, or one up or down
    // with Ctrl+Up and Ctrl+Down. The window sends Move, and move_target says where to; the
    // logic moves them.
    kReorder = 2048,
};

// A list's column: its header and its width in pixels at 96 dpi. A column of ticks has cells
// that are "\u2713" or empty, drawn as a check mark whatever the fonts hold (the first column
// only).
struct Column {
    const char* title;
    int width;
    bool ticks = false;
};

// One control: its id, kind, text and place in pixels at 96 dpi from the client area's top left.
struct Control {
    int id;
    Kind kind;
    const char* text;
    int left, top, width, height;
    const char* tooltip = nullptr;
    unsigned flags = 0;
    std::span<const Column> columns = {};  // a list's, when it has columns
};

enum class Frame {
    Dialog,       // fixed size, title bar with a close box only
    NoCloseBox,   // fixed size, title bar without a window menu or close box
    Unmovable,    // as NoCloseBox, and the user cannot drag it
    // A main window the user resizes and maximises, never smaller than its layout; its controls
    // follow by their flags (kGrowWidth ...).
    Resizable,
};

struct Layout {
    Frame frame;
    int width, height;               // client area at 96 dpi
    std::span<const Control> controls;  // in tab order
    // A resizable window's least client area; none (0): the layout's own size.
    int least_width = 0, least_height = 0;
};

// ---- The window, as the logic uses it

enum class Event {
    Change,     // an edit box's or combo box's text changed, by the user or by set_text
    Click,      // a button was pressed, a label, link or edit box clicked, a list's item double-clicked
    MouseDown,
    MouseUp,
    MouseMove,
    Enter,      // Enter with no default button to press (the logic decides)
    CloseBox,   // the user closed the window from its frame (close box, window menu, Alt+F4)
    Timer,
    ColumnClick,  // a list's column header was clicked: clicked_column says which
    Move,         // a kReorder list's selected items are to move: move_target says where to
};

// A list's rows given on request: how many, and one row's text (its cells apart by tabs). The
// list asks only for the rows it draws, so that a long list costs no text for each row.
struct ListRows {
    std::size_t count = 0;
    std::function<std::string(std::size_t row)> text;
};

class FormView {
public:
    virtual ~FormView() = default;
    virtual void set_title(const std::string& title) = 0;
    virtual std::string text(int id) const = 0;
    // Sets a control's text; an edit box reports Change as if the user had typed it. A list-only
    // combo box selects the item of that text, quietly, as a program's choice is.
    virtual void set_text(int id, const std::string& text) = 0;
    virtual void add_item(int id, const std::string& item) = 0;
    // Replaces all of a list's items, or a combo box's (its text stays); none is selected
    // afterwards.
    virtual void set_items(int id, std::vector<std::string> items) = 0;
    // Replaces all of a list's rows (a list with columns) with rows given on request; none is
    // selected afterwards. `rows` must answer until the next call.
    virtual void set_row_source(int id, ListRows rows) = 0;
    // Gives a list's item at `index` a new text; the selection stays where it was.
    virtual void set_item(int id, int index, const std::string& item) = 0;
    // The 0-based index of a list's selected item (the first of several), or -1 when none is.
    virtual int selected(int id) const = 0;
    // The indexes of a list's selected items, in the list's order; none when none is.
    virtual std::vector<int> selected_items(int id) const = 0;
    // Selects the item at `index` alone.
    virtual void select(int id, int index) = 0;
    // Selects the items at `indexes` (of a list where several can be), and only those.
    virtual void select_items(int id, const std::vector<int>& indexes) = 0;
    // The 0-based column whose header was clicked last.
    virtual int clicked_column(int id) const = 0;
    // Where a kReorder list's selected items are to go, as Move asked: before the item at this
    // index, counted before they move (the count of items: after the last).
    virtual int move_target(int id) const = 0;
    // Whether a check box is ticked; ticking it from the program sends no event.
    virtual bool is_checked(int id) const = 0;
    virtual void set_checked(int id, bool checked) = 0;
    // Marks the column the list is in the order of, rising or falling; -1 marks none.
    virtual void mark_sorted_column(int id, int column, bool rising) = 0;
    virtual void set_colour(int id, std::uint32_t rgb) = 0;
    virtual void set_underline(int id) = 0;
    // Loads a cursor file for the control; false when it cannot be loaded.
    virtual bool load_cursor(int id, const std::string& path) = 0;
    // From now on the pointer over the control is the loaded cursor.
    virtual void use_loaded_cursor(int id) = 0;
    // Shows a picture file at its own size; false (and the image left as it was) when the file
    // cannot be loaded.
    virtual bool show_picture(int id, const std::string& path) = 0;
    virtual void set_timer(int milliseconds) = 0;
    // The standard file-open dialog; the chosen file's full path, or empty on a cancel or a
    // failure.
    virtual std::string choose_file(const std::string& title, const std::string& initial_name,
                                    const std::string& filter, int filter_index,
                                    const std::string& initial_dir) = 0;
    // The standard folder chooser; the chosen folder's full path, or empty on a cancel.
    virtual std::string choose_folder(const std::string& title) = 0;
    // The window's client area, and a list's columns, as the user left them, at 96 dpi.
    virtual std::pair<int, int> client_size() const = 0;
    virtual std::vector<int> column_widths(int id) const = 0;
    virtual void hide() = 0;
    // Destroys the window; no event arrives afterwards.
    virtual void close() = 0;
    virtual void bring_to_front() = 0;
};

// The handlers of one window.
class FormLogic {
public:
    virtual ~FormLogic() = default;
    virtual const Layout& layout() const = 0;
    // Runs before the window is shown.
    virtual void on_load(FormView& view) = 0;
    virtual void on_event(int id, Event event) = 0;
};

// ---- Running forms (platform/win32/forms.cpp; the Linux stand-in has no windows)

// How a form stands among the program's windows.
enum class FormRole {
    Alone,      // the program's only window so far: a taskbar entry, and the owner of messages
    Main,       // the main window once the splash is hidden: a taskbar entry, the owner of messages
    Companion,  // beside the main window: no taskbar entry, not the owner of messages
};

// Names an open form's window; it stays valid (and names nothing) after the window is gone.
using FormId = std::intptr_t;

// Builds the form's window from its logic's table, runs the logic's on_load, then shows it centred
// on the screen. The window owns the logic until it is closed.
FormId open_form(std::unique_ptr<FormLogic> logic, FormRole role);
// True while the form's window is open and shown.
bool form_is_shown(FormId form);
// Makes the form's window the one the user works in.
void bring_form_to_front(FormId form);
// Handles the program's window messages until `done` holds; false when the program's message loop
// was ended first.
bool handle_messages_until(const std::function<bool()>& done);
// Handles the messages that are waiting now, without waiting for another.
void handle_waiting_messages();

}  // namespace platform
