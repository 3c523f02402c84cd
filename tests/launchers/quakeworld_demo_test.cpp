// The QuakeWorld version scan and the loop-block patch of a staged QuakeWorld demo.
#include <gtest/gtest.h>

#include "launchers/quakeworld_demo.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::multiview_final_frame;
using testing_support::multiview_quitting_end;
using testing_support::quakeworld_final_frame;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The name becomes the suffix of the test's name, bytes are the whole content of the demo, and
// version is the answer both tests below expect. An empty version stands for a demo in which none
// is found.
struct VersionCase {
    const char* name;
    std::string bytes;
    std::string version;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class VersionTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTable, FindsTheRecordedVersion) {
    TempDir dir;
    write_file(dir.path() / "demo.qwd", GetParam().bytes);
    EXPECT_EQ(launchers::ScanQuakeWorldVersion(demos::DemoSource(dir / "demo.qwd")), GetParam().version);
}

TEST_P(VersionTable, GivesTheSameAnswerWhateverTheChunking) {
    // The scan is fed in blocks; a key, a separator or a value split between two blocks must
    // not change the answer.
    const std::string& bytes = GetParam().bytes;
    // The key "*version" is 8 bytes long, so any step below 8 has to split it, and 9 just holds
    // the key and its separator. 64, 65 and 66 lie at the edge of the 64-byte skip. Even 4096 cuts
    // the 5002 bytes of NoVersion into two blocks.
    for (std::size_t step : {1, 2, 3, 5, 7, 8, 9, 64, 65, 66, 100, 4096}) {
        launchers::VersionScanner scanner;
        // A true from feed ends the feeding early, and finish must still give the answer. For
        // EmptyFile the loop does not run at all, so finish also has to work on a scanner that was
        // never fed.
        for (std::size_t i = 0; i < bytes.size(); i += step)
            if (scanner.feed(bytes.data() + i, std::min(step, bytes.size() - i))) break;
        EXPECT_EQ(scanner.finish(), GetParam().version) << "step " << step;
    }
}

const std::string CR = "\r";

