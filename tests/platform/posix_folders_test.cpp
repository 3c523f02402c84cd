// Which folders Linux counts as the player's own: a group that another account holds only as its
// primary group, and the Downloads folder switched off the way xdg-user-dirs writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "environment_variable.h"
#include "test_support.h"

namespace {

using testing_support::EnvironmentVariable;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

// An account made for the test whose primary group is root's: it may write every folder of
// root's that its group may write, though the group lists no member.
TEST(PrivateFolders, AGroupAnotherAccountHasAsItsPrimaryOneIsNotPrivate) {
    if (::geteuid() != 0) GTEST_SKIP() << "making an account needs root";
    TempDir root;
    const fs::path shared = root.path() / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                fs::perms::others_exec);
    const std::string account = "reelrun-primary-" + std::to_string(::getpid());
    // Root's group holds no one else on a system as installed.
    const std::string before = platform::why_untrusted(shared);
    ASSERT_EQ(std::system(("useradd --system --no-create-home --gid 0 --shell /usr/sbin/nologin " +
                           account + " 2>/dev/null").c_str()),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the accounts are read anew
    const std::string after = platform::why_untrusted(shared);
    const bool refused = platform::folder_refuses_writes(shared);
    std::system(("userdel " + account).c_str());
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "other accounts may change it");
    EXPECT_TRUE(refused);
}

// The cache folder inside a folder another account made (or may write): that account could put a
// folder of its own, or a link, in the cache's place at any time, so the cache is refused there.
TEST(PrivateFolders, TheCacheIsRefusedBelowAFolderOfAnotherAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
    struct Case {
        const char* name;
        uid_t owner;
        fs::perms permissions;
        bool accepted;
    };
    const fs::perms usual = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    for (const Case& c : {Case{"the user's", 0, usual, true}, Case{"another account's", 65534, usual, false},
                          Case{"one anyone may write", 0, fs::perms::all, false},
                          Case{"a sticky one anyone may write", 0, fs::perms::all | fs::perms::sticky_bit, true}}) {
        TempDir root;
        const fs::path above = root.path() / "above";
        fs::create_directories(above);
        fs::permissions(above, c.permissions);
        ASSERT_EQ(::chown(above.c_str(), c.owner, c.owner), 0);
        fs::create_directories(above / "cache");
        fs::permissions(above / "cache", fs::perms::owner_all);
        EnvironmentVariable cache("XDG_CACHE_HOME", (above / "cache").string());
        bool accepted = true;
        try {
            EXPECT_EQ(platform::cache_folder(), (above / "cache" / "reelrun").string()) << c.name;
        } catch (const platform::Failure& failure) {
            accepted = false;
            EXPECT_NE(std::string(failure.what()).find("is not a private folder"), std::string::npos);
        }
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
}

struct DownloadsCase {
    const char* name;
    std::string variable;    // XDG_DOWNLOAD_DIR, with "~" for the home; empty: not set
    std::string user_dirs;   // the line of user-dirs.dirs; empty: no file
    std::string expected;    // with "~" for the home; empty: none
};

void PrintTo(const DownloadsCase& c, std::ostream* out) { *out << c.name; }

class DownloadsFolder : public ::testing::TestWithParam<DownloadsCase> {};

TEST_P(DownloadsFolder, IsTheOneNamedUnlessItIsTheHome) {
    TempDir home;
    fs::create_directories(home.path() / "Downloads");
    fs::create_directories(home.path() / "Fetched");
    auto at_home = [&](std::string text) {
        if (text.starts_with('~')) text = home.str() + text.substr(1);
        return text;
    };
    const DownloadsCase& c = GetParam();
    EnvironmentVariable home_variable("HOME", home.str());
    EnvironmentVariable config("XDG_CONFIG_HOME", (home.path() / ".config").string());
    std::optional<EnvironmentVariable> variable;
    if (!c.variable.empty()) variable.emplace("XDG_DOWNLOAD_DIR", at_home(c.variable));
    else ::unsetenv("XDG_DOWNLOAD_DIR");
    if (!c.user_dirs.empty())
        write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + c.user_dirs + "\"\n");
    EXPECT_EQ(platform::downloads_folder(), at_home(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Linux, DownloadsFolder,
    ::testing::Values(DownloadsCase{"Default", "", "", "~/Downloads"},
                      DownloadsCase{"Variable", "~/Fetched", "", "~/Fetched"},
                      DownloadsCase{"UserDirs", "", "$HOME/Fetched", "~/Fetched"},
                      DownloadsCase{"OffInUserDirs", "", "$HOME/", ""},
                      DownloadsCase{"OffInUserDirsWithoutSlash", "", "$HOME", ""},
                      DownloadsCase{"OffInTheVariable", "~/", "", ""},
                      DownloadsCase{"HomeByAnotherSpelling", "~/Fetched/..", "", ""}));

}  // namespace
