// The settings file: the INI rules every key is read by (the same on both platforms) and the split
// of each location into executable and folder.
#include <gtest/gtest.h>

#include "games/engines.h"
#include "games/game_install.h"
#include "platform/platform.h"
#include "platform/utf16.h"
#include "test_support.h"

namespace {

using games::Game;
using testing_support::TempDir;
using testing_support::write_file;

// One row of the INI table: the bytes of a whole settings file, the key to ask for and the value
// that must come back. An empty expected value stands for a key that is absent as well as for one
// with nothing after its equals sign.
struct IniCase {
    const char* name;
    std::string file;
    std::string key;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

class IniRules : public ::testing::TestWithParam<IniCase> {};

// The section asked for is fixed to Reelrun, so a row about another section has to put its key
// under a different header in the file text and expect nothing back.
TEST_P(IniRules, ReadsLikeTheWindowsProfileFunctions) {
    TempDir dir;
    write_file(dir.path() / "reelrun.ini", GetParam().file);
    EXPECT_EQ(platform::ini_read("Reelrun", GetParam().key, dir / "reelrun.ini"),
              GetParam().expected);
}

// The name of a row becomes part of the test's name, so it must be unique here and hold only
// letters, digits and underscores. Quotes are stripped only as a matching pair: "x" in single
// quotes gives x, while a lone opening quote stays in the value.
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
        IniCase{"ValueOf254Whole", "[Reelrun]\r\nSin=" + std::string(254, 'w') + "\r\n", "Sin",
                std::string(254, 'w')},
        // A path deep in folders: far beyond the 254 characters of the old fixed buffer.
        IniCase{"LongPathWhole", "[Reelrun]\r\nSin=C:\\" + std::string(5000, 'v') + "\r\n",
                "Sin", "C:\\" + std::string(5000, 'v')}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is no error to the reader: it answers as it does for a missing key, and does not
// throw.
TEST(Ini, MissingFileReadsEmpty) {
    TempDir dir;
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", dir / "reelrun.ini"), "");
}

TEST(Ini, WritesANewFileInOrderAndReadsItBack) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    for (const auto& row : games::kSettingsKeys)
        platform::ini_write("Reelrun", row.key, std::string("v-") + row.key, file);
    // This must replace the line, not add a second one. The first of two repeated keys wins, so
    // with an added line the read below would still give v-Quake1.
    platform::ini_write("Reelrun", "Quake1", "changed", file);
    std::string text = testing_support::read_file(file);
    std::size_t last = 0;
    for (const auto& row : games::kSettingsKeys) {
        // The equals sign closes the name, so looking for Quake1 cannot stop at a longer key such
        // as Quake1-Data.
        std::size_t at = text.find(std::string(row.key) + "=");
        ASSERT_NE(at, std::string::npos) << row.key;
        EXPECT_GE(at, last) << row.key << " out of order in:\n" << text;
        last = at;
    }
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file), "changed");
    EXPECT_EQ(platform::ini_read("Reelrun", "Sin", file), "v-Sin");
}

// A value with a line break would add lines of its own to the file: refused, the file as it was.
TEST(Ini, AValueWithALineBreakIsRefused) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    // A valid write comes first so that the comparison at the end is made on a file with content,
    // and a refused write that emptied or shortened it would show.
    platform::ini_write("Reelrun", "Quake1", "/games/quake/quake", file);
    const std::string before = testing_support::read_file(file);
    // Written as it stands, the first value would end its own line after /games/x, open a second
    // Reelrun section and set Quake2 there. The second value shows that a lone carriage return is
    // refused too, not only a line feed.
    for (const char* value : {"/games/x\n[Reelrun]\nQuake2=/tmp/planted", "a\rb"})
        EXPECT_THROW(platform::ini_write("Reelrun", "Quake2", value, file), platform::Failure);
    EXPECT_EQ(testing_support::read_file(file), before);
}

