// What a copy takes on Linux: a file by its own name, as it was when opened. Another account's
// link or pipe among a shared folder's packs is refused at once, never followed, waited on or
// copied without end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

struct Source {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& folder)> make;
};

void PrintTo(const Source& s, std::ostream* out) { *out << s.name; }

class CopyOf : public ::testing::TestWithParam<Source> {};

TEST_P(CopyOf, IsRefusedAndMakesNothing) {
    TempDir dir;
    write_file(dir.path() / "player.txt", "the player's own");
    const fs::path from = dir.path() / "pak1.pak", to = dir.path() / "staged.pak";
    GetParam().make(from, dir.path());
    try {
        platform::copy_file(from, to);
        ADD_FAILURE() << "copied";
    } catch (const platform::Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find(from.string()), std::string::npos) << failure.what();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(to)));
}

INSTANTIATE_TEST_SUITE_P(
    Linux, CopyOf,
    ::testing::Values(
        Source{"ALinkToAFile", [](const fs::path& at, const fs::path& folder) {
                   fs::create_symlink(folder / "player.txt", at);
               }},
        Source{"ALinkToADevice", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }},
        Source{"APipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }}));

TEST(CopyOf, AFileIsCopiedWhole) {
    TempDir dir;
    write_file(dir.path() / "pak0.pak", "PACK data");
    platform::copy_file(dir / "pak0.pak", dir / "staged.pak");
    EXPECT_EQ(read_file(dir.path() / "staged.pak"), "PACK data");
}

}  // namespace
