// Starting programs on Linux: posix_spawn reports a failed start to the caller, as CreateProcessA
// does, and the argument text is split on blanks outside double quotes, as a Windows program's
// start-up splits its command line.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
            const std::vector<std::string>& arguments,
            const posix_spawn_file_actions_t* actions = nullptr) {
    fault_point();
    std::vector<std::string> words{name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, path.c_str(), actions, nullptr, argv.data(), environ);
    if (error != 0) throw_errno(error);
    return pid;
}

// A game's standard output and error on their way to this program's own: passed on as they come,
// and the last kLastOutputBytes kept, for the message of a game that fails at once.
class OutputTail {
public:
    OutputTail() {
        for (Pipe& pipe : pipes_)
            if (::pipe2(pipe.ends, O_CLOEXEC) != 0) pipe.ends[0] = pipe.ends[1] = -1;
        posix_spawn_file_actions_init(&actions_);
        for (int stream = 0; stream < 2; ++stream)
            if (pipes_[stream].ends[1] >= 0)
                posix_spawn_file_actions_adddup2(&actions_, pipes_[stream].ends[1], 1 + stream);
    }
    ~OutputTail() {
        finish();
        posix_spawn_file_actions_destroy(&actions_);
    }
    OutputTail(const OutputTail&) = delete;
    OutputTail& operator=(const OutputTail&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    // Once the program is started: the write ends are its own now.
    void start() {
        for (Pipe& pipe : pipes_) close_end(pipe.ends[1]);
        reader_ = std::thread([this] {
            // A write to an output that is gone fails here rather than ending the program.
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            read();
        });
    }
    // Once every program of the run is gone: what is left in the pipes is read, and no more
    // waited for (a program that escaped the run may hold them open).
    std::string finish() {
        done_ = true;
        if (reader_.joinable()) reader_.join();
        for (Pipe& pipe : pipes_) {
            close_end(pipe.ends[0]);
            close_end(pipe.ends[1]);
        }
        std::string text = tail_;
        if (tail_.size() >= kLastOutputBytes) {
            const std::size_t line = text.find('\n');
            if (line != std::string::npos) text.erase(0, line + 1);
        }
        return text;
    }

private:
    struct Pipe {
        int ends[2] = {-1, -1};
    };
    static void close_end(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void read() {
        // Once the run is over, what the pipes hold then is read, and no more than so many
        // blocks: a program that escaped the run may go on writing.
        int drained = 0;
        for (;;) {
            if (done_ && ++drained > 64) return;
            pollfd looks[2];
            int count = 0;
            for (int stream = 0; stream < 2; ++stream)
                if (pipes_[stream].ends[0] >= 0) looks[count++] = {pipes_[stream].ends[0], POLLIN, 0};
            if (count == 0) return;
            const bool last_look = done_;
            const int ready = ::poll(looks, static_cast<nfds_t>(count), last_look ? 0 : 100);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                if (last_look) return;
                continue;
            }
            for (int i = 0; i < count; ++i) {
                if (looks[i].revents == 0) continue;
                const int stream = looks[i].fd == pipes_[0].ends[0] ? 0 : 1;
                char buffer[4096];
                const ssize_t got = ::read(looks[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    if (got < 0 && errno == EINTR) continue;
                    close_end(pipes_[stream].ends[0]);
                    continue;
                }
                for (ssize_t put = 0; put < got;) {
                    const ssize_t n = ::write(1 + stream, buffer + put, static_cast<std::size_t>(got - put));
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;  // this program's own output is gone: the tail is kept all the same
                    put += n;
                }
                tail_.append(buffer, static_cast<std::size_t>(got));
                if (tail_.size() > kLastOutputBytes) tail_.erase(0, tail_.size() - kLastOutputBytes);
            }
        }
    }

    Pipe pipes_[2];
    posix_spawn_file_actions_t actions_;
    std::atomic<bool> done_{false};
    std::string tail_;
    std::thread reader_;
};

std::string how_it_ended(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "";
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

ProgramRun run_and_wait(const std::string& dir, const std::string& exe, const std::string& args) {
    return run_and_wait(dir, exe, argument_words(args));
}

ProgramRun run_and_wait(const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& args) {
    // As a subreaper this process inherits whatever the game leaves running when it exits (a
    // launcher that starts the engine and quits), so waiting for every child waits for them too.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    OutputTail output;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = spawn(dir.ends_with('/') ? dir + exe : dir + "/" + exe, exe, args, output.actions());
    output.start();
    // Kept in the desktop journal so that tests see the game's run between the window events.
    posix::desktop_journal().push_back("run " + exe);
    int status = 0, own_status = 0;
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const auto& step = posix::while_a_game_runs();
    if (step) {
        // The windows stay alive meanwhile: the desktop's events are handled between looks.
        for (;;) {
            const pid_t ended = ::waitpid(-1, &status, WNOHANG);
            if (ended == pid) own_status = status;
            if (ended > 0) continue;
            if (ended < 0 && errno != EINTR) break;  // no child is left
            step(seconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    } else {
        while (::waitpid(pid, &own_status, 0) < 0 && errno == EINTR) {
        }
        // The program has no other children: the game's whole tree is gone once none is left.
        while (::waitpid(-1, &status, 0) >= 0 || errno == EINTR) {
        }
    }
    ProgramRun run;
    run.how = how_it_ended(own_status);
    run.failed = !run.how.empty();
    run.seconds = seconds();
    run.last_output = output.finish();
    return run;
}

void start_program(const std::string& path) {
    // Not waited for, but reaped when it ends: a window that starts many leaves no zombies.
    const pid_t pid = spawn(path, path, {});
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void set_environment_variable(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) throw_errno();
}

}  // namespace platform
