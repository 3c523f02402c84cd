// The settings file: the INI rules every key is read by (the same on both platforms) and the split
// of each location into executable and folder.
#include <gtest/gtest.h>

#include "core/game_install.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using core::Game;
using testing_support::TempDir;
using testing_support::write_file;

// `file` is the whole content of the settings file, line ends included, and `key` is looked up in
// its Reelrun section.
struct IniCase {
    const char* name;
    std::string file;
    std::string key;
    std::string expected;
};

void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

class IniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsLikeTheWindowsProfileFunctions) {
    TempDir dir;
    write_file(dir.path() / "reelrun.ini", GetParam().file);
    EXPECT_EQ(platform::ini_read("Reelrun", GetParam().key, dir / "reelrun.ini"),
              GetParam().expected);
}

// Blanks go from both ends of a value but stay inside it, and quotes go only as a pair. An empty
// value, a missing key and a key found only in another section all read as "", so a caller cannot
// tell them apart. The two long rows fix the limit from both sides: 300 characters come back as
// 254, and 254 come back whole.
INSTANTIATE_TEST_SUITE_P(
    Format, IniRules,
    ::testing::Values(
        IniCase{"Plain", "[Reelrun]\r\nQuake1=C:\\Quake\\quake.exe\r\n", "Quake1",
                "C:\\Quake\\quake.exe"},
        IniCase{"LineFeedsOnly", "[Reelrun]\nQuake1=a\nSin=b\n", "Sin", "b"},
        IniCase{"CaseOfNames", "[REELRUN]\r\nquake1=a\r\n", "Quake1", "a"},
        IniCase{"BlanksAroundEquals", "[Reelrun]\r\n  Quake1  =   a b  \r\n", "Quake1", "a b"},
        IniCase{"DoubleQuotes", "[Reelrun]\r\nQuake1=\"C:\\a b\\q.exe\"\r\n", "Quake1",
                "C:\\a b\\q.exe"},
        IniCase{"SingleQuotes", "[Reelrun]\r\nQuake1='x'\r\n", "Quake1", "x"},
        IniCase{"OneQuoteStays", "[Reelrun]\r\nQuake1=\"x\r\n", "Quake1", "\"x"},
        IniCase{"CommentLine", "[Reelrun]\r\n;Quake1=old\r\nQuake1=new\r\n", "Quake1", "new"},
        IniCase{"FirstOfRepeatedKeys", "[Reelrun]\r\nHW=first\r\nHW=second\r\n", "HW", "first"},
        IniCase{"OtherSection", "[Other]\r\nSin=x\r\n[Reelrun]\r\nQuake2=y\r\n", "Sin", ""},
        IniCase{"EmptyValue", "[Reelrun]\r\nSin=\r\n", "Sin", ""},
        IniCase{"MissingKey", "[Reelrun]\r\nSin=x\r\n", "Hexen2", ""},
        IniCase{"LongValueCut", "[Reelrun]\r\nSin=" + std::string(300, 'v') + "\r\n", "Sin",
                std::string(254, 'v')},
        IniCase{"ValueOf254Whole", "[Reelrun]\r\nSin=" + std::string(254, 'w') + "\r\n", "Sin",
                std::string(254, 'w')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ini, MissingFileReadsEmpty) {
    TempDir dir;
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", dir / "reelrun.ini"), "");
}

// The order expected in the file is that of the rows in kSettingsKeys, which is also the order of
// the writes.
TEST(Ini, WritesANewFileInOrderAndReadsItBack) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    for (const auto& row : core::kSettingsKeys)
        platform::ini_write("Reelrun", row.key, std::string("v-") + row.key, file);
    // Rewriting a key that already has later ones behind it must replace its value in place.
    // Moving the line to the end would break the order check below, and adding a second line would
    // leave the old value to be read, as the first of repeated keys wins.
    platform::ini_write("Reelrun", "Quake1", "changed", file);
    std::string text = testing_support::read_file(file);
    std::size_t last = 0;
    for (const auto& row : core::kSettingsKeys) {
        // The "=" keeps the search off the values, which contain the key names too: "v-Sin" holds
        // "Sin" but not "Sin=".
        std::size_t at = text.find(std::string(row.key) + "=");
        // Stops the test here, because npos is the largest size_t: it would pass the order check
        // and then make every later key seem out of order.
        ASSERT_NE(at, std::string::npos) << row.key;
        EXPECT_GE(at, last) << row.key << " out of order in:\n" << text;
        last = at;
    }
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file), "changed");
    // A neighbour's value shows that the rewrite touched no other key.
    EXPECT_EQ(platform::ini_read("Reelrun", "Sin", file), "v-Sin");
}