// Any path a user can have: Cyrillic, Japanese and beyond the Basic Multilingual Plane.
TEST(Ini, UnicodeValuesReadBackAndEveryOtherKeyStays) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    // Reelrun is deliberately not the last section. A new key simply added at the end of the file
    // would land under Quake, and the reads from Reelrun would not find it.
    write_file(file, "[Reelrun]\r\nQuake1=C:\\Quake\\quake.exe\r\n[Quake]\r\nModDir1=ctf\r\n");
    const std::string cyrillic = "C:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\quake2.exe";
    // The last character before the backslash takes four bytes in UTF-8 and two units in UTF-16,
    // so a conversion that handles units one by one would spoil it. Escapes keep the bytes
    // independent of the encoding of this source file.
    const std::string emoji = "D:\\\xE6\xB1\xBA\xE5\x8B\x9D\xF0\x9F\x8E\xAE\\sin.exe";
    platform::ini_write("Reelrun", "Quake2", cyrillic, file);
    platform::ini_write("Reelrun", "Sin", emoji, file);
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake2", file), cyrillic);
    EXPECT_EQ(platform::ini_read("Reelrun", "Sin", file), emoji);
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file), "C:\\Quake\\quake.exe");
    EXPECT_EQ(platform::ini_read("Quake", "ModDir1", file), "ctf");
}

// The two forms of the Windows profile functions: an ANSI file in the system's code page (1252
// here), and the Unicode form, UTF-16LE after a byte-order mark.
class IniFileForms : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests below may take the Windows
    // forms for granted.
    void SetUp() override {
        if (platform::separator() != '\\') GTEST_SKIP() << "Linux files have one form: bytes";
    }
    // Gives the bytes of a UTF-16LE file: the mark, then each unit with its low byte first, so
    // U+0418 becomes 18 04. As the mark is put in front each time, the result fits only the start
    // of a file and pieces must not be joined.
    static std::string unicode_form(const std::string& utf8) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : platform::utf8_to_utf16(utf8)) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }
    // Must stay declared before file_, whose initializer uses it: members are initialized in the
    // order of their declaration.
    TempDir dir_;
    const std::string file_ = dir_ / "reelrun.ini";
    // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
    // and b, e and c are all hex digits.
    const std::string quebec_ = "C:\\Jeux\\Qu\xC3\xA9" "bec\\quake.exe";  // UTF-8
    const std::string cyrillic_ = "C:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\quake.exe";
};

// The single byte E9 must come back as the two bytes C3 A9: callers get UTF-8 whatever form the
// file has.
TEST_F(IniFileForms, AnsiFileIsReadInTheCodePage) {
    write_file(file_, "[Reelrun]\r\nQuake1=C:\\Jeux\\Qu\xE9" "bec\\quake.exe\r\n");
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file_), quebec_);
}

// These letters do not exist in code page 1252, so the value can come back whole only if the file
// is read as UTF-16.
TEST_F(IniFileForms, UnicodeFileIsRead) {
    write_file(file_, unicode_form("[Reelrun]\r\nQuake1=" + cyrillic_ + "\r\n"));
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file_), cyrillic_);
}

TEST_F(IniFileForms, AnsiFileStaysAnsiWhileTheCodePageHoldsTheValue) {
    write_file(file_, "[Reelrun]\r\nSin=C:\\Sin\\sin.exe\r\n");
    platform::ini_write("Reelrun", "Quake1", quebec_, file_);
    // The bytes are checked as well as the value, since a file moved to the Unicode form would
    // read back just the same.
    const std::string bytes = testing_support::read_file(file_);
    EXPECT_FALSE(bytes.starts_with("\xFF\xFE"));
    EXPECT_NE(bytes.find("Quake1=C:\\Jeux\\Qu\xE9" "bec\\quake.exe"), std::string::npos) << bytes;
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file_), quebec_);
}

