// Starting programs on Windows.
#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/win32/system_error.h"

namespace platform {

namespace {

struct Started {
    Handle process, thread;
    DWORD id;
};

// Starts a program shown normally with the focus.
Started start(const std::string& application, std::string command_line) {
    fault_point();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started))
        throw_last_error();
    return Started{Handle(started.hProcess), Handle(started.hThread), started.dwProcessId};
}

}  // namespace

std::string command_line() {
    // The text after the program's name, which may be quoted.
    const char* text = GetCommandLineA();
    if (*text == '"') {
        ++text;
        while (*text != '\0' && *text != '"') ++text;
        if (*text == '"') ++text;
    } else {
        while (*text != '\0' && *text != ' ' && *text != '\t') ++text;
    }
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

void run_and_wait(const std::string& dir, const std::string& exe, const std::string& args) {
    // The application is named by its full path: with a bare name Windows would look in
    // Reelrun's own folder before the game's.
    Started game = start(dir + "\\" + exe, exe + args);
    // Opened by its id while the start's own handle still holds the process, so the id cannot
    // have passed to another process in between.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, game.id);
    // A process that cannot be opened is not waited for: the handle 0 returns at once.
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

void start_program(const std::string& path) { start(path, "\"" + path + "\""); }

}  // namespace platform
