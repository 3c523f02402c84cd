// Starting programs on Windows.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/win32/claims.h"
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

// Windows gives the command line as one text, which the program splits by its own rules.
std::optional<std::vector<std::string>> command_line_words() { return std::nullopt; }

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

    // True once the last process of the job has exited: the job's notice, or (should the
    // notice never come) the job's own count of its processes.
    bool empty() {
        DWORD event = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        while (GetQueuedCompletionStatus(port_.get(), &event, &key, &detail, 0))
            if (event == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) return true;
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counts{};
        return QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &counts,
                                         sizeof counts, nullptr) &&
               counts.ActiveProcesses == 0;
    }

    // The ids of the job's processes now; none when the system does not tell.
    std::vector<DWORD> process_ids() const {
        struct {
            JOBOBJECT_BASIC_PROCESS_ID_LIST list;
            ULONG_PTR more[63];
        } ids{};
        ids.list.NumberOfAssignedProcesses = 64;
        if (!QueryInformationJobObject(job_.get(), JobObjectBasicProcessIdList, &ids, sizeof ids,
                                       nullptr))
            return {};
        std::vector<DWORD> result;
        for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
            result.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
        return result;
    }

private:
    Handle job_, port_;
};

// True when one of the processes shows a visible top-level window of its own.
bool shows_a_window(const std::vector<DWORD>& processes) {
    struct Search {
        const std::vector<DWORD>* processes;
        bool found = false;
    } search{&processes};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (IsWindowVisible(window) &&
                std::find(search->processes->begin(), search->processes->end(), owner) !=
                    search->processes->end())
                search->found = true;
            return !search->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Hands this process's claims to every process of the game that has not got them yet: each gets
// a handle of its own, which the system closes when that process ends. A game's launcher may
// start the engine without passing its handles on, and exit.
class ClaimSharing {
public:
    void share_with(const std::vector<DWORD>& processes) {
        const std::vector<HANDLE> claims = win32::held_claims();
        for (DWORD id : processes) {
            if (std::find(shared_.begin(), shared_.end(), id) != shared_.end()) continue;
            shared_.push_back(id);
            Handle process(OpenProcess(PROCESS_DUP_HANDLE, FALSE, id));
            if (process.get() == nullptr) continue;
            for (HANDLE claim : claims) {
                HANDLE copy = nullptr;
                DuplicateHandle(GetCurrentProcess(), claim, process.get(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS);
            }
        }
    }

private:
    std::vector<DWORD> shared_;
};

// How long the splash may cover a game that shows no window of its own.
constexpr ULONGLONG kSplashAtMostMs = 3000;
// How often the game's processes are looked at: often while a launcher is likely to be starting
// the engine (a claim not yet handed on is lost if Reelrun is ended meanwhile), then seldom.
constexpr ULONGLONG kStartingMs = 10000;
constexpr DWORD kLookWhileStartingMs = 20;
constexpr DWORD kLookLaterMs = 100;

// Waits until `ended` holds while the program's windows keep handling their messages (so that
// Windows never takes the program for hung), and hides the splash window once the game shows a
// window of its own, or after 3 seconds. A request to quit that comes meanwhile is passed on
// once the game has ended: the game's folder is put right first.
template <typename Ended, typename Processes>
void wait_for_game(HANDLE wake_on, Ended ended, Processes processes) {
    const ULONGLONG started = GetTickCount64();
    bool splash_shown = true;
    std::optional<WPARAM> quit;
    ClaimSharing claims;
    while (!ended()) {
        claims.share_with(processes());
        if (splash_shown &&
            (GetTickCount64() - started >= kSplashAtMostMs || shows_a_window(processes()))) {
            splash_hide();
            splash_shown = false;
        }
        const DWORD look_again = GetTickCount64() - started < kStartingMs ? kLookWhileStartingMs
                                                                          : kLookLaterMs;
        MsgWaitForMultipleObjects(wake_on != nullptr ? 1 : 0, &wake_on, FALSE, look_again,
                                  QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = message.wParam;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(*quit));
}

}  // namespace

ProgramRun run_and_wait(const std::string& dir, const std::string& exe, const std::string& args) {
    // The application is named by its full path: with a bare name Windows would look in
    // Reelrun's own folder before the game's. It starts suspended so that it is in the job
    // before it can start anything of its own.
    const std::string folder = dir.ends_with('\\') || dir.ends_with('/') ? dir : dir + "\\";
    // A name with a blank is quoted, as Windows' convention for the program's own name asks, or
    // the game takes its second word for its first argument. Other names go as they always have.
    const bool quote = exe.find_first_of(" \t") != std::string::npos;
    const std::string program_name = quote ? "\"" + exe + "\"" : exe;
    const ULONGLONG started = GetTickCount64();
    Started game = start(folder + exe, program_name + args, true, CREATE_SUSPENDED);
    ProcessTree tree;
    const bool whole_tree = tree.adopt(game.process.get());
    ResumeThread(game.thread.get());
    const HANDLE process = game.process.get();
    if (whole_tree) {
        wait_for_game(nullptr, [&] { return tree.empty(); }, [&] { return tree.process_ids(); });
    } else {
        // Without a job, the started program alone is waited for.
        wait_for_game(
            process, [&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; },
            [&] { return std::vector<DWORD>{game.id}; });
    }
    // A game's windows print nothing that could be read on the way: its status and time only.
    ProgramRun run;
    DWORD code = 0;
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code) &&
        code != 0) {
        run.failed = true;
        run.how = "exit status " + std::to_string(code);
    }
    run.seconds = static_cast<double>(GetTickCount64() - started) / 1000;
    return run;
}

namespace {

// One word of a command line as a Windows program's start-up reads it back: quoted where it holds
// a blank or a quote, with the backslashes before a quote (and at the end) doubled.
std::string quoted_word(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

}  // namespace

ProgramRun run_and_wait(const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& arguments) {
    std::string args;
    for (const std::string& word : arguments) {
        args += ' ';
        args += quoted_word(word);
    }
    return run_and_wait(dir, exe, args);
}

void start_program(const std::string& path) { start(path, "\"" + path + "\"", false); }

void set_environment_variable(const std::string& name, const std::string& value) {
    if (!SetEnvironmentVariableW(win32::wide(name).c_str(), win32::wide(value).c_str()))
        throw_last_error();
}

}  // namespace platform
