// Plain and gzip-compressed demos read alike, and compressed ones that break off say why.
#include "demos/demo_reader.h"

#include <gtest/gtest.h>

#include "core/damaged_demo.h"
#include "core/demo_names.h"
#include "gzip.h"
#include "test_support.h"

namespace {

using namespace testing_support;

// Checks how a demo's bytes come back through `DemoReader`, plain or gzip-compressed, and how a
// compressed demo is told by its name. The reading tests write a file into a temporary folder and
// fetch it with `read_all`, which also lets a reader's exception through, so the damage tests use
// the same path as the good ones. Payloads come from `demo_bytes`, which gives the same bytes at
// each run; the damage helpers compress such a payload and then spoil one part of it.
struct NameCase {
    const char* path;
    bool compressed;
    // In lower case: the known extension, else the last three characters, so "a.xmvd2" gives "vd2"
    // and "intro.cin.gz" gives ".gz".
    const char* extension;
};

TEST(DemoNames, CompressedDemosAreKnownByTheExtensionBeforeGz) {
    const NameCase cases[] = {
        {"match.mvd.gz", true, "mvd"},
        {"C:\\Demos\\DUEL.QWD.GZ", true, "qwd"},
        {"a.dem.gz", true, "dem"},
        {"a.dm2.Gz", true, "dm2"},
        {"final.mvd2.gz", true, "mvd2"},
        {"FINAL.MVD2", false, "mvd2"},
        {"a.xmvd2", false, "vd2"},
        {"intro.cin.gz", false, ".gz"},
        {"archive.tar.gz", false, ".gz"},
        {"a.dem", false, "dem"},
        {"mydem", false, "dem"},
        {"gz", false, "gz"},
        {".gz", false, ".gz"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(core::IsCompressedDemo(c.path), c.compressed) << c.path;
        EXPECT_EQ(core::DemoExtension(c.path), c.extension) << c.path;
    }
}

// Everything a reader gives, in pieces of `piece` bytes.
std::string read_all(const std::string& path, std::size_t piece) {
    demos::DemoReader reader{demos::DemoSource(path)};
    std::string bytes, buffer(piece, '\0');
    for (;;) {
        // A read may give less than was asked, so only `got` bytes are kept; zero is the end.
        const std::size_t got = reader.read(buffer.data(), buffer.size());
        if (got == 0) return bytes;
        bytes.append(buffer, 0, got);
    }
}

std::string demo_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Keeps six bits of the state, values 0 to 63, so a quarter of each byte is redundant.
        c = static_cast<char>(state >> 24 & 0x3f);  // compressible, not trivially
    }
    return bytes;
}

TEST(DemoReader, GivesTheBytesBeforeCompressionInAnyPieces) {
    TempDir dir;
    const std::string plain = demo_bytes(700 * 1024);  // more than one block of input
    write_file(dir.path() / "a.dem.gz", gzip(plain));
    write_file(dir.path() / "a.dem", plain);
    // 13 does not divide the 716800 bytes and leaves 6 over, 4096 goes in exactly 175 times, and 1
    // << 20 is more than the whole demo.
    for (std::size_t piece : {13u, 4096u, 1u << 20}) {
        EXPECT_EQ(read_all(dir / "a.dem.gz", piece), plain) << piece;
        EXPECT_EQ(read_all(dir / "a.dem", piece), plain) << piece;
    }
}

// gzip joins members, and ignores what follows the last one.
TEST(DemoReader, ReadsEveryMemberAndIgnoresTrailingBytes) {
    TempDir dir;
    write_file(dir.path() / "two.qwd.gz", gzip("first part, ") + gzip("second part"));
    EXPECT_EQ(read_all(dir / "two.qwd.gz", 4096), "first part, second part");
    write_file(dir.path() / "tail.qwd.gz", gzip("the demo") + std::string(300, '\0'));
    EXPECT_EQ(read_all(dir / "tail.qwd.gz", 4096), "the demo");
}

struct DamageCase {
    const char* name;
    std::string bytes;
    const char* says;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedDemos : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDemos, AreReportedWithWhatIsWrong) {
    TempDir dir;
    write_file(dir.path() / "a.mvd.gz", GetParam().bytes);
    try {
        read_all(dir / "a.mvd.gz", 4096);
        FAIL() << "read to the end";
    } catch (const core::DamagedDemo& damage) {
        EXPECT_STREQ(damage.what(), GetParam().says);
        const std::string message = core::DamagedDemoMessage(dir / "a.mvd.gz", damage);
        // Position 0 means the message begins with this sentence; what follows it is left free.
        EXPECT_EQ(message.find("Reelrun cannot read the demo " + (dir / "a.mvd.gz") + ": " +
                               GetParam().says + "."),
                  0u)
            << message;
    }
}

std::string corrupted() {
    std::string bytes = gzip(demo_bytes(5000));
    // XOR with a value other than zero is sure to change the byte, here in the middle of the
    // compressed data, far from header and trailer.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    return bytes;
}

std::string cut_short() {
    const std::string bytes = gzip(demo_bytes(5000));
    // Takes off the 8-byte gzip trailer and the end of the compressed data before it.
    return bytes.substr(0, bytes.size() - 100);
}

std::string wrong_checksum() {
    std::string bytes = gzip(demo_bytes(5000));
    // The trailer is four bytes of CRC and four of length, so the sixth byte from the end is the
    // third of the CRC; the data itself still inflates.
    bytes[bytes.size() - 6] = static_cast<char>(bytes[bytes.size() - 6] ^ 1);  // in the CRC
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDemos,
    ::testing::Values(
        DamageCase{"Empty", "", "the file is empty"},
        DamageCase{"NotGzip", "this is a plain text file, not compressed", "it is not a gzip file"},
        DamageCase{"CutShort", cut_short(), "the file ends before its compressed data does"},
        DamageCase{"Corrupted", corrupted(), "its compressed data is damaged"},
        DamageCase{"WrongChecksum", wrong_checksum(), "its compressed data is damaged"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
