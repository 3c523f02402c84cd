// The fake game's view of its start on Windows.
#include <windows.h>

#include "fake_game/raw_command_line.h"

// Gives the fake game's Windows side: the start facts it can report, a launcher-style handover to
// a second process, and a real window. The functions share no state of their own and lean on what
// the process inherits, its command line and environment.
std::string raw_command_line() { return GetCommandLineA(); }

std::string splash_state() {
    HWND splash = FindWindowA("ReelrunSplash", nullptr);
    if (splash == nullptr) return "none";
    if (!IsWindowVisible(splash)) return "hidden";
    return (GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) ? "visible topmost" : "visible";
}

void start_copy_of_self() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string command_line = GetCommandLineA();
    // Must come before CreateProcessA: the null environment argument there hands the child this
    // process's environment, so the copy starts without the variable.
    SetEnvironmentVariableA("REELRUN_FAKE_GAME_LAUNCHER", nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessA(path, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started)) {
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    }
}

void show_game_window() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"FakeGameWindow";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, L"FakeGameWindow", L"Fake game", WS_OVERLAPPEDWINDOW, 100, 100,
                                  320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // Handles only the messages already queued and then returns, because PeekMessageW does not
    // wait for more.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}
