// The native program run as a process of its own, as a user starts it, for the tests that end it
// from outside or run a real engine under it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

extern char** environ;

namespace testing_support {

// The program started with a command line (empty: none), its output and its game's sent to a file.
class Program {
public:
    Program(const std::filesystem::path& exe, const std::string& command_line,
            const std::filesystem::path& output)
        : Program(exe, command_line.empty() ? std::vector<std::string>{} : std::vector{command_line},
                  output) {}

    // With several arguments, and what a user would type read from `input` (none: nothing).
    Program(const std::filesystem::path& exe, std::vector<std::string> arguments,
            const std::filesystem::path& output, const std::filesystem::path& input = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                         O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string path = exe.string();
        std::vector<char*> argv{path.data()};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or -1 when the program did not end in time.
    int wait_for_exit(std::chrono::seconds patience) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + patience;
        int status = 0;
        for (;;) {  // looks at least once, also with no patience at all
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() >= until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    pid_t pid() const { return pid_; }

    // Ends the program at once, as the task manager does; what it started runs on.
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// Waits until `file` holds `text`; false when it did not in time.
inline bool wait_for_text(const std::filesystem::path& file, const std::string& text,
                          std::chrono::seconds patience) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + patience;
    while (Clock::now() < until) {
        if (std::filesystem::exists(file) && read_file(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits until `condition` holds, trying again every tenth of a second; false when it did not in
// time.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

}  // namespace testing_support
