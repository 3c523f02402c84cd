// The settings file on Linux, where it is rewritten whole: a write that fails leaves it as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "games/game_install.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

// A write that fails half-way (a full disk; here a limit on the size of files) leaves every saved
// location as it was.
TEST(Ini, AFailedWriteLosesNothing) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    for (const auto& row : games::kSettingsKeys)
        platform::ini_write("Reelrun", row.key, std::string("/games/") + row.key, file);
    const std::string before = testing_support::read_file(file);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit;
    limit.rlim_cur = before.size() / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_THROW(platform::ini_write("Reelrun", "Quake1", std::string(200, 'q'), file), platform::Failure);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_signal);
    EXPECT_EQ(testing_support::read_file(file), before);
}

}  // namespace
