// The splash window: the main window of the Windows program.
#pragma once

#include <windows.h>

#include <functional>

namespace platform::win32 {

inline constexpr const wchar_t* kSplashClass = L"ReelrunSplash";

// Creates the splash window hidden: borderless, topmost-capable, no taskbar entry, centred, its
// client area 515 x 127 at 96 dpi, the splash picture as background, the hourglass pointer.
// `on_timer` runs when its timer ticks.
HWND create_splash_window(HINSTANCE instance, std::function<void()> on_timer);
HWND splash_window();
// The window a modal question belongs to: the active dialog, if any.
HWND dialog_owner();
void set_dialog_owner(HWND owner);

// Runs `handler` as the body of a window procedure: an ended program leaves the process here, and
// a failure no handler caught gets the standard report.
void run_guarded(const std::function<void()>& handler);

}  // namespace platform::win32
