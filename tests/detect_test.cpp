// Demo type detection: extensions, signatures, their order and the end of the file.
#include <gtest/gtest.h>

#include "core/detect.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Checks core::DetectDemoType, which takes a path and gives the type's name, or an empty string
// when the file has no type. The table writes each case to a TempDir and detects it there, with
// signatures placed by at() at chosen offsets, many of them around the edge of a read block. The
// tests after it call the function directly, for paths where the name alone decides or where
// opening must fail.
struct DetectCase {
    const char* name;
    std::string file_name;
    std::string bytes;
    std::string expected;
};

// Without this GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.name; }

std::string filler(std::size_t n) { return std::string(n, 'x'); }

// Places `text` so that it begins exactly at 0-based `offset`.
std::string at(std::size_t offset, const std::string& text, std::size_t total = 0) {
    // The offset counts from the start of this piece only. When two results are joined, the second
    // text lands at the first one's size plus its own offset.
    std::string bytes = filler(offset) + text;
    // The check also keeps the subtraction from wrapping around to a huge size when total is the
    // smaller.
    if (bytes.size() < total) bytes += filler(total - bytes.size());
    return bytes;
}

class DetectTable : public ::testing::TestWithParam<DetectCase> {};

// GetParam() refers to a case that outlives the test, so holding it by reference is enough.
TEST_P(DetectTable, GivesTheTypeOfTheFirstSignature) {
    TempDir dir;
    const DetectCase& c = GetParam();
    write_file(dir.path() / c.file_name, c.bytes);
    EXPECT_EQ(core::DetectDemoType(dir / c.file_name), c.expected);
}

// The edge cases are worked out from this value and hold for other block sizes, as long as a block
// is longer than the signatures.
constexpr std::size_t kBlock = core::kDetectBlockSize;

// LongSplitAcrossBlocks puts a signature of 14 bytes at kBlock - 7, so 7 fall on each side, and
// two bytes of filler follow. StartsAtBlockEnd leaves just the m of models/ in the first block. In
// a .dm2 the bare models/ is not enough: WeaponsCutOff has everything but the last s and must give
// no type.
INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectTable,
    ::testing::Values(
        DetectCase{"HexenIIFirst", "a.dem", at(99, "models/") + at(93, "progs/"), "H2"},
        DetectCase{"QuakeFirst", "a.dem", at(99, "progs/") + at(93, "models/"), "Q1"},
        DetectCase{"QuakeWorld", "a.qwd", at(10, "progs/") + "models/", "QW"},
        DetectCase{"HexenWorld", "a.qwd", at(10, "models/") + "progs/", "HW"},
        DetectCase{"SinSpritesBeforeWorld", "a.dm2", at(5, "sprites/") + "world/", "SIN"},
        DetectCase{"SinEnvironment", "a.dm2", at(5, "environment/") + "world/", "SIN"},
        DetectCase{"Quake2WorldFirst", "a.dm2", at(5, "world/") + "sprites/", "Q2"},
        DetectCase{"Quake2Weapons", "a.dm2", at(5, "models/weapons"), "Q2"},
        DetectCase{"Quake2Objects", "a.dm2", at(5, "models/objects") + "x", "Q2"},
        DetectCase{"Quake2ItemsAtEnd", "a.dm2", at(5, "models/items"), "Q2"},
        DetectCase{"WeaponsCutOff", "a.dm2", at(5, "models/weapon") + "x", ""},
        DetectCase{"WeaponsLastLetterWrong", "a.dm2", at(5, "models/weaponX") + "xx", ""},
        DetectCase{"CapitalP", "a.dem", at(5, "Progs/", 50), ""},
        DetectCase{"ProgsAsLastBytes", "a.dem", at(20, "progs/"), "Q1"},
        DetectCase{"ModelsAsLastBytes", "a.dem", at(20, "models/"), "H2"},
        DetectCase{"ModelsCutByEnd", "a.dem", at(20, "models"), ""},
        DetectCase{"SignatureIsWholeFile", "a.dem", "progs/", "Q1"},
        DetectCase{"EmptyFile", "a.dem", "", ""},
        DetectCase{"NoSignature", "a.dem", filler(1000), ""},
        DetectCase{"UpperCaseExtension", "DEMO.DEM", at(3, "progs/"), "Q1"},
        DetectCase{"MixedCaseExtension", "demo.Dem", at(3, "models/"), "H2"},
        DetectCase{"NoDotBeforeExtension", "mydem", at(3, "progs/"), "Q1"},
        DetectCase{"UnknownExtension", "a.txt", at(3, "progs/"), ""},
        // Across the scan's read blocks: a signature split by a block boundary, and two signatures
        // on either side of one, where the earlier must still win.
        DetectCase{"SplitAcrossBlocks", "a.dem", at(kBlock - 3, "progs/", kBlock + 100), "Q1"},
        DetectCase{"LongSplitAcrossBlocks", "a.dm2", at(kBlock - 7, "models/weapons", kBlock + 9),
                   "Q2"},
        DetectCase{"EarlierOneInSecondBlock", "a.dm2",
                   at(kBlock + 10, "world/") + "sprites/", "Q2"},
        DetectCase{"EarlierSplitBeatsLaterInBlock", "a.dem",
                   at(kBlock - 2, "progs/") + at(2, "models/"), "Q1"},
        DetectCase{"StartsAtBlockEnd", "a.dem", at(kBlock - 1, "models/"), "H2"},
        DetectCase{"ThirdBlock", "a.qwd", at(2 * kBlock + 5, "models/", 3 * kBlock), "HW"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder is missing as well as the file, so any attempt to open it would fail. The second name
// shows that capitals are accepted here too.
TEST(Detect, CinematicIsNotOpened) {
    EXPECT_EQ(core::DetectDemoType("no-such-folder/missing.cin"), "CIN");
    EXPECT_EQ(core::DetectDemoType("MISSING.CIN"), "CIN");
}

TEST(Detect, EmptyPathReadsNothing) { EXPECT_EQ(core::DetectDemoType(""), ""); }

TEST(Detect, QuotedPathIsNotADemo) {
    // Quotes are taken off by the command-line rules, never by detection.
    TempDir dir;
    write_file(dir.path() / "a.dem", "progs/");
    std::string quoted = dir / "a.dem";
    // The quotes go on after the file is written, so the file on disk keeps its plain name. A path
    // still taken for a .dem would be opened and fail like the missing one below; the expected
    // answer is no type and no exception.
    quoted.insert(quoted.begin(), '"');
    quoted += '"';
    EXPECT_EQ(core::DetectDemoType(quoted), "");
}

// A demo that cannot be opened must not look like one without a signature, so this has to throw
// and not return an empty type.
TEST(Detect, MissingDemoIsAFailureWithTheSystemsNumber) {
    TempDir dir;
    try {
        core::DetectDemoType(dir / "missing.dem");
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_NE(failure.number(), 0);
        EXPECT_FALSE(std::string(failure.what()).empty());
    }
}

}  // namespace
