// Demo type detection: extensions, signatures, their order and the end of the file.
#include "demos/detect.h"

#include <gtest/gtest.h>

#include "core/damaged_demo.h"
#include "demos/demo_reader.h"
#include "gzip.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Runs demo type detection over tables of small made-up files and compares the short type name it
// answers. Each row is written under its own file name into a fresh folder, because the answer
// depends on the extension as well as on the bytes. One parameterised test serves the tables for
// text signatures, both kinds of multi-view demo and compressed demos, while the helpers between
// them build the bytes. The single tests at the end cover what a table row cannot say: exceptions,
// and paths where no file is there to read.
struct DetectCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only letters
    // and digits.
    const char* name;
    std::string file_name;
    std::string bytes;
    // Empty where detection should recognise no demo; that is an answer, not a failure.
    std::string expected;
};

// GoogleTest finds this by overload and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.name; }

// No signature in these tables has an 'x' in it, so filler can neither complete one nor start one
// by accident.
std::string filler(std::size_t n) { return std::string(n, 'x'); }

// Places `text` so that it begins exactly at 0-based `offset`.
std::string at(std::size_t offset, const std::string& text, std::size_t total = 0) {
    std::string bytes = filler(offset) + text;
    // `total` only lengthens: at(5, "Progs/", 50) adds 39 bytes to 11, while the default 0 leaves
    // the text as the last bytes of the file.
    if (bytes.size() < total) bytes += filler(total - bytes.size());
    return bytes;
}

class DetectTable : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectTable, GivesTheTypeOfTheFirstSignature) {
    TempDir dir;
    const DetectCase& c = GetParam();
    write_file(dir.path() / c.file_name, c.bytes);
    EXPECT_EQ(demos::DetectDemoType(demos::DemoSource(dir / c.file_name)), c.expected);
}

// Offsets are taken from the detector's own block size, so the boundary rows stay on the boundary
// if it changes. At kBlock - 3, "pro" ends the first block and "gs/" begins the second.
constexpr std::size_t kBlock = demos::kDetectBlockSize;

