// The command-line rules: the -mod switch, quotes, and the staged-demo test.
#include <gtest/gtest.h>

#include "core/command_line.h"
#include "platform/platform.h"

namespace {

struct DemoPathCase {
    std::string command_line;
    bool mod_switch;
    std::string demo_path;
};

class DemoPathTable : public ::testing::TestWithParam<DemoPathCase> {};

// Both functions get the whole command line; DemoPath drops the switch itself and does not need
// HasModSwitch called first.
TEST_P(DemoPathTable, TakesThePathAfterTheSwitch) {
    const DemoPathCase& c = GetParam();
    EXPECT_EQ(core::HasModSwitch(c.command_line), c.mod_switch);
    EXPECT_EQ(core::DemoPath(c.command_line), c.demo_path);
}

// The switch is matched by case, and with it goes one more character: -modXC:\a.dem loses five and
// leaves C:\a.dem. Quotes are taken off after that, and just as a pair around all that is left, so
// a leading space keeps them.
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

// Four characters leave no separator to drop. With one, as in the "-mod " row above, the path is
// merely empty.
TEST(DemoPath, SwitchWithNothingAfterItIsAFailure) {
    EXPECT_THROW(core::DemoPath("-mod"), platform::Failure);
}

struct StagedCase {
    std::string command_line;
    bool staged;
};

class StagedDemoTable : public ::testing::TestWithParam<StagedCase> {};

TEST_P(StagedDemoTable, RecognisesReelrunsOwnCopy) {
    EXPECT_EQ(core::NamesStagedDemo(GetParam().command_line), GetParam().staged)
        << GetParam().command_line;
}

// The rows fit one rule: of the last 12 characters, the first 8 must be tempdemo in either case.
// For tempdemo1.dem these are empdemo1, so it is no match. A closing quote would shift the count
// by one, so quotes have to come off first.
INSTANTIATE_TEST_SUITE_P(
    Rules, StagedDemoTable,
    ::testing::Values(StagedCase{"C:\\Quake\\id1\\tempdemo.dem", true},
                      StagedCase{"C:\\QUAKE\\ID1\\TEMPDEMO.DEM", true},
                      StagedCase{"C:\\Quake2\\baseq2\\tempdemo.dm2", true},
                      StagedCase{"-mod C:\\Quake\\id1\\tempdemo.qwd", true},
                      StagedCase{"\"C:\\My Games\\id1\\tempdemo.dem\"", true},
                      StagedCase{"tempdemo", true},  // shorter than 12: its first 8 characters
                      StagedCase{"tempdemo.de", true},
                      StagedCase{"C:\\demos\\mydemo.dem", false},
                      StagedCase{"C:\\demos\\tempdemo1.dem", false},
                      StagedCase{"", false}));

}  // namespace
