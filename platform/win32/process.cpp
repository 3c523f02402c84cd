// Starting programs on Windows.
#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

struct Started {
    Handle process, thread;
    DWORD id;
};

// Starts a program shown normally with the focus.
// `inherit`: the program inherits this process's inheritable handles, which are its claims.
Started start(const std::string& application, const std::string& command_line, bool inherit,
              DWORD flags = 0) {
    fault_point();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // The command line must be writable for CreateProcessW.
    std::wstring arguments = win32::wide(command_line);
    if (!CreateProcessW(win32::system_path(application).c_str(), arguments.data(), nullptr,
                        nullptr, inherit ? TRUE : FALSE, flags, nullptr, nullptr, &startup,
                        &started))
        throw_last_error();
    return Started{Handle(started.hProcess), Handle(started.hThread), started.dwProcessId};
}

}  // namespace

std::string command_line() {
    // The text after the program's name, which may be quoted.
    const wchar_t* text = GetCommandLineW();
    if (*text == L'"') {
        ++text;
        while (*text != L'\0' && *text != L'"') ++text;
        if (*text == L'"') ++text;
    } else {
        while (*text != L'\0' && *text != L' ' && *text != L'\t') ++text;
    }
    while (*text == L' ' || *text == L'\t') ++text;
    return win32::narrow(text);
}

namespace {

// A job that collects a started program and every program it starts, and reports through a
// completion port when the last of them has exited.
class ProcessTree {
public:
    ProcessTree()
        : job_(CreateJobObjectW(nullptr, nullptr)),
          port_(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {}

    // Puts a suspended process into the job; false when the system refuses (no job, or a job of
    // ours that does not allow one inside it).
    bool adopt(HANDLE process) {
        if (job_.get() == nullptr || port_.get() == nullptr) return false;
        JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{job_.get(), port_.get()};
        return SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation,
                                       &link, sizeof link) &&
               AssignProcessToJobObject(job_.get(), process);
    }

    // True once the last process of the job has exited; false when the port fails.
    bool wait_until_empty() {
        DWORD event = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        while (GetQueuedCompletionStatus(port_.get(), &event, &key, &detail, INFINITE)) {
            if (event == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) return true;
        }
        return false;
    }

private:
    Handle job_, port_;
};

}  // namespace

void run_and_wait(const std::string& dir, const std::string& exe, const std::string& args) {
    // The application is named by its full path: with a bare name Windows would look in
    // Reelrun's own folder before the game's. It starts suspended so that it is in the job
    // before it can start anything of its own.
    const std::string folder = dir.ends_with('\\') || dir.ends_with('/') ? dir : dir + "\\";
    Started game = start(folder + exe, exe + args, true, CREATE_SUSPENDED);
    ProcessTree tree;
    const bool whole_tree = tree.adopt(game.process.get());
    ResumeThread(game.thread.get());
    if (whole_tree && tree.wait_until_empty()) return;
    // Opened by its id while the start's own handle still holds the process, so the id cannot
    // have passed to another process in between.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, game.id);
    // A process that cannot be opened is not waited for: the handle 0 returns at once.
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

void start_program(const std::string& path) { start(path, "\"" + path + "\"", false); }

}  // namespace platform
