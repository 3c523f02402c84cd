// The game directory recorded in a Quake II or Sin demo, and the names allowed onto the game's
// command line.
#include <gtest/gtest.h>

#include "launchers/recorded_game_dir.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

struct GameDirCase {
    const char* name;
    std::string field;  // the bytes from position 15 on
    std::string game_dir;
};

void PrintTo(const GameDirCase& c, std::ostream* out) { *out << c.name; }

// A server-data header: block length, command, protocol, server count, flag; then the field.
std::string demo_with(const std::string& field) {
    return std::string("\x40\0\0\0\x0c\x22\0\0\0\x01\0\0\0\x01", 14) + field;
}

class GameDirTable : public ::testing::TestWithParam<GameDirCase> {};

TEST_P(GameDirTable, ReadsTheNameAtByte15) {
    TempDir dir;
    write_file(dir.path() / "tempdemo.dm2", demo_with(GetParam().field));
    EXPECT_EQ(launchers::ReadRecordedGameDir(dir / "tempdemo.dm2"), GetParam().game_dir);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Field, GameDirTable,
    ::testing::Values(GameDirCase{"BaseGame", "\0ctf\0xxxxx"s, ""},
                      GameDirCase{"OneCharacter", "x\0yyyyyyyy"s, "x"},
                      GameDirCase{"EightCharacters", "rocketar\0zz"s, "rocketar"},
                      GameDirCase{"NineCharacters", "rocketarn\0z"s, ""},
                      GameDirCase{"Mod", "ctf\0\0\0\0\0\0 junk"s, "ctf"},
                      GameDirCase{"FileEndsEarly", "ctf"s, ""},
                      GameDirCase{"HostileArgument", "x +quit\0"s, ""},
                      GameDirCase{"ParentFolders", "../../x\0"s, ""},
                      GameDirCase{"Quote", "a\"b\0"s, ""},
                      GameDirCase{"Separator", "a\\b\0"s, ""},
                      GameDirCase{"Dots", "..\0"s, ""},
                      GameDirCase{"LeadingDash", "-x\0"s, ""},
                      GameDirCase{"DotsInside", "my.mod_2\0"s, "my.mod_2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameDir, MissingDemoIsAFailure) {
    TempDir dir;
    EXPECT_ANY_THROW(launchers::ReadRecordedGameDir(dir / "missing.dm2"));
}

}  // namespace
