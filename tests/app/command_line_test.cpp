// The command-line rules: the -mod switch, quotes, and the staged-demo test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/platform.h"

namespace {

// One row of the table: a whole command line as a single string, with the two answers expected for
// it. They are checked separately because text that isn't taken as the switch stays in the path:
// "-MOD C:\a.dem" gives false and comes back unchanged.
struct DemoPathCase {
    std::string command_line;
    bool mod_switch;
    std::string demo_path;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. The brackets make an empty command line or a leading blank visible in a failure.
void PrintTo(const DemoPathCase& c, std::ostream* out) { *out << '[' << c.command_line << ']'; }

class DemoPathTable : public ::testing::TestWithParam<DemoPathCase> {};

TEST_P(DemoPathTable, TakesThePathAfterTheSwitch) {
    const DemoPathCase& c = GetParam();
    EXPECT_EQ(app::HasModSwitch(c.command_line), c.mod_switch);
    EXPECT_EQ(app::DemoPath(c.command_line), c.demo_path);
}

// In "-modXC:\a.dem" the four characters of the switch go, then one more whatever it is, which
// leaves "C:\a.dem". Quotes go only as a pair around the whole rest: a leading blank keeps them,
// and a lone quote, though both first and last character, is no pair. No name generator is given,
// so these tests are named by position and a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Rules, DemoPathTable,
    ::testing::Values(
        DemoPathCase{"", false, ""},
        DemoPathCase{"C:\\demos\\a.dem", false, "C:\\demos\\a.dem"},
        DemoPathCase{"-mod C:\\demos\\a.dem", true, "C:\\demos\\a.dem"},
        DemoPathCase{"-modXC:\\a.dem", true, "C:\\a.dem"},  // any one separating character
        DemoPathCase{"-MOD C:\\a.dem", false, "-MOD C:\\a.dem"},
        DemoPathCase{"-mod ", true, ""},
        DemoPathCase{"\"C:\\my demos\\a.dem\"", false, "C:\\my demos\\a.dem"},
        DemoPathCase{"-mod \"C:\\my demos\\a.dem\"", true, "C:\\my demos\\a.dem"},
        DemoPathCase{"\"C:\\a.dem", false, "\"C:\\a.dem"},            // one quote: no pair
        DemoPathCase{" \"C:\\a.dem\"", false, " \"C:\\a.dem\""},      // nothing else is trimmed
        DemoPathCase{"\"\"", false, ""},
        DemoPathCase{"\"", false, "\""}));

// Here the text ends with the switch, so there is no separating character to drop. Cutting at
// position 5 of these four characters with substr would throw std::out_of_range.
TEST(DemoPath, SwitchWithNothingAfterItNamesNoDemo) { EXPECT_EQ(app::DemoPath("-mod"), ""); }

struct StagedCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold no
    // blanks or punctuation.
    const char* name;
    std::string command_line;
    bool staged;
};

void PrintTo(const StagedCase& c, std::ostream* out) { *out << c.name; }

class StagedDemoTable : public ::testing::TestWithParam<StagedCase> {};

TEST_P(StagedDemoTable, RecognisesReelrunsOwnCopy) {
    // The command line is streamed because PrintTo shows only the row's name.
    EXPECT_EQ(app::NamesStagedDemo(GetParam().command_line), GetParam().staged)
        << GetParam().command_line;
}

