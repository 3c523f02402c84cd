// Message boxes and the splash window's services on Windows.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/splash_window.h"

namespace platform {

namespace {
constexpr const char* kTitle = "Reelrun";
constexpr UINT_PTR kDispatchTimer = 1;
}  // namespace

void show_message(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), kTitle, MB_OK | MB_SETFOREGROUND);
}

bool ask_yes_no(const std::string& text) {
    return MessageBoxA(win32::dialog_owner(), text.c_str(), kTitle, MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void splash_make_topmost() {
    SetWindowPos(win32::splash_window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void splash_hide() { ShowWindow(win32::splash_window(), SW_HIDE); }

void splash_set_timer(int milliseconds) {
    if (milliseconds > 0)
        SetTimer(win32::splash_window(), kDispatchTimer, static_cast<UINT>(milliseconds), nullptr);
    else
        KillTimer(win32::splash_window(), kDispatchTimer);
}

}  // namespace platform