// The cases fix these rules: a value runs from the one character after the key to the next
// backslash, and a carriage return before that backslash voids it. Within a line the last value
// wins, so 2.10 followed by 2.20 gives 2.20; the first line with a non-empty value decides, so a
// 2.10 on the next line is ignored. The end of the file closes a line too. A value of 400
// characters comes back as its first 254 and a "+", 255 in all.
INSTANTIATE_TEST_SUITE_P(
    ServerInfo, VersionTable,
    ::testing::Values(
        VersionCase{"Version220", "xx\\*version\\2.20\\hostname\\q" + CR, "2.20"},
        VersionCase{"Version221AtEndOfFile", "\\maxfps\\72\\*version\\2.21\\", "2.21"},
        VersionCase{"NoVersion", std::string(5000, 'a') + CR + "b", ""},
        VersionCase{"EmptyFile", "", ""},
        VersionCase{"BlankBeforeBackslash", "\\*version\\2.20 \\" + CR, "2.20 "},
        VersionCase{"AnySeparator", "*version=2.30\\" + CR, "2.30"},
        VersionCase{"FirstLineCounts", "\\*version\\2.20\\" + CR + "\\*version\\2.10\\", "2.20"},
        VersionCase{"LaterInLineCounts", "\\*version\\2.10\\*version\\2.20\\" + CR, "2.20"},
        VersionCase{"EmptyValueGoesOn", "\\*version\\\\" + CR + "\\*version\\2.21\\", "2.21"},
        VersionCase{"NoBackslashGoesOn", "\\*version\\2.20" + CR + "\\*version\\2.00\\", "2.00"},
        VersionCase{"LineEndsInKey", "abc\\*version" + CR + "\\*version\\2.20\\", "2.20"},
        VersionCase{"KeyAndSeparatorEndLine", "abc\\*version\\" + CR + "\\*version\\2.21\\",
                    "2.21"},
        VersionCase{"LineFeedIsNoLineEnd", "\\*version\\2.20\n\\" + CR, "2.20\n"},
        VersionCase{"CrLfEndsLine", "\\*version\\" + CR + "\n2.20\\", ""},
        VersionCase{"ValueHoldsAKey", "*version\\ab*version\\cd\\" + CR, "cd"},
        VersionCase{"OverlappingStart", "**version\\2.20\\", "2.20"},
        VersionCase{"CaseMatters", "\\*VERSION\\2.20\\" + CR, ""},
        // Long stretches, where the scan skips 64 bytes at a time.
        VersionCase{"AfterLongLines", std::string(300, 'a') + CR + std::string(130, '*') +
                                          "\\*version\\2.21\\" + std::string(200, 'b') + CR,
                    "2.21"},
        VersionCase{"ValueThenLongRest", "\\*version\\2.10\\" + std::string(500, '*') +
                                             "\\*version\\2.20\\" + std::string(70, 'c') + CR +
                                             "\\*version\\2.00\\",
                    "2.20"},
        VersionCase{"LongValue", "*version\\" + std::string(400, '2') + "\\" + CR, std::string(254, '2') + "+"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Version, LongLineIsScannedInConstantMemory) {
    // One line of 3 MiB with the version at its very end.
    TempDir dir;
    // No carriage return follows the version, so the end of the file has to close this line of
    // more than 3,145,728 bytes.
    write_file(dir.path() / "demo.qwd", std::string(3 << 20, 'z') + "\\*version\\2.21\\");
    EXPECT_EQ(launchers::ScanQuakeWorldVersion(demos::DemoSource(dir / "demo.qwd")), "2.21");
}

// Gives each test a fresh folder with a full-sized block file in it. A test that needs another
// block overwrites qwdloop.bin after SetUp has run.
class LoopBlock : public ::testing::Test {
protected:
    void SetUp() override {
        // 32 characters, all different, so a block written shifted, cut or in the wrong order
        // cannot compare equal.
        block_ = std::string("0123456789abcdefghijklmnopqrstuv");
        write_file(dir_.path() / "qwdloop.bin", block_);
    }
    TempDir dir_;
    std::string block_;
};

// The standard final frame has 24 bytes: 5 for time and type, then 19 from the length on. The
// 32-byte block takes the place of those 19, hence 32 - 19 = 13 more bytes. With nothing before
// the frame, 24 bytes become 37, and the block starts at position 5.
TEST_F(LoopBlock, ReplacesTheStandardFinalFrameFromItsLengthOnAndExtendsBy13) {
    // 0 makes the frame the whole file; the other sizes put it at odd and even positions further
    // in.
    for (std::size_t before : {0u, 1u, 40u, 1000u}) {
        std::string demo;
        for (std::size_t i = 0; i < before; ++i) demo += static_cast<char>('A' + i % 26);
        demo += quakeworld_final_frame();
        // Written anew in each round, because the patch of the round before changed the file in
        // place.
        write_file(dir_.path() / "tempdemo.qwd", demo);
        EXPECT_TRUE(launchers::PatchLoopBlock(dir_ / "tempdemo.qwd", dir_ / "qwdloop.bin"));
        std::string patched = read_file(dir_.path() / "tempdemo.qwd");
        // Has to stop the test on failure: with fewer than 32 bytes, the subtraction in the last
        // check would wrap around and substr would throw.
        ASSERT_EQ(patched.size(), demo.size() + 13);
        // Everything up to the final frame's time and type byte stays.
        EXPECT_EQ(patched.substr(0, demo.size() - 19), demo.substr(0, demo.size() - 19));
        EXPECT_EQ(patched.substr(patched.size() - 32), block_);
    }
}

// The 2 bytes of the file and 30 blanks still make a block of 32, so the demo grows by the same 13
// bytes as with a full block file.
TEST_F(LoopBlock, ShortBlockFileIsFilledWithBlanks) {
    write_file(dir_.path() / "qwdloop.bin", "XY");
    write_file(dir_.path() / "tempdemo.qwd", quakeworld_final_frame());
    EXPECT_TRUE(launchers::PatchLoopBlock(dir_ / "tempdemo.qwd", dir_ / "qwdloop.bin"));
    EXPECT_EQ(read_file(dir_.path() / "tempdemo.qwd"),
              quakeworld_final_frame().substr(0, 5) + "XY" + std::string(30, ' '));
}

struct EndCase {
    const char* name;
    std::string demo;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one LoopBlock already has.
class OtherEnds : public LoopBlock, public ::testing::WithParamInterface<EndCase> {};

// Only the standard final frame is replaced: written over anything else, the block's length field
// would land on bytes that are not one and the demo could no longer be played.
TEST_P(OtherEnds, AreLeftAsTheyAre) {
    write_file(dir_.path() / "tempdemo.qwd", GetParam().demo);
    EXPECT_FALSE(launchers::PatchLoopBlock(dir_ / "tempdemo.qwd", dir_ / "qwdloop.bin"));
    EXPECT_EQ(read_file(dir_.path() / "tempdemo.qwd"), GetParam().demo);
}

// Works on its own copy, so the caller's frame stays whole. The position must lie inside the text,
// since operator[] does not check it.
std::string with_byte(std::string text, std::size_t at, char byte) {
    text[at] = byte;
    return text;
}

// The with_byte cases each spoil one byte of an otherwise standard frame: 4 is the type, 5 the
// start of the length, 9 the start of the packet, 20 lies in the text and 23 is the closing zero.
// CutShort is 120 bytes long, more than a frame, so the size alone cannot settle the matter.
INSTANTIATE_TEST_SUITE_P(
    LoopBlock, OtherEnds,
    ::testing::Values(
        EndCase{"Empty", ""},
        EndCase{"ShorterThanAFrame", quakeworld_final_frame().substr(1)},
        EndCase{"CutShort", std::string(100, 'x') + quakeworld_final_frame().substr(0, 20)},
        EndCase{"OtherMessage", std::string(100, 'x')},
        EndCase{"CommandFrame", with_byte(quakeworld_final_frame(), 4, 0)},
        EndCase{"OtherLength", with_byte(quakeworld_final_frame(), 5, 16)},
        EndCase{"SequencedPacket", with_byte(quakeworld_final_frame(), 9, 0)},
        EndCase{"OtherText", with_byte(quakeworld_final_frame(), 20, 'X')},
        EndCase{"NoZeroByte", with_byte(quakeworld_final_frame(), 23, 'x')},
        EndCase{"TrailingByte", quakeworld_final_frame() + "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// These 40 bytes do not end in a standard frame, which with a block file present would just give
// false. The missing block file must be reported all the same, and the demo must be untouched when
// the exception leaves.
TEST_F(LoopBlock, MissingBlockFileIsAFailure) {
    write_file(dir_.path() / "tempdemo.qwd", std::string(40, 'd'));
    EXPECT_THROW(launchers::PatchLoopBlock(dir_ / "tempdemo.qwd", dir_ / "missing.bin"),
                 platform::Failure);
    EXPECT_EQ(read_file(dir_.path() / "tempdemo.qwd"), std::string(40, 'd'));
}

// A multi-view demo's standard final frame gives way to one that stuffs "quit" before the same
// disconnect; every other end stays as it is.
struct MultiviewEndCase {
    const char* name;
    std::string demo;
    bool patched;
};

void PrintTo(const MultiviewEndCase& c, std::ostream* out) { *out << c.name; }

class MultiviewEnds : public ::testing::TestWithParam<MultiviewEndCase> {};

TEST_P(MultiviewEnds, OnlyTheStandardFinalFrameQuits) {
    TempDir dir;
    const MultiviewEndCase& c = GetParam();
    write_file(dir.path() / "tempdemo.mvd", c.demo);
    EXPECT_EQ(launchers::PatchMultiviewEnd(dir / "tempdemo.mvd"), c.patched);
    const std::string after = read_file(dir.path() / "tempdemo.mvd");
    // Returning here also keeps the subtraction below from wrapping around for the empty and short
    // demos, which have fewer than 16 bytes or hardly more.
    if (!c.patched) {
        EXPECT_EQ(after, c.demo);
        return;
    }
    // The frames before and the final frame's time stay.
    const std::size_t kept = c.demo.size() - 16;
    EXPECT_EQ(after.substr(0, kept), c.demo.substr(0, kept));
    // The whole rest is compared, which checks the length of the new end as well as its bytes.
    EXPECT_EQ(after.substr(kept), multiview_quitting_end());
}

// OnlyTheFinalFrame shows that nothing has to come before the frame. Positions 1, 2 and 10 spoil
// the type, the length and the text one at a time, and TrailingByte moves an intact frame away
// from the end of the file.
INSTANTIATE_TEST_SUITE_P(
    MultiviewDemo, MultiviewEnds,
    ::testing::Values(
        MultiviewEndCase{"StandardEnd", std::string(100, 'm') + multiview_final_frame(), true},
        MultiviewEndCase{"OnlyTheFinalFrame", multiview_final_frame(), true},
        MultiviewEndCase{"Empty", "", false},
        MultiviewEndCase{"ShorterThanAFrame", multiview_final_frame().substr(2), false},
        MultiviewEndCase{"CutShort", std::string(100, 'm') + multiview_final_frame().substr(0, 12),
                         false},
        MultiviewEndCase{"ToOnePlayer", with_byte(multiview_final_frame(), 1, '\x0c'), false},
        MultiviewEndCase{"OtherLength", with_byte(multiview_final_frame(), 2, '\x0c'), false},
        MultiviewEndCase{"OtherText", with_byte(multiview_final_frame(), 10, 'X'), false},
        MultiviewEndCase{"TrailingByte", multiview_final_frame() + "x", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
