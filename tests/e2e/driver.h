// Drives the real reelrun.exe from a Windows test program: starts it with a command line, finds
// its windows and message boxes, reads their texts, presses their buttons, reads its exit status.
#pragma once

#include <windows.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

namespace driver {

using std::chrono::milliseconds;
inline constexpr milliseconds kPatience{15000};

// Texts are UTF-8 in the tests, as in the program; the system takes and gives UTF-16.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);

// The system's own text for an error number, as FormatMessageW gives it.
std::string system_message(DWORD error);

// The text of any window, also of another process's controls.
std::string text_of(HWND window);
// Sets a window's text, also of another process's controls (an edit box's parent hears EN_CHANGE).
void set_text(HWND window, const std::string& text);
std::string class_of(HWND window);
// Client-area size in pixels.
SIZE client_size(HWND window);
// A child's place in its parent's client area.
RECT place_in_parent(HWND child);
// A top-level window of the program with this title; nullptr when none came in time.
HWND wait_for_titled(const class Program& program, const std::string& title,
                     milliseconds patience = kPatience);
// Another program's list view: its rows (each its cells, separated by tabs), the rows selected,
// a new selection, and a click on a column's header. Its items are read and changed through
// memory in that program, where a list view's messages point.
std::vector<std::string> list_view_rows(HWND list);
std::vector<int> list_view_selection(HWND list);
void select_list_view_rows(HWND list, const std::vector<int>& rows);
void click_list_view_header(HWND list, int column);
// A row's middle, in screen coordinates.
POINT list_view_row_middle(HWND list, int row);
// The mouse pressed at `from`, moved in steps to `to` and let go there (screen coordinates), as
// the user drags.
void drag(POINT from, POINT to);
// Two clicks at `at` (screen coordinates), as quick as a double-click.
void double_click(POINT at);
// The visible top-level windows of `window_class` of every process (a start of the program that
// another one started has its own).
std::vector<HWND> windows_of_class(const std::string& window_class);
// Posts a key press (down and up) to the control that has the keyboard focus in `window`'s thread.
void press_key(HWND window, WPARAM key);
// Keys pressed and let go in turn, as the keyboard gives them to the window in front, with Ctrl
// held down over them when `with_control`.
void send_keys(std::initializer_list<WORD> keys, bool with_control = false);
// The control that has the keyboard focus in `window`'s thread.
HWND focused_control(HWND window);
// How many processes of this file name run now.
int processes_named(const std::string& exe_name);
// Waits until `condition` holds; false when it did not in time.
template <typename Condition>
bool wait_until(Condition condition, milliseconds patience = kPatience);

// Saves what the screen shows of a window, frame included, as a 24-bit BMP file.
bool save_screenshot(HWND window, const std::string& path);

class Program {
public:
    // Starts `exe` with `arguments` after its quoted name; the working directory is `dir`.
    Program(const std::string& exe, const std::string& arguments, const std::string& dir = "");
    Program(const Program&) = delete;
    ~Program();

    DWORD id() const { return info_.dwProcessId; }
    // The program's visible (or with `hidden_too` all) top-level windows of `window_class` (any
    // class when empty), newest first.
    std::vector<HWND> windows(const std::string& window_class = "", bool hidden_too = false) const;
    // Waits for a visible top-level window of the class; nullptr when none came in time.
    HWND wait_for_window(const std::string& window_class, milliseconds patience = kPatience) const;
    // The same, shown or hidden: for a window that may be up for a moment only (the splash),
    // which a busy machine could let a test miss while it shows.
    HWND wait_for_created(const std::string& window_class, milliseconds patience = kPatience) const;
    // Waits for a message box and returns it.
    HWND wait_for_message_box(milliseconds patience = kPatience) const {
        return wait_for_window("#32770", patience);
    }
    // The text of a message box.
    static std::string message_text(HWND box);
    // Presses a dialog's button by its id.
    static void press(HWND dialog, int button_id);

    bool running() const;
    // Ends the program at once, as the task manager does; what it started runs on.
    void terminate();
    // Waits for the program to end and returns its exit status; -1 when it did not end in time.
    int wait_for_exit(milliseconds patience = kPatience);
    // Whether any visible window of the program was seen while waiting for its end.
    int wait_for_exit_watching(bool& window_seen, milliseconds patience = kPatience);

private:
    HWND wait_for(const std::string& window_class, bool hidden_too, milliseconds patience) const;

    PROCESS_INFORMATION info_{};
};

template <typename Condition>
bool wait_until(Condition condition, milliseconds patience) {
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        Sleep(20);
    }
    return condition();
}

}  // namespace driver
