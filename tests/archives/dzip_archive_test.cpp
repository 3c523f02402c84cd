// DZip archives made by DZip itself (tests/fixtures/dzip, see its README) from the demos the
// engine tests play: each demo comes back byte for byte, and damage of any kind is caught.
#include "archives/dzip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "archives/archive.h"
#include "core/damaged_demo.h"
#include "demo_sources.h"
#include "demos/demo_details.h"
#include "demos/demo_reader.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using namespace testing_support;

const std::string kFixtures = DZIP_FIXTURES_DIR;

std::string engine_demo(const std::string& name) {
    return read_file(std::string(ENGINE_DATA_DIR) + "/" + name);
}

// Each call opens the archive anew, so damage can surface while the directory is read as well as
// while the member is unpacked; DamagedArchives counts on seeing both through this one call. The
// loop ends when a read returns 0.
std::string read_all(const std::string& path, const std::string& member) {
    demos::DemoReader reader(ArchiveDemoNamed(path, member));
    std::string bytes;
    char buffer[1000];  // smaller than a frame now and then, to read across pieces
    while (const std::size_t got = reader.read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
}

struct PackedDemo {
    const char* name;
    const char* archive;
    const char* member;
    const char* original;  // as make_game_data.py writes it
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failing
// case would be shown as the raw bytes of the struct, mostly pointers.
void PrintTo(const PackedDemo& c, std::ostream* out) { *out << c.name; }

class PackedDemos : public ::testing::TestWithParam<PackedDemo> {};

TEST_P(PackedDemos, ComeBackByteForByte) {
    const std::string demo = read_all(kFixtures + "/" + GetParam().archive, GetParam().member);
    EXPECT_EQ(demo, engine_demo(GetParam().original));
}

// A DZip archive inside a zip is listed as if it were a folder: the zip member's name, a slash,
// then the demo's name, such as runs/e1m1-run.dz/e1m1.dem. The same string must then open the
// demo.
TEST_P(PackedDemos, ComeBackByteForByteFromADzipArchiveInAZip) {
    TempDir dir;
    write_file(dir.path() / "pack.zip", zip({{"readme.txt", "gg"},
                                             {std::string("runs/") + GetParam().archive,
                                              read_file(kFixtures + "/" + GetParam().archive)}}));
    const std::string nested = std::string("runs/") + GetParam().archive + "/" + GetParam().member;
    const std::vector<std::string> listed = DemoNamesIn((dir.path() / "pack.zip").string());
    // A search instead of a comparison of the whole list, since coop-run.dz and busy-levels.dz
    // hold more demos than the one this case asks for.
    EXPECT_NE(std::find(listed.begin(), listed.end(), nested), listed.end());
    EXPECT_EQ(read_all((dir.path() / "pack.zip").string(), nested),
              engine_demo(GetParam().original));
}

// Two archives appear twice with different members, so a reader that gave out the first file
// whatever was asked for would fail. The names become part of gtest's test names, so they must be
// unique and hold just letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PackedDemos,
    ::testing::Values(
        PackedDemo{"QuakeDemo", "e1m1-run.dz", "e1m1.dem", "quake-recording.dem"},
        PackedDemo{"CoopFirstView", "coop-run.dz", "e1m1_p1.dem", "quake-recording.dem"},
        PackedDemo{"CoopSecondView", "coop-run.dz", "e1m1_p2.dem", "quake.dem"},
        PackedDemo{"BusyLevel", "busy-levels.dz", "action.dem", "quake-action.dem"},
        PackedDemo{"BusyLevelFitzQuake", "busy-levels.dz", "fitz.dem", "quake-fitz.dem"},
        PackedDemo{"QuakeWorldDemo", "quakeworld-match.dz", "match.qwd",
                   "quakeworld-recording.qwd"},
        PackedDemo{"Quake2Demo", "quake2-run.dz", "base1.dm2", "quake2-recording.dm2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DzipListing, OffersTheDemosInTheArchivesOrderAndNotTheText) {
    const std::string coop = kFixtures + "/coop-run.dz";
    EXPECT_EQ(DemoNamesIn(coop), (std::vector<std::string>{"e1m1_p1.dem", "e1m1_p2.dem"}));
    const platform::File file = platform::File::open_read(coop);
    archives::FileBytes bytes(file);
    // The directory itself still has the readme that DemoNamesIn left out: the choice of what is a
    // demo is made above this function.
    const std::vector<archives::DzipEntry> entries = archives::ReadDzipDirectory(bytes);
    std::vector<std::string> names;
    for (const archives::DzipEntry& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"e1m1_p1.dem", "e1m1_p2.dem", "readme.txt"}));
    // DZip stored the text as it was (packing made it larger): read as such.
    archives::DzipMemberReader text(bytes, entries[2]);
    char buffer[100];
    // The text is 23 bytes and the buffer takes 100, so a single read has to hand over all of it;
    // a reader that stopped early would fail here.
    EXPECT_EQ(std::string(buffer, text.read(buffer, sizeof buffer)), "Co-op run, two views.\r\n");
}

TEST(DzipListing, DetailsAreReadFromAPackedDemo) {
    const demos::DemoDetails details =
        demos::ReadDemoDetails(ArchiveDemoNamed(kFixtures + "/coop-run.dz", "e1m1_p1.dem"), "Q1");
    EXPECT_EQ(details.map, "e1m1");
    EXPECT_EQ(details.players, std::vector<std::string>{"Ranger"});
    // The expected time is given to a tenth of a second, so half a tenth either way passes, with a
    // little slack for floating point: 2.849 to 2.951.
    EXPECT_NEAR(details.seconds, 2.9, 0.051);
}

// The archive's fields, where DZip 3.2 puts them.
constexpr std::size_t kDirectoryOffsetField = 4, kEntryChecksum = 16, kEntryPackedFormSize = 28;
// The fixed part of a directory entry. The file's name starts right after it, which is where the
// DzipNames tests write theirs.
constexpr std::size_t kEntrySize = 32;

// Reads four bytes, lowest first, by starting from the highest: 78 56 34 12 gives 0x12345678. The
// cast to unsigned char matters, because a byte of 0x80 or more in a signed char would widen to a
// negative number and overwrite the higher bits. The caller must keep at + 4 within the string.
std::uint32_t field(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The inverse of field: 0x12345678 is written as 78 56 34 12. It overwrites in place, so nothing
// after the field moves.
void set_field(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// The archive with its first file's packed form changed by `change` and packed again by zlib,
// so that only the demo's own checks can find the change.
std::string with_packed_form_changed(std::string archive, void (*change)(std::string&)) {
    const std::size_t directory = field(archive, kDirectoryOffsetField);
    // The directory's first entry begins with where its data lie, followed by their packed size.
    const std::uint32_t offset = field(archive, directory), packed = field(archive, directory + 4);
    std::string form(field(archive, directory + kEntryPackedFormSize), '\0');
    // zlib reads this as the room in the buffer and writes back the length it produced. The buffer
    // has the full size the directory states, as uncompress needs room for the whole result in one
    // call.
    uLongf form_size = form.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(form.data()), &form_size,
                         reinterpret_cast<const Bytef*>(archive.data() + offset), packed),
              Z_OK);
    // The change may also alter the length, so every size below is taken from form after this
    // call.
    change(form);
    std::string repacked(compressBound(form.size()), '\0');
    uLongf repacked_size = repacked.size();
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(repacked.data()), &repacked_size,
                       reinterpret_cast<const Bytef*>(form.data()), form.size()),
              Z_OK);
    // compressBound is the worst case; without this cut the unused zeros at the end would go into
    // the archive as packed data.
    repacked.resize(repacked_size);
    std::string rebuilt = archive.substr(0, offset) + repacked + archive.substr(offset + packed);
    // The directory lies after the data and moves with their size: at 1000, with 400 packed bytes
    // replaced by 410, it is now at 1010. The first file's own offset stays right, as nothing
    // before it moved. Offsets of further entries are not adjusted, so read just the first file
    // from the result.
    const std::size_t moved_directory = directory - packed + repacked.size();
    set_field(rebuilt, kDirectoryOffsetField, static_cast<std::uint32_t>(moved_directory));
    // The entry has to be addressed from the moved directory. Its checksum is left as it was,
    // which is what lets the change be noticed.
    set_field(rebuilt, moved_directory + 4, static_cast<std::uint32_t>(repacked.size()));
    set_field(rebuilt, moved_directory + kEntryPackedFormSize,
              static_cast<std::uint32_t>(form.size()));
    return rebuilt;
}

