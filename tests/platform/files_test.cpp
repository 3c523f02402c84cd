// Whole-file copies as the launchers stage them: every byte, seen on the way for the checksum, and
// from any file system.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <random>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

std::string some_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    return bytes;
}

TEST(CopyFile, CopiesEveryByteAndShowsThemOnTheWay) {
    TempDir dir;
    const std::string bytes = some_bytes(3 * 1024 * 1024 + 17);  // several blocks and a rest
    write_file(dir.path() / "a.dem", bytes);
    std::string seen;
    platform::copy_file(dir / "a.dem", dir / "b.dem",
                        [&](const char* data, std::size_t count) { seen.append(data, count); });
    EXPECT_EQ(read_file(dir.path() / "b.dem"), bytes);
    EXPECT_EQ(seen, bytes);
}

// A demo on a USB stick or in a RAM disk: another file system than the game's.
TEST(CopyFile, CopiesFromAnotherFileSystem) {
    struct stat shm {}, temp {};
    TempDir dir;
    if (platform::separator() != '/' || ::stat("/dev/shm", &shm) != 0 ||
        ::stat(dir.str().c_str(), &temp) != 0 || shm.st_dev == temp.st_dev)
        GTEST_SKIP() << "no second file system here";
    const std::string source = "/dev/shm/reelrun-test-" + std::to_string(std::random_device()()) + ".dem";
    const std::string bytes = some_bytes(100000);
    write_file(source, bytes);
    platform::copy_file(source, dir / "tempdemo.dem");
    std::remove(source.c_str());
    EXPECT_EQ(read_file(dir.path() / "tempdemo.dem"), bytes);
}

// A link at the name a copy makes (another account's, in a folder it may write) is never
// followed: the copy is refused and what the link leads to, there or not, stays as it was.
TEST(CopyFile, NeverWritesThroughALinkAtItsName) {
    for (const bool target_there : {false, true}) {
        TempDir dir;
        write_file(dir.path() / "a.dem", "the demo");
        const std::filesystem::path target = dir.path() / ".bash_profile";
        if (target_there) write_file(target, "the player's");
        std::error_code error;
        std::filesystem::create_symlink(target, dir.path() / "tempdemo.dem", error);
        if (error) GTEST_SKIP() << "no links here: " << error.message();
        EXPECT_TRUE(platform::name_taken(dir / "tempdemo.dem"));
        EXPECT_THROW(platform::copy_file(dir / "a.dem", dir / "tempdemo.dem"), platform::Failure);
        if (target_there)
            EXPECT_EQ(read_file(target), "the player's");
        else
            EXPECT_FALSE(std::filesystem::exists(target)) << "the copy made the link's target";
    }
}

}  // namespace