// The form belongs to the whole file, so one value beyond the code page means converting all that
// is there. Old bytes copied unconverted behind the mark would be read in pairs and garbled, hence
// the checks on the note before the first section, the accented Quake1 path and the other section.
TEST_F(IniFileForms, AnsiFileMovesToUnicodeFormForAValueBeyondTheCodePage) {
    write_file(file_, "; my notes\r\n[Reelrun]\r\nQuake1=C:\\Jeux\\Qu\xE9" "bec\\quake.exe\r\n"
                      "[Quake]\r\nModDir1=ctf\r\n");
    platform::ini_write("Reelrun", "Quake2", cyrillic_, file_);
    const std::string bytes = testing_support::read_file(file_);
    EXPECT_TRUE(bytes.starts_with(unicode_form("; my notes\r\n"))) << bytes;
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake2", file_), cyrillic_);
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file_), quebec_);
    EXPECT_EQ(platform::ini_read("Quake", "ModDir1", file_), "ctf");
}

// With no file there is no form to keep, so the value alone decides it.
TEST_F(IniFileForms, NewFileTakesUnicodeFormForAValueBeyondTheCodePage) {
    platform::ini_write("Reelrun", "Quake1", cyrillic_, file_);
    EXPECT_TRUE(testing_support::read_file(file_).starts_with("\xFF\xFE"));
    EXPECT_EQ(platform::ini_read("Reelrun", "Quake1", file_), cyrillic_);
}

struct SplitCase {
    const char* name;
    std::string path;  // with '|' standing for the platform's separator
    std::string exe;
    std::string dir;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

// Lets one table serve both platforms: C:|Quake becomes C:\Quake on Windows and C:/Quake on Linux.
// No path in these tests may hold a real vertical bar.
std::string native(std::string text) {
    for (char& c : text)
        if (c == '|') c = platform::separator();
    return text;
}

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsAtTheLastSeparator) {
    // The old values are there to be seen: they tell a split that leaves the fields alone from one
    // that clears them.
    games::GameInstall install{native(GetParam().path), "old.exe", "old-dir", ""};
    games::SplitInstallPath(install, platform::separator());
    EXPECT_EQ(install.Exe, GetParam().exe);
    EXPECT_EQ(install.Dir, native(GetParam().dir));
}