// make is a plain function pointer, so the lambdas in the table must not capture anything. It
// takes the archive by value, and each case damages its own copy. says is a part of the expected
// message, not all of it.
struct Damage {
    const char* name;
    std::string (*make)(std::string archive);
    const char* says;
};

void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

class DamagedArchives : public ::testing::TestWithParam<Damage> {};

// The complaint may come on opening or during reading. An exception that is not a DamagedDemo
// passes the handler, and gtest reports it as a failure.
TEST_P(DamagedArchives, AreRefusedWithWhatIsWrong) {
    TempDir dir;
    const std::string path = (dir.path() / "run.dz").string();
    write_file(path, GetParam().make(read_file(kFixtures + "/e1m1-run.dz")));
    try {
        read_all(path, "e1m1.dem");
        FAIL() << "read without a complaint";
    } catch (const core::DamagedDemo& damage) {
        EXPECT_NE(std::string(damage.what()).find(GetParam().says), std::string::npos)
            << damage.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedArchives,
    ::testing::Values(
        Damage{"WrongChecksum",
               [](std::string a) {
                   const std::size_t entry = field(a, kDirectoryOffsetField);
                   // Flipping one bit gives a value that differs from the stored one whatever that
                   // is, while the data stay intact.
                   set_field(a, entry + kEntryChecksum, field(a, entry + kEntryChecksum) ^ 1);
                   return a;
               },
               "checksum does not match"},
        Damage{"DamagedCompressedData",
               [](std::string a) {
                   // XOR with a nonzero value changes each of these 40 bytes, whatever the fixture
                   // holds there.
                   for (std::size_t i = 20; i < 60; ++i) a[i] = static_cast<char>(a[i] ^ 0x55);
                   return a;
               },
               "damaged"},
        Damage{"ChangedPackedForm",  // a name in the first frame: the checksum catches it
               [](std::string a) {
                   return with_packed_form_changed(a, [](std::string& form) { form[40] ^= 0x04; });
               },
               "damaged"},
        Damage{"PackedFormCutShort",  // the last frame's end missing
               [](std::string a) {
                   // The helper writes the shorter length into the directory, so zlib and the
                   // directory agree and the missing bytes show when the frames are read.
                   return with_packed_form_changed(
                       a, [](std::string& form) { form.resize(form.size() - 3); });
               },
               "damaged"},
        Damage{"CutShort", [](std::string a) { return a.substr(0, 200); }, "archive"},
        Damage{"NotADzipArchive", [](std::string) { return std::string("PK\3\4 not this one"); },
               "not a DZip archive"},
        Damage{"MadeByDzip1",
               [](std::string a) {
                   // The third byte is the version of DZip that made the archive, as the message
                   // expected for 4 below shows.
                   a[2] = 1;
                   return a;
               },
               "DZip 1"},
        Damage{"MadeByANewerDzip",
               [](std::string a) {
                   a[2] = 4;
                   return a;
               },
               "newer DZip (version 4)"},
        Damage{"UnknownPacking",
               [](std::string a) {
                   // The entry's field at 20 says how the file is packed.
                   set_field(a, field(a, kDirectoryOffsetField) + 20, 9);
                   return a;
               },
               "packed in a way Reelrun does not know"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names as DZip wrote them on Windows (the code page, '\\' between folders) or on Linux (UTF-8).
struct NameCase {
    const char* name;
    std::string stored;  // 8 bytes, in place of "e1m1.dem"
    std::string listed;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class DzipNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DzipNames, AreListedInUtf8WithForwardSlashes) {
    TempDir dir;
    std::string archive = read_file(kFixtures + "/e1m1-run.dz");
    // The entry's name length is not rewritten, so the new name must be exactly 8 bytes long too,
    // as each stored name in the table is.
    archive.replace(field(archive, kDirectoryOffsetField) + kEntrySize, 8, GetParam().stored);
    write_file(dir.path() / "run.dz", archive);
    const std::string path = (dir.path() / "run.dz").string();
    EXPECT_EQ(DemoNamesIn(path), std::vector<std::string>{GetParam().listed});
    // The name as listed, not as stored, is the one that opens the demo, and renaming must not
    // affect its bytes.
    EXPECT_EQ(read_all(path, GetParam().listed), engine_demo("quake-recording.dem"));
}

// The first literals are split because a hex escape takes in every hex digit that follows: without
// the split, the 1 of 1m1 would join \xe9. The m after \xa9 is no hex digit, so Utf8 needs no
// split. A lone \xe9 before a 1 is not valid UTF-8, so it is read by the code page and listed as
// the two bytes c3 a9.
INSTANTIATE_TEST_SUITE_P(Names, DzipNames,
                         ::testing::Values(NameCase{"CodePage",
                                                    "\xe9"
                                                    "1m1.dem",
                                                    "\xc3\xa9"
                                                    "1m1.dem"},
                                           NameCase{"Utf8", "\xc3\xa9m1.dem", "\xc3\xa9m1.dem"},
                                           NameCase{"BackslashedFolder", "r\\e1.dem", "r/e1.dem"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal comes from listing alone, before a demo is asked for. The name is again 8 bytes, to
// fit the place of the old one.
TEST(DzipNames, ADemoNamedOutsideItsFolderIsRefused) {
    TempDir dir;
    std::string archive = read_file(kFixtures + "/e1m1-run.dz");
    archive.replace(field(archive, kDirectoryOffsetField) + kEntrySize, 8, "../x.dem");
    write_file(dir.path() / "run.dz", archive);
    EXPECT_THROW(DemoNamesIn((dir.path() / "run.dz").string()), core::DamagedDemo);
}

}  // namespace
