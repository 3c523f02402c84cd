// The fake game's view of its start on Windows.
#include <windows.h>

#include "fake_game/raw_command_line.h"

std::string raw_command_line() { return GetCommandLineA(); }

std::string splash_state() {
    HWND splash = FindWindowA("ReelrunSplash", nullptr);
    if (splash == nullptr) return "none";
    if (!IsWindowVisible(splash)) return "hidden";
    return (GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) ? "visible topmost" : "visible";
}
