// The claim on a game folder on Linux, against what another account can plant where every account
// may write (/tmp, where the claims once lived): a pipe under the claim's name that would hold the
// open for ever, a link, a file it holds locked. None of them keeps the player from a folder, the
// player's own or another account's; the player's own claim still keeps a second run out. A
// runtime folder of another account is passed over, and nothing is made in it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/platform.h"
#include "launch_fixture.h"

namespace {

using testing_support::EnvironmentVariable;
using testing_support::TempDir;

constexpr uid_t kNobody = 65534;

// The name in /tmp that the claim on `folder` once had, where any account may plant anything.
std::string old_claim_of(const std::string& folder) {
    struct stat info {};
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    return "/tmp/reelrun-folder-" + std::to_string(info.st_dev) + "-" +
           std::to_string(info.st_ino) + ".lock";
}

// A process of another account; ended (killed) when the object goes.
class OtherAccount {
  public:
    // Runs `act` as `uid`; with `stay`, the process then waits to be killed (holding what it
    // opened), otherwise this waits for it to end.
    OtherAccount(uid_t uid, const std::function<bool()>& act, bool stay) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const bool done = ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
                              ::setresuid(uid, uid, uid) == 0 && act();
            const char answer = done ? 'Y' : 'N';
            (void)!::write(ready[1], &answer, 1);
            if (stay && done) ::pause();
            ::_exit(done ? 0 : 1);
        }
        ::close(ready[1]);
        char answer = 'N';
        (void)!::read(ready[0], &answer, 1);
        ::close(ready[0]);
        done_ = answer == 'Y';
        if (!stay) wait();
    }
    ~OtherAccount() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    bool done() const { return done_; }

  private:
    void wait() {
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    bool done_ = false;
};

// Whether a claim on `folder` is had, asked in a process of its own that is killed when it does
// not answer within 5 s: "had", "held" or "hung".
std::string claim_in_time(const std::string& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            ::_exit(platform::ProcessLock::try_acquire_folder(folder) ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    for (int waited = 0; waited < 500; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0   ? "had"
                   : WIFEXITED(status) && WEXITSTATUS(status) == 1 ? "held"
                                                                   : "failed";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return "hung";
}

struct Planted {
    const char* name;
    std::function<bool(const std::string& at)> plant;
    bool stays;  // the planting process holds what it made
};

const Planted kPlanted[] = {
    {"a pipe", [](const std::string& at) { return ::mkfifo(at.c_str(), 0666) == 0; }, false},
    {"a link", [](const std::string& at) { return ::symlink("/root/.profile", at.c_str()) == 0; },
     false},
    {"a file held locked",
     [](const std::string& at) {
         const int fd = ::open(at.c_str(), O_RDONLY | O_CREAT, 0644);
         return fd >= 0 && ::fchmod(fd, 0644) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
     },
     true},
};

// Whatever another account plants where the claims once were, the player's start claims the
// folder at once, the player's own (here root's) or one of another account's, and a second claim
// of the player's is refused while the first stands.
TEST(FolderClaim, NothingPlantedKeepsThePlayerFromAFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    TempDir runtime;
    const EnvironmentVariable runtime_folder("XDG_RUNTIME_DIR", runtime.str());
    for (const bool owned_by_other : {false, true}) {
        for (const Planted& planted : kPlanted) {
            TempDir game;
            if (owned_by_other) {
                ASSERT_EQ(::chown(game.str().c_str(), kNobody, kNobody), 0);
            }
            const std::string at = old_claim_of(game.str());
            ::unlink(at.c_str());
            {
                OtherAccount other(kNobody, [&] { return planted.plant(at); }, planted.stays);
                ASSERT_TRUE(other.done()) << planted.name;
                EXPECT_EQ(claim_in_time(game.str()), "had") << planted.name << owned_by_other;
                auto claim = platform::ProcessLock::try_acquire_folder(game.str());
                EXPECT_TRUE(claim.has_value()) << planted.name << owned_by_other;
                EXPECT_EQ(claim_in_time(game.str()), "held") << planted.name << owned_by_other;
            }
            ::unlink(at.c_str());
        }
    }
}

// A runtime folder that is not the player's (a start as root that kept the user's environment)
// gets nothing: the claim is had in the cache folder instead, and holds there.
TEST(FolderClaim, ARuntimeFolderOfAnotherAccountIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another account";
    TempDir runtime, cache, game;
    ASSERT_EQ(::chown(runtime.str().c_str(), kNobody, kNobody), 0);
    const EnvironmentVariable runtime_folder("XDG_RUNTIME_DIR", runtime.str());
    const EnvironmentVariable cache_folder("XDG_CACHE_HOME", cache.str());
    {
        auto claim = platform::ProcessLock::try_acquire_folder(game.str());
        EXPECT_TRUE(claim.has_value());
        EXPECT_EQ(claim_in_time(game.str()), "held");
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
    EXPECT_TRUE(std::filesystem::exists(cache.path() / "reelrun"));
}

}  // namespace
