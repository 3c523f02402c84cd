// What the GTK 4 desktop's parts share: the guard around every handler, the window that owns
// messages, and the splash window.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform::gtk {

// Runs `handler` as the body of an event handler: an ended program leaves the process here, and
// a failure no handler caught gets the standard report. (No exception may cross GTK's C frames.)
void run_guarded(const std::function<void()>& handler);

// A text as the windows show it: as it stands when it is UTF-8; otherwise (a file name in another
// encoding inside it) as the desktop shows such a name, each byte that is not UTF-8 replaced.
std::string shown_text(const std::string& text);

// The window a modal message or a new dialog belongs to: the form whose handler is running (a
// dialog opened from Options belongs to Options), or else the main form, if one is open.
GtkWindow* dialog_owner();
void set_dialog_owner(GtkWindow* owner);
// While one lives, `window`'s handler runs: what it opens belongs to it.
class ActingWindow {
public:
    explicit ActingWindow(GtkWindow* window);
    ~ActingWindow();
    ActingWindow(const ActingWindow&) = delete;
    ActingWindow& operator=(const ActingWindow&) = delete;

private:
    GtkWindow* before_;
};
// A window that goes is no one's owner any more.
void forget_window(GtkWindow* window);

// Creates the splash window hidden: undecorated, the splash picture from the support folder,
// its size that picture's. `on_timer` runs when its timer ticks.
void create_splash_window(const std::string& support_folder, std::function<void()> on_timer);
void show_splash_window();

// Handles the events that are waiting, and with `block` waits for one first.
void handle_events(bool block);

// The sizes of the forms' tables are given for the Windows dialog font at 96 dpi; GTK's widgets
// and font are larger, so places and sizes grow by this factor (and with the desktop's scaling,
// which GTK applies itself).
inline constexpr double kFormScale = 1.35;
inline int scaled(int pixels) { return static_cast<int>(pixels * kFormScale + 0.5); }

}  // namespace platform::gtk
