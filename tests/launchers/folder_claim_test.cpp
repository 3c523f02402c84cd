// The claim on a game folder on Linux, as every user of the machine takes it: its lock file in
// /tmp is made by the first user and opened by all the others, also where the system guards
// other users' files in sticky folders (fs.protected_regular), and whatever umask the first had.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

constexpr const char* kProtectedRegular = "/proc/sys/fs/protected_regular";

// The lock file of a new folder. One left by a folder that had the same identity before (an
// earlier test's, since removed) is removed first: nothing can hold it.
std::string lock_file_of(const std::string& folder) {
    struct stat info {};
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    const std::string lock = "/tmp/reelrun-folder-" + std::to_string(info.st_dev) + "-" +
                             std::to_string(info.st_ino) + ".lock";
    ::unlink(lock.c_str());
    return lock;
}

// Sets fs.protected_regular for the test's length, where this process may.
class ProtectedRegular {
public:
    explicit ProtectedRegular(const std::string& value) {
        std::ifstream(kProtectedRegular) >> old_;
        std::ofstream(kProtectedRegular) << value;
        std::string now;
        std::ifstream(kProtectedRegular) >> now;
        set_ = now == value;
    }
    ~ProtectedRegular() {
        if (!old_.empty()) std::ofstream(kProtectedRegular) << old_;
    }
    bool set() const { return set_; }

private:
    std::string old_;
    bool set_ = false;
};

// Another user took the folder's claim first and has ended: the lock file is theirs.
TEST(FolderClaim, IsHadWhenAnotherUsersLockFileIsThere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the lock file to another user";
    ProtectedRegular guard("2");
    if (!guard.set()) GTEST_SKIP() << "fs.protected_regular cannot be set here";
    TempDir game;
    const std::string lock = lock_file_of(game.str());
    { ASSERT_TRUE(platform::ProcessLock::try_acquire_folder(game.str()).has_value()); }
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);  // nobody's now

    auto claim = platform::ProcessLock::try_acquire_folder(game.str());
    EXPECT_TRUE(claim.has_value());
    // And while it is held, it is held for everyone.
    EXPECT_FALSE(platform::ProcessLock::try_acquire_folder(game.str()).has_value());
    claim.reset();
    ::unlink(lock.c_str());
}

// The first user's umask does not keep the others from opening the lock file.
TEST(FolderClaim, LockFileIsReadableByEveryUser) {
    TempDir game;
    const std::string lock = lock_file_of(game.str());
    const mode_t old_mask = ::umask(077);
    { ASSERT_TRUE(platform::ProcessLock::try_acquire_folder(game.str()).has_value()); }
    ::umask(old_mask);
    struct stat info {};
    ASSERT_EQ(::stat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0444, 0444u);
    ::unlink(lock.c_str());
}

}  // namespace