// `path` and `dir` go through native() before use; `exe` is compared as written, so it must not
// contain a '|'.
struct SplitCase {
    const char* name;
    std::string path;  // with '|' standing for the platform's separator
    std::string exe;
    std::string dir;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

// Lets one table serve both platforms: "C:|quake.exe" becomes "C:\quake.exe" or "C:/quake.exe".
// The text is taken by value, so the table's row stays unchanged.
std::string native(std::string text) {
    for (char& c : text)
        if (c == '|') c = platform::separator();
    return text;
}

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsAtTheLastSeparator) {
    // Exe and Dir start with recognisable old values, so a row that expects "old.exe" and
    // "old-dir" proves the split left them alone, not that it cleared them.
    core::GameInstall install{native(GetParam().path), "old.exe", "old-dir"};
    core::SplitInstallPath(install, platform::separator());
    EXPECT_EQ(install.Exe, GetParam().exe);
    EXPECT_EQ(install.Dir, native(GetParam().dir));
}

// The separator itself belongs to neither part, so a file in the drive's root gets the folder
// "C:". A path ending in a separator does count as split and empties Exe, whereas one without any
// separator, the empty path included, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitTable,
    ::testing::Values(SplitCase{"Full", "C:|Games|Quake|quake.exe", "quake.exe", "C:|Games|Quake"},
                      SplitCase{"DriveRoot", "C:|quake.exe", "quake.exe", "C:"},
                      SplitCase{"TrailingSeparator", "C:|Quake|", "", "C:|Quake"},
                      SplitCase{"BareName", "quake.exe", "old.exe", "old-dir"},
                      SplitCase{"Empty", "", "old.exe", "old-dir"}),
    [](const auto& info) { return std::string(info.param.name); });

// LoadIniFile is given the folder and finds reelrun.ini in it by itself. With no file there, each
// key reads as "", and an empty path leaves Exe and Dir as they were, here still empty.
TEST(LoadIniFile, NoFileLeavesEverythingEmpty) {
    TempDir dir;
    core::GameInstalls installs;
    core::LoadIniFile(installs, dir.str());
    for (const auto& install : installs) {
        EXPECT_EQ(install.Path, "");
        EXPECT_EQ(install.Exe, "");
        EXPECT_EQ(install.Dir, "");
    }
}

TEST(LoadIniFile, ReadsEachKeyIntoItsGame) {
    TempDir dir;
    std::string text = "[Reelrun]\r\n";
    // The key's name is part of its folder, so two keys loaded into each other's game would show
    // up as a wrong Dir.
    for (const auto& row : core::kSettingsKeys)
        text += std::string(row.key) + "=" + native(std::string("G|") + row.key + "|game.exe") + "\r\n";
    write_file(dir.path() / "reelrun.ini", text);
    core::GameInstalls installs;
    core::LoadIniFile(installs, dir.str());
    for (const auto& row : core::kSettingsKeys) {
        // The game's enumerator value is its index in the installs, whatever the order of the rows
        // in kSettingsKeys.
        const auto& install = installs[static_cast<std::size_t>(row.game)];
        EXPECT_EQ(install.Exe, "game.exe");
        EXPECT_EQ(install.Dir, native(std::string("G|") + row.key));
    }
}

// Both loads must go into the same `installs`, since the second one relies on what the first left
// there.
TEST(LoadIniFile, SecondCallKeepsTheOldSplitForAPathWithoutSeparator) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    platform::ini_write("Reelrun", "Quake1", native("C:|Quake|quake.exe"), file);
    core::GameInstalls installs;
    core::LoadIniFile(installs, dir.str());
    platform::ini_write("Reelrun", "Quake1", "quake.exe", file);
    core::LoadIniFile(installs, dir.str());
    const auto& quake = installs[static_cast<std::size_t>(Game::Q)];
    // Path follows the file, while the split skips a path without separator. Dir is what proves
    // this, still "C:|Quake" from the first load; Exe would be "quake.exe" either way.
    EXPECT_EQ(quake.Path, "quake.exe");
    EXPECT_EQ(quake.Exe, "quake.exe");
    EXPECT_EQ(quake.Dir, native("C:|Quake"));
}

}  // namespace
