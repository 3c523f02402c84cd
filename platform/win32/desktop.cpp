// Message boxes and the splash window's services on Windows.
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/win32/wide.h"
#include "platform/win32/splash_window.h"

namespace platform {

namespace {
constexpr const wchar_t* kTitle = L"Reelrun";
constexpr UINT_PTR kDispatchTimer = 1;


// A message box owned by the program's active window, with every other window of the program
// disabled while it is open: neither the Options dialog nor the About box may take input (and
// end the program) behind it. Before any window is shown it has no owner.
int modal_box(const std::string& text, UINT flags) {
    HWND owner = GetActiveWindow();
    if (owner == nullptr || !IsWindowVisible(owner)) owner = win32::dialog_owner();
    if (owner != nullptr && !IsWindowVisible(owner)) owner = nullptr;
    std::vector<HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            if (IsWindowVisible(window) && IsWindowEnabled(window))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    // The box disables and enables its owner itself.
    std::erase(disabled, owner);
    for (HWND window : disabled) EnableWindow(window, FALSE);
    const int answer = MessageBoxW(owner, win32::wide(text).c_str(), kTitle, flags);
    for (HWND window : disabled) EnableWindow(window, TRUE);
    // The owner is active again; without one, the first window that takes input is.
    if (owner == nullptr && !disabled.empty()) SetActiveWindow(disabled.front());
    return answer;
}

}  // namespace

void show_message(const std::string& text) { modal_box(text, MB_OK | MB_SETFOREGROUND); }

Answer ask_yes_no_cancel(const std::string& text) {
    switch (modal_box(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            return Answer::Yes;
        case IDNO:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

bool ask_yes_no(const std::string& text) {
    return modal_box(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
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