// The whole last path component has to match, in any case of letters. "mytempdemo.dem" merely ends
// like a staged copy, "tempdemo.de" is merely the start of one, and in "C:\tempdemo.dem\a.dem" the
// matching part is a folder.
INSTANTIATE_TEST_SUITE_P(
    Rules, StagedDemoTable,
    ::testing::Values(
        StagedCase{"QuakeCopy", "C:\\Quake\\id1\\tempdemo.dem", true},
        StagedCase{"UpperCase", "C:\\QUAKE\\ID1\\TEMPDEMO.DEM", true},
        StagedCase{"Quake2Copy", "C:\\Quake2\\baseq2\\tempdemo.dm2", true},
        StagedCase{"Cinematic", "C:\\Quake2\\baseq2\\TempDemo.Cin", true},
        StagedCase{"MultiviewCopy", "C:\\ezQuake\\id1\\tempdemo.mvd", true},
        StagedCase{"Quake2MultiviewCopy", "C:\\Quake2\\baseq2\\demos\\tempdemo.mvd2", true},
        StagedCase{"CompressedIsNeverStaged", "C:\\demos\\tempdemo.mvd.gz", false},
        StagedCase{"AfterTheSwitch", "-mod C:\\Quake\\id1\\tempdemo.qwd", true},
        StagedCase{"Quoted", "\"C:\\My Games\\id1\\tempdemo.dem\"", true},
        StagedCase{"ForwardSlashes", "C:/Quake/id1/tempdemo.dem", true},
        StagedCase{"NameAlone", "tempdemo.qwd", true},
        StagedCase{"UsersOwnName", "C:\\demos\\mytempdemo.dem", false},
        StagedCase{"LongerName", "C:\\demos\\tempdemo1.dem", false},
        StagedCase{"OtherExtension", "C:\\demos\\tempdemo.txt", false},
        StagedCase{"ShortExtension", "tempdemo.de", false},
        StagedCase{"NoExtension", "tempdemo", false},
        StagedCase{"FolderOfThatName", "C:\\tempdemo.dem\\a.dem", false},
        StagedCase{"OrdinaryDemo", "C:\\demos\\mydemo.dem", false},
        StagedCase{"SwitchAlone", "-mod", false},
        StagedCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Demos given together: each path in turn; one path with blanks and without quotes stays one.
struct DemoPathsCase {
    const char* name;
    std::string command_line;
    // Compared as a vector, so the order counts as well as the paths.
    std::vector<std::string> paths;
};

void PrintTo(const DemoPathsCase& c, std::ostream* out) { *out << c.name; }

class DemoPathsTable : public ::testing::TestWithParam<DemoPathsCase> {};

TEST_P(DemoPathsTable, GiveEachDemoInTurn) {
    // Stands in for the disk, so Windows paths can be tested on any system. "C:\gone.dem" is left
    // out on purpose: the rows for missing demos depend on it.
    const std::vector<std::string> files = {"C:\\a.dem", "C:\\b.qwd", "C:\\my demos\\c d.dem",
                                            "C:\\x y.dem"};
    auto exists = [&](const std::string& path) {
        return std::find(files.begin(), files.end(), path) != files.end();
    };
    EXPECT_EQ(app::DemoPaths(GetParam().command_line, exists), GetParam().paths);
}

// Blanks alone don't decide a split. "C:\no such\demo.dem" stays one path, as neither it nor a
// piece of it is in the list, while "C:\a.dem C:\gone.dem" becomes two, its first piece being
// there.
INSTANTIATE_TEST_SUITE_P(
    Rules, DemoPathsTable,
    ::testing::Values(
        DemoPathsCase{"None", "", {}},
        DemoPathsCase{"ModSwitchAlone", "-mod", {}},
        DemoPathsCase{"One", "C:\\a.dem", {"C:\\a.dem"}},
        DemoPathsCase{"OneMissing", "C:\\gone.dem", {"C:\\gone.dem"}},
        DemoPathsCase{"OneWithBlanksUnquoted", "C:\\my demos\\c d.dem", {"C:\\my demos\\c d.dem"}},
        DemoPathsCase{"OneMissingWithBlanks", "C:\\no such\\demo.dem", {"C:\\no such\\demo.dem"}},
        DemoPathsCase{"Two", "C:\\a.dem C:\\b.qwd", {"C:\\a.dem", "C:\\b.qwd"}},
        DemoPathsCase{"TwoQuoted", "\"C:\\my demos\\c d.dem\" \"C:\\a.dem\"",
                      {"C:\\my demos\\c d.dem", "C:\\a.dem"}},
        DemoPathsCase{"QuotedAndNot", "C:\\b.qwd \"C:\\x y.dem\" C:\\a.dem",
                      {"C:\\b.qwd", "C:\\x y.dem", "C:\\a.dem"}},
        // A missing one among others is still given, for its message.
        DemoPathsCase{"OneOfThemMissing", "C:\\a.dem C:\\gone.dem", {"C:\\a.dem", "C:\\gone.dem"}},
        DemoPathsCase{"WithTheModSwitch", "-mod C:\\a.dem \"C:\\x y.dem\"",
                      {"C:\\a.dem", "C:\\x y.dem"}},
        DemoPathsCase{"ExtraBlanks", "  C:\\a.dem   C:\\b.qwd ", {"C:\\a.dem", "C:\\b.qwd"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Each start's windows are matched to the launcher that starts it that way.
TEST(DesktopEntryOf, NamesTheLauncherOfTheStart) {
    // The words come already split, one string per argument, unlike the single strings above. A
    // lone "-mod" or an empty word counts as no demo, and "--library" decides even when a path
    // follows it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "reelrun-options"},
        {{"-mod"}, "reelrun-options"},
        {{""}, "reelrun-options"},
        {{"--library"}, "reelrun-demos"},
        {{"--library", "/home/p/demos"}, "reelrun-demos"},
        {{"/home/p/a.dem"}, "reelrun"},
        {{"-mod", "/home/p/a.dem"}, "reelrun"},
        {{"/home/p/a.dem", "/home/p/b.qwd"}, "reelrun"},
    };
    for (const auto& [words, entry] : cases) EXPECT_EQ(app::DesktopEntryOf(words), entry);
}