// The same text means another type under another extension: "progs/" is Q1 in a .dem and QW in a
// .qwd, and the signature that begins first wins. The HLDEMO magic counts only in a .dem and only
// with both its zero bytes, which is why those strings are given an explicit length. In
// EarlierSplitBeatsLaterInBlock "progs/" begins at kBlock - 2 and "models/" at kBlock + 6, so a
// search of the second block alone would see just the later one and answer H2.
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
        DetectCase{"HalfLife", "a.dem", std::string("HLDEMO\0\0", 8) + at(20, "models/"), "HL"},
        DetectCase{"Source", "a.dem", std::string("HL2DEMO\0", 8) + at(20, "models/"), "SOURCE"},
        DetectCase{"HalfLifeMagicWithoutItsEnd", "a.dem", "HLDEMOS" + at(20, "models/"), "H2"},
        DetectCase{"HalfLifeMagicInAQuakeWorldDemo", "a.qwd", "HLDEMO" + std::string(2, '\0') +
                   at(20, "progs/"), "QW"},
        // Across the scan's read blocks: a signature split by a block boundary, and two signatures
        // on either side of one, where the earlier must still win.
        DetectCase{"SplitAcrossBlocks", "a.dem", at(kBlock - 3, "progs/", kBlock + 100), "Q1"},
        DetectCase{"LongSplitAcrossBlocks", "a.dm2", at(kBlock - 7, "models/weapons", kBlock + 9),
                   "Q2"},
        DetectCase{"EarlierOneInSecondBlock", "a.dm2", at(kBlock + 10, "world/") + "sprites/",
                   "Q2"},
        DetectCase{"EarlierSplitBeatsLaterInBlock", "a.dem",
                   at(kBlock - 2, "progs/") + at(2, "models/"), "Q1"},
        DetectCase{"StartsAtBlockEnd", "a.dem", at(kBlock - 1, "models/"), "H2"},
        DetectCase{"ThirdBlock", "a.qwd", at(2 * kBlock + 5, "models/", 3 * kBlock), "HW"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first frames of multi-view demos: a time byte, a type byte (with a player mask for type 3),
// the message's length, then the message.
std::string le32(std::uint32_t value) {
    // Lowest byte first: 28 becomes 1C 00 00 00. The casts keep the low eight bits, and braces
    // would refuse the narrowing without them.
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}
std::string mvd_frame(char type, const std::string& message, const std::string& mask = "") {
    // The length counts the message alone, not the mask before it. The zero time byte needs the
    // explicit length 1, as a plain "\0" would make an empty string.
    return std::string("\0", 1) + type + mask + le32(static_cast<std::uint32_t>(message.size())) +
           message;
}
// Twelve bytes: the message type, protocol 28, another number and "qw" with its zero. The hex
// escape stands in a string of its own throughout, since a following letter such as the F of
// "FTEX" would be read as a further hex digit.
const std::string kServerData28 =
    std::string("\x0b") + le32(28) + le32(1) + "qw" + std::string(1, '\0');
// A type 2 frame has no length field: two numbers follow its type directly, ten bytes in all.
// Detection has to step over exactly these to reach the message in the next frame.
const std::string kSetFrame = std::string("\0\x02", 2) + le32(5) + le32(5);

// Type 4 carries a player number above its low three bits: 4 | 5 << 3 is 44, and 44 & 7 gives 4
// again. Extension headers are pairs of a tag and a value before the protocol number; known tags
// are passed over, but "ABCD" ends the matter although 28 follows. CutOff keeps 9 of 18 bytes: six
// of frame header, the message type and two bytes of the protocol number.
INSTANTIATE_TEST_SUITE_P(
    MultiviewDemos, DetectTable,
    ::testing::Values(
        DetectCase{"ToAll", "a.mvd", mvd_frame(6, kServerData28), "MVD"},
        DetectCase{"Read", "a.MVD", mvd_frame(1, kServerData28), "MVD"},
        DetectCase{"ToSeveral", "a.mvd", mvd_frame(3, kServerData28, le32(3)), "MVD"},
        DetectCase{"ToOnePlayer", "a.mvd", mvd_frame(4 | 5 << 3, kServerData28), "MVD"},
        DetectCase{"AfterSequenceNumbers", "a.mvd", kSetFrame + mvd_frame(6, kServerData28), "MVD"},
        DetectCase{"AfterExtensionHeaders", "a.mvd",
                   mvd_frame(6, std::string("\x0b") + "FTEX" + le32(0x8000) + std::string("MVD1") +
                                    le32(1) + le32(28) + le32(1)),
                   "MVD"},
        DetectCase{"OtherProtocol", "a.mvd", mvd_frame(6, std::string("\x0b") + le32(27) + le32(1)),
                   ""},
        DetectCase{"UnknownHeader", "a.mvd",
                   mvd_frame(6, std::string("\x0b") + "ABCD" + le32(0) + le32(28)), ""},
        DetectCase{"FirstMessageNotServerData", "a.mvd",
                   mvd_frame(6, std::string("\x08") + le32(28)), ""},
        DetectCase{"UserCommandFrame", "a.mvd", mvd_frame(0, kServerData28), ""},
        DetectCase{"EmptyMessage", "a.mvd", mvd_frame(6, ""), ""},
        DetectCase{"CutOff", "a.mvd", mvd_frame(6, kServerData28).substr(0, 9), ""},
        DetectCase{"QuakeWorldDemoNamedMvd", "a.mvd", at(10, "progs/"), ""},
        DetectCase{"Empty", "a.mvd", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Quake II multi-view demos: the magic, a first message, the server data and protocol 37.
const std::string kQuake2Multiview = testing_support::quake2_multiview_demo({"q2dm1"});

// After the magic come a two-byte length, the command byte and the protocol. 0x84 is command 4
// with a high bit set as a flag, and must still pass. The length says 16 while only five bytes
// follow, so detection must not insist on the whole first message; a length of zero is refused all
// the same.
INSTANTIATE_TEST_SUITE_P(
    Quake2MultiviewDemos, DetectTable,
    ::testing::Values(
        DetectCase{"AsRecorded", "final.mvd2", kQuake2Multiview, "MVD2"},
        DetectCase{"UpperCase", "FINAL.MVD2", kQuake2Multiview, "MVD2"},
        DetectCase{"WithStreamFlags", "a.mvd2", std::string("MVD2\x10\x00\x84", 7) + le32(37),
                   "MVD2"},
        DetectCase{"OtherProtocol", "a.mvd2", std::string("MVD2\x10\x00\x04", 7) + le32(34), ""},
        DetectCase{"FirstMessageNotServerData", "a.mvd2",
                   std::string("MVD2\x10\x00\x05", 7) + le32(37), ""},
        DetectCase{"EmptyFirstMessage", "a.mvd2", std::string("MVD2\0\0\x04", 7) + le32(37), ""},
        DetectCase{"MagicAlone", "a.mvd2", "MVD2", ""},
        DetectCase{"QuakeWorldMultiviewNamedMvd2", "a.mvd2", mvd_frame(6, kServerData28), ""},
        DetectCase{"Quake2MultiviewNamedMvd", "a.mvd", kQuake2Multiview, ""},
        DetectCase{"Quake2MultiviewNamedDm2", "a.dm2", kQuake2Multiview, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Compressed demos are told by their inflated bytes, under the extension before ".gz".
INSTANTIATE_TEST_SUITE_P(
    CompressedDemos, DetectTable,
    ::testing::Values(
        DetectCase{"Quake", "a.dem.gz", testing_support::gzip(at(99, "progs/")), "Q1"},
        DetectCase{"HexenII", "a.DEM.GZ", testing_support::gzip(at(99, "models/")), "H2"},
        DetectCase{"QuakeWorld", "a.qwd.gz", testing_support::gzip(at(9, "progs/")), "QW"},
        DetectCase{"Quake2", "a.dm2.gz", testing_support::gzip(at(9, "world/")), "Q2"},
        DetectCase{"Multiview", "a.mvd.gz", testing_support::gzip(mvd_frame(6, kServerData28)),
                   "MVD"},
        DetectCase{"Quake2Multiview", "a.mvd2.gz", testing_support::gzip(kQuake2Multiview),
                   "MVD2"},
        DetectCase{"SignatureOnlyWhenInflated", "a.dem.gz",
                   testing_support::gzip(at(kBlock * 3, "progs/")), "Q1"},
        DetectCase{"HoldsNoDemo", "a.dem.gz", testing_support::gzip("just some text"), ""},
        DetectCase{"OtherCompressedFile", "notes.txt.gz", testing_support::gzip("progs/"), ""},
        DetectCase{"CompressedCinematic", "intro.cin.gz", testing_support::gzip("cin"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Detect, DamagedCompressedDemoIsReportedAsSuch) {
    TempDir dir;
    write_file(dir.path() / "a.qwd.gz", "not gzip at all, and no signature either");
    EXPECT_THROW(demos::DetectDemoType(demos::DemoSource(dir / "a.qwd.gz")), core::DamagedDemo);
    // An empty compressed demo is damage, whereas an empty plain .dem in the table above just has
    // no type.
    write_file(dir.path() / "b.qwd.gz", "");
    EXPECT_THROW(demos::DetectDemoType(demos::DemoSource(dir / "b.qwd.gz")), core::DamagedDemo);
}

TEST(Detect, CinematicIsNotOpened) {
    // Neither path exists, so the answer can only come from the name; an attempt to open it would
    // end in a failure, as the missing .dem below does.
    EXPECT_EQ(demos::DetectDemoType(demos::DemoSource("no-such-folder/missing.cin")), "CIN");
    EXPECT_EQ(demos::DetectDemoType(demos::DemoSource("MISSING.CIN")), "CIN");
}

// An empty path is answered with no type rather than with a failure.
TEST(Detect, EmptyPathReadsNothing) { EXPECT_EQ(demos::DetectDemoType(demos::DemoSource("")), ""); }

TEST(Detect, QuotedPathIsNotADemo) {
    // Quotes are taken off by the command-line rules, never by detection.
    TempDir dir;
    // Without the quotes this file would be a Q1 demo.
    write_file(dir.path() / "a.dem", "progs/");
    std::string quoted = dir / "a.dem";
    quoted.insert(quoted.begin(), '"');
    quoted += '"';
    // The name now ends in `em"`, which is no demo extension. The path with quotes names no file,
    // yet no exception is expected: the extension is turned down first.
    EXPECT_EQ(demos::DetectDemoType(demos::DemoSource(quoted)), "");
}

TEST(Detect, MissingDemoIsAFailureWithTheSystemsNumber) {
    TempDir dir;
    try {
        demos::DetectDemoType(demos::DemoSource(dir / "missing.dem"));
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        // Number and text come from the system and differ between platforms, so they only have to
        // be there.
        EXPECT_NE(failure.number(), 0);
        EXPECT_FALSE(std::string(failure.what()).empty());
    }
}

}  // namespace
