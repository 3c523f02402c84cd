// Starting programs on Linux: posix_spawn reports a failed start to the caller, as CreateProcessA
// does, and the argument text is split on blanks outside double quotes, as a Windows program's
// start-up splits its command line.
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"
#include "platform/posix/system_error.h"

extern char** environ;

namespace platform {

namespace {

std::string the_command_line;
std::optional<std::vector<std::string>> the_words;

pid_t spawn(const std::string& path, const std::string& name,
            const std::vector<std::string>& arguments) {
    fault_point();
    std::vector<std::string> words{name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) throw_errno(error);
    return pid;
}

}  // namespace

namespace posix {
// The entry point hands over its arguments, joined by blanks as a Windows command line would
// hold them.
void set_command_line(const std::string& text) { the_command_line = text; }

void set_command_line(int argc, char** argv) {
    if (argc > 2) the_words = std::vector<std::string>(argv + 1, argv + argc);
    std::string text;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool quoted = argc > 2 && argument.find_first_of(" \t") != std::string::npos;
        text += (i > 1 ? " " : "") + (quoted ? "\"" + argument + "\"" : argument);
    }
    set_command_line(text);
}
}  // namespace posix

std::string command_line() { return the_command_line; }

std::optional<std::vector<std::string>> command_line_words() { return the_words; }

void run_and_wait(const std::string& dir, const std::string& exe, const std::string& args) {
    run_and_wait(dir, exe, argument_words(args));
}

void run_and_wait(const std::string& dir, const std::string& exe,
                  const std::vector<std::string>& args) {
    // As a subreaper this process inherits whatever the game leaves running when it exits (a
    // launcher that starts the engine and quits), so waiting for every child waits for them too.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t pid = spawn(dir.ends_with('/') ? dir + exe : dir + "/" + exe, exe, args);
    // Kept in the desktop journal so that tests see the game's run between the window events.
    posix::desktop_journal().push_back("run " + exe);
    int status = 0;
    const auto& step = posix::while_a_game_runs();
    if (step) {
        // The windows stay alive meanwhile: the desktop's events are handled between looks.
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            const pid_t ended = ::waitpid(-1, &status, WNOHANG);
            if (ended > 0) continue;
            if (ended < 0 && errno != EINTR) break;  // no child is left
            step(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        return;
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The program has no other children: the game's whole tree is gone once none is left.
    while (::waitpid(-1, &status, 0) >= 0 || errno == EINTR) {
    }
}

void start_program(const std::string& path) { spawn(path, path, {}); }

void set_environment_variable(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) throw_errno();
}

}  // namespace platform