// The separator is dropped from the folder except at a root, where it carries meaning: on Windows
// C: alone is the current folder of that drive, not its top. A trailing separator gives an empty
// executable, while a path without any separator changes neither field.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitTable,
    ::testing::Values(SplitCase{"Full", "C:|Games|Quake|quake.exe", "quake.exe", "C:|Games|Quake"},
                      SplitCase{"DriveRoot", "C:|quake.exe", "quake.exe", "C:|"},
                      SplitCase{"Root", "|quake", "quake", "|"},
                      SplitCase{"TrailingSeparator", "C:|Quake|", "", "C:|Quake"},
                      SplitCase{"BareName", "quake.exe", "old.exe", "old-dir"},
                      SplitCase{"Empty", "", "old.exe", "old-dir"}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows reads "/" between folders as it reads "\\"; a location typed that way is set up.
TEST(SplitInstallPath, WindowsTakesForwardSlashesToo) {
    // The separator is passed in, so the rules of both systems are tested on either one.
    games::GameInstall install{"C:/Games/Quake/quake.exe", "", "", ""};
    games::SplitInstallPath(install, '\\');
    EXPECT_EQ(install.Exe, "quake.exe");
    EXPECT_EQ(install.Dir, "C:/Games/Quake");
    // On Linux a backslash is an ordinary character of a file name, so only the slash splits here
    // and the name stays whole.
    games::GameInstall linux_name{"/games/a\\b", "", "", ""};
    games::SplitInstallPath(linux_name, '/');
    EXPECT_EQ(linux_name.Exe, "a\\b");
}

// LoadIniFile is given the folder, not the file, and must get through a first start, when no
// settings have been saved yet.
TEST(LoadIniFile, NoFileLeavesEverythingEmpty) {
    TempDir dir;
    games::GameInstalls installs;
    games::LoadIniFile(installs, dir.str());
    for (const auto& install : installs) {
        EXPECT_EQ(install.Path, "");
        EXPECT_EQ(install.Exe, "");
        EXPECT_EQ(install.Dir, "");
    }
}

// Each game gets a folder named after its own key, such as G|Quake1, so two keys read into each
// other's place would show. The value of the game in a row is also its index in the installs.
TEST(LoadIniFile, ReadsEachKeyIntoItsGame) {
    TempDir dir;
    std::string text = "[Reelrun]\r\n";
    for (const auto& row : games::kSettingsKeys)
        text += std::string(row.key) + "=" + native(std::string("G|") + row.key + "|game.exe") + "\r\n";
    write_file(dir.path() / "reelrun.ini", text);
    games::GameInstalls installs;
    games::LoadIniFile(installs, dir.str());
    for (const auto& row : games::kSettingsKeys) {
        const auto& install = installs[static_cast<std::size_t>(row.game)];
        EXPECT_EQ(install.Exe, "game.exe");
        EXPECT_EQ(install.Dir, native(std::string("G|") + row.key));
    }
}

// Both calls must fill the same installs. The second replaces Path but has nothing to split, so
// Dir is still the folder of the first; Exe would be quake.exe either way, and it is Dir that
// proves the point.
TEST(LoadIniFile, SecondCallKeepsTheOldSplitForAPathWithoutSeparator) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    platform::ini_write("Reelrun", "Quake1", native("C:|Quake|quake.exe"), file);
    games::GameInstalls installs;
    games::LoadIniFile(installs, dir.str());
    platform::ini_write("Reelrun", "Quake1", "quake.exe", file);
    games::LoadIniFile(installs, dir.str());
    const auto& quake = installs[static_cast<std::size_t>(Game::Q)];
    EXPECT_EQ(quake.Path, "quake.exe");
    EXPECT_EQ(quake.Exe, "quake.exe");
    EXPECT_EQ(quake.Dir, native("C:|Quake"));
}

// A game's data folder apart from its program comes back beside its location; without the key
// the data sits beside the program, as before.
TEST(LoadIniFile, ReadsADataFolderApartFromTheProgram) {
    TempDir dir;
    const std::string file = dir / "reelrun.ini";
    platform::ini_write("Reelrun", "Quake1", native("|usr|games|quakespasm"), file);
    // The key is the game's own key with -Data added. Its value is a folder already and comes back
    // whole, not cut at the last separator as a program's path is.
    platform::ini_write("Reelrun", "Quake1-Data", native("|usr|share|games|quake"), file);
    platform::ini_write("Reelrun", "Quake2", native("C:|Quake2|quake2.exe"), file);
    games::GameInstalls installs;
    games::LoadIniFile(installs, dir.str());
    const auto& quake = installs[static_cast<std::size_t>(Game::Q)];
    EXPECT_EQ(quake.DataFolder(), native("|usr|share|games|quake"));
    EXPECT_TRUE(quake.DataApart());
    const auto& quake2 = installs[static_cast<std::size_t>(Game::Q2)];
    EXPECT_EQ(quake2.DataFolder(), native("C:|Quake2"));
    EXPECT_FALSE(quake2.DataApart());
}

// One program's path with the game it is set up for, and what must be known of it: the option that
// names its base folder, and where it looks in the player's home, empty if nowhere.
struct EngineCase {
    const char* name;
    Game game;
    const char* path;
    const char* option;
    const char* user_folder;  // under the home "/home/p", for the data folder "id1"
};

void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.name; }

class Engines : public ::testing::TestWithParam<EngineCase> {};

TEST_P(Engines, KnownByTheProgramsName) {
    games::GameInstall install{GetParam().path, "", "", ""};
    // Paths and home are written with slashes and the separator is fixed to match, so the rows
    // give the same answers on both platforms.
    games::SplitInstallPath(install, '/');
    const games::Engine engine = games::EngineOf(GetParam().game, install);
    EXPECT_EQ(engine.base_folder_option, GetParam().option);
    EXPECT_EQ(games::UserDataFolder(engine, "/home/p", "id1", '/'), GetParam().user_folder);
    // A path built on an empty home would start at the root of the file system, so the answer has
    // to be empty instead.
    EXPECT_EQ(games::UserDataFolder(engine, "", "id1", '/'), "") << "no home, no user folder";
}

// Case and endings do not matter in QuakeSpasm-SDL2.exe, but a program called just quake2 is told
// by its folder: under yamagi-quake2 it takes -datadir, elsewhere +set basedir. The folder id1 is
// used even in the Quake II rows, as it is only passed through, and ezQuake's folder leaves it
// out.
INSTANTIATE_TEST_SUITE_P(
    Programs, Engines,
    ::testing::Values(
        EngineCase{"QuakeSpasm", Game::Q, "/usr/games/quakespasm", "-basedir",
                   "/home/p/.quakespasm/id1"},
        EngineCase{"QuakeSpasmSdl2", Game::Q, "/opt/QuakeSpasm-SDL2.exe", "-basedir",
                   "/home/p/.quakespasm/id1"},
        EngineCase{"DarkPlaces", Game::Q, "/usr/games/darkplaces", "-basedir",
                   "/home/p/.darkplaces/id1"},
        EngineCase{"EzQuake", Game::QW22, "/usr/games/ezquake", "-basedir", "/home/p/.ezquake"},
        EngineCase{"YamagiInDebian", Game::Q2, "/usr/lib/yamagi-quake2/quake2", "-datadir",
                   "/home/p/.yq2/id1"},
        EngineCase{"YamagiByName", Game::Q2, "/opt/yq2/yquake2", "-datadir", "/home/p/.yq2/id1"},
        EngineCase{"Q2proOfUnix", Game::Q2, "/usr/games/q2pro", "+set basedir",
                   "/home/p/.q2pro/id1"},
        // Q2PRO's Windows build keeps no folder in the home unless told to.
        EngineCase{"Q2proOfWindows", Game::Q2, "/games/quake2/q2pro.exe", "+set basedir", ""},
        EngineCase{"Quake2OfId", Game::Q2, "/games/quake2/quake2", "+set basedir", ""},
        EngineCase{"SinOfRitual", Game::SIN, "/games/sin/sin.exe", "+set basedir", ""},
        EngineCase{"QuakeOfId", Game::Q, "/games/quake/glquake.exe", "-basedir", ""},
        EngineCase{"HexenII", Game::H2, "/games/h2/glh2.exe", "-basedir", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Names that merely contain q2 or quake2, such as r1q2 and kmquake2, must not count, while
// capitals and the .exe ending make no difference.
TEST(Engines, OnlyQ2prosFamilyPlaysQuake2MultiviewDemos) {
    const std::pair<const char*, bool> programs[] = {
        {"/usr/games/q2pro", true},          {"C:/Games/Quake2/Q2PRO.EXE", true},
        {"C:/Games/Q2RTX/q2rtx.exe", true},  {"/usr/lib/yamagi-quake2/quake2", false},
        {"C:/Quake2/yquake2.exe", false},    {"C:/Quake2/quake2.exe", false},
        {"C:/Quake2/kmquake2.exe", false},   {"C:/Quake2/r1q2.exe", false},
    };
    for (const auto& [path, plays] : programs) {
        games::GameInstall install{path, "", "", ""};
        games::SplitInstallPath(install, '/');
        EXPECT_EQ(games::PlaysQuake2MultiviewDemos(install), plays) << path;
    }
}

}  // namespace
