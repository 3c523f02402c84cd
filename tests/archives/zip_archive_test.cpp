// Zip archives as archivers write them: the directory, each member read back byte for byte, and
// what is refused with a clear description.
#include "archives/zip_archive.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/damaged_demo.h"
#include "demo_sources.h"
#include "demos/demo_reader.h"
#include "gzip.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using namespace testing_support;

std::string demo_bytes(std::size_t size, char seed) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(seed + i * 7 % 31);
    return bytes;
}

std::string read_all(demos::DemoReader& reader) {
    std::string out;
    char buffer[777];  // smaller than the reader's blocks, and not a power of two
    for (std::size_t got; (got = reader.read(buffer, sizeof buffer)) > 0;) out.append(buffer, got);
    return out;
}

struct ArchiveCase {
    const char* name;
    std::vector<ZipEntry> entries;
    std::string comment = "";
};

void PrintTo(const ArchiveCase& c, std::ostream* out) { *out << c.name; }

class ZipArchives : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ZipArchives, EveryMemberReadsBackAsPacked) {
    TempDir dir;
    const fs::path path = dir.path() / "pack.zip";
    write_file(path, zip(GetParam().entries, GetParam().comment));
    const auto members = archives::ReadZipDirectory(platform::File::open_read(path.string()));
    ASSERT_EQ(members.size(), GetParam().entries.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipEntry& entry = GetParam().entries[i];
        EXPECT_EQ(members[i].name, entry.name);
        EXPECT_EQ(members[i].size, entry.bytes.size());
        demos::DemoReader reader(
            demos::DemoSource(std::make_shared<const archives::Archive>(path.string()),
                              archives::ArchiveDemo{entry.name, i, std::nullopt}));
        const std::string expected = entry.name.ends_with(".gz") ? "the demo inside" : entry.bytes;
        EXPECT_EQ(read_all(reader), expected) << entry.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ZipArchives,
    ::testing::Values(
        ArchiveCase{"Stored", {{"match.dem", demo_bytes(5000, 'a'), false}}},
        ArchiveCase{"Deflated", {{"match.dem", demo_bytes(300000, 'b')}}},
        ArchiveCase{"DataDescriptor", {{"run.qwd", demo_bytes(70000, 'c'), true, true}}},
        ArchiveCase{"StoredWithDescriptor", {{"run.qwd", demo_bytes(700, 'c'), false, true}}},
        ArchiveCase{"Zip64", {{"big.mvd", demo_bytes(40000, 'd'), true, false, true}}},
        ArchiveCase{"Zip64WithDescriptor", {{"big.mvd", demo_bytes(40000, 'd'), true, true, true}}},
        ArchiveCase{"SeveralWithAText",
                    {{"readme.txt", "gg"},
                     {"a/one.dem", demo_bytes(999, 'e')},
                     {"b/two.dm2", demo_bytes(12345, 'f'), false}}},
        ArchiveCase{"EmptyMember", {{"empty.dem", ""}}},
        ArchiveCase{"CompressedDemoInside", {{"m.dem.gz", gzip("the demo inside"), false}}},
        ArchiveCase{
            "CommentAfterTheDirectory", {{"x.dem", "xyz"}}, "uploaded by Ranger PK\x03\x04"},
        ArchiveCase{"Unicode", {{"Арена.dem", demo_bytes(99, 'g')}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A member that ends in a long run of equal bytes: its last input bytes inflate to more than any
// buffer holds, and the rest comes out after the input has all been read.
TEST(ZipArchives, AMemberEndingInALongRunReadsWholeInAnyPieces) {
    TempDir dir;
    const fs::path path = dir.path() / "pack.zip";
    const std::string member = demo_bytes(100, 'z') + std::string(16 << 20, '\0');
    // Level 6, as archivers use by default; the end falls inside the last match for each size.
    ZipEntry entry{"zeros.dem", member};
    entry.level = 6;
    write_file(path, zip({entry}));
    for (std::size_t piece : {777u, 4096u, 65536u}) {
        demos::DemoReader reader(ArchiveDemoNamed(path.string(), "zeros.dem"));
        std::string bytes, buffer(piece, '\0');
        for (std::size_t got; (got = reader.read(buffer.data(), piece)) > 0;)
            bytes.append(buffer, 0, got);
        EXPECT_EQ(bytes.size(), member.size()) << piece;
        EXPECT_EQ(bytes, member) << piece;
    }
}

// A member read at an earlier offset than the last read goes on from the nearest place kept
// while it was read before (a DZip archive in a zip: its directory at its end, then each demo),
// not from its start, and reads the same bytes, its checksum checked at the end.
struct CheckpointCase {
    const char* name;
    int places_left;             // the archive's budget of kept places
    std::uint64_t starts_at;     // where a read at 5.5 MiB then starts to inflate
};

void PrintTo(const CheckpointCase& c, std::ostream* out) { *out << c.name; }

class MemberCheckpoints : public ::testing::TestWithParam<CheckpointCase> {};

TEST_P(MemberCheckpoints, AnEarlierOffsetGoesOnFromTheNearestPlaceKept) {
    // Runs that repeat at varying distances, so that matches reach back across the places kept.
    std::string member;
    std::uint32_t state = 12345;
    while (member.size() < (6u << 20)) {
        state = state * 1103515245 + 12345;
        const std::size_t back = (state >> 8) % 30000, length = 3 + (state >> 20) % 60;
        if (member.size() > back + length && (state & 1))
            member += member.substr(member.size() - back - 1, length);
        else
            member += static_cast<char>('a' + (state >> 16) % 26);
    }
    TempDir dir;
    const fs::path path = dir.path() / "pack.zip";
    ZipEntry entry{"run.dz", member};
    entry.level = 6;
    write_file(path, zip({entry}));
    const platform::File file = platform::File::open_read(path.string());
    const archives::ZipMember stored = archives::ReadZipDirectory(file).at(0);
    std::atomic<int> places_left = GetParam().places_left;
    archives::MemberCheckpoints checkpoints(stored.size, places_left);
    auto read = [](archives::ZipMemberBytes& bytes, std::uint64_t offset, std::size_t size) {
        std::string out(size, '\0');
        out.resize(bytes.read_at(offset, out.data(), size));
        return out;
    };

    archives::ZipMemberBytes first(file, stored, &checkpoints);
    EXPECT_EQ(read(first, member.size() - 1000, 1000), member.substr(member.size() - 1000));
    EXPECT_EQ(first.inflated(), member.size());

    archives::ZipMemberBytes second(file, stored, &checkpoints);
    const std::uint64_t offset = (11u << 20) / 2;
    EXPECT_EQ(read(second, offset, 4096), member.substr(offset, 4096));
    EXPECT_EQ(second.inflated(), offset - GetParam().starts_at + 4096);
    // Backwards, then on to the end: the same bytes, and the checksum taken on from the place
    // kept matches (it is checked at the end).
    EXPECT_EQ(read(second, 10, 4096), member.substr(10, 4096));
    std::string rest;
    for (std::string piece; !(piece = read(second, 10 + 4096 + rest.size(), 65536)).empty();)
        rest += piece;
    EXPECT_EQ(rest, member.substr(10 + 4096));

}

INSTANTIATE_TEST_SUITE_P(
    Budgets, MemberCheckpoints,
    ::testing::Values(CheckpointCase{"EveryMebibyteKept", 256, 5u << 20},
                      CheckpointCase{"TwoPlacesLeft", 2, 2u << 20},
                      CheckpointCase{"NoneLeft", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What cannot be read is a DamagedDemo that says why, before a byte of the member is given out.
struct RefusedCase {
    const char* name;
    std::string archive;
    std::string expected;  // a part of the description
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

std::string cut(std::string bytes, std::size_t keep) { return bytes.substr(0, keep); }

std::string flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

const std::string kDemo = demo_bytes(4000, 'h');
const std::string kDeflated = zip({{"m.dem", kDemo}});
const std::string kStored = zip({{"m.dem", kDemo, false}});

class RefusedArchives : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArchives, SayWhatIsWrong) {
    TempDir dir;
    const fs::path path = dir.path() / "pack.zip";
    write_file(path, GetParam().archive);
    try {
        demos::DemoReader reader(ArchiveDemoNamed(path.string(), "m.dem"));
        read_all(reader);
        FAIL() << "read without complaint";
    } catch (const core::DamagedDemo& damage) {
        EXPECT_NE(std::string(damage.what()).find(GetParam().expected), std::string::npos)
            << damage.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedArchives,
    ::testing::Values(
        RefusedCase{"Encrypted", zip({{"m.dem", kDemo, false, false, false, 1}}), "is encrypted"},
        RefusedCase{"OtherMethod", zip({{"m.dem", kDemo, false, false, false, 0, 12}}),
                    "a method Reelrun does not know (12)"},
        RefusedCase{"CutShort", cut(kDeflated, kDeflated.size() / 2), "cut short"},
        RefusedCase{"NotAnArchive", std::string(200, 'x'), "not a zip archive"},
        RefusedCase{"DamagedData", flipped(kDeflated, 40), "damaged"},
        RefusedCase{"WrongChecksum", flipped(kStored, 100), "checksum does not match"}),
    [](const auto& info) { return std::string(info.param.name); });

// A demo is known by its place in the directory: a place the archive has not got is refused.
TEST(RefusedArchives, ADemoPastTheDirectory) {
    TempDir dir;
    const fs::path path = dir.path() / "pack.zip";
    write_file(path, zip({{"other.dem", kDemo}}));
    const archives::Archive archive(path.string());
    try {
        archive.open(archives::ArchiveDemo{"m.dem", 1, std::nullopt});
        FAIL() << "opened without complaint";
    } catch (const core::DamagedDemo& damage) {
        EXPECT_NE(std::string(damage.what()).find("no longer holds m.dem"), std::string::npos);
    }
}

// Members whose data lie on top of each other (a few kilobytes can declare thousands of members
// of 256 MB each, all pointing at one), or past the directory, make the archive damaged before
// anything is inflated.
std::string with_member_offset(std::string archive, int nth, std::uint32_t offset) {
    std::size_t at = 0;
    for (int n = 0; n <= nth; ++n) at = archive.find("PK\x01\x02", n == 0 ? 0 : at + 4);
    for (int i = 0; i < 4; ++i) archive[at + 42 + i] = static_cast<char>(offset >> (8 * i) & 0xff);
    return archive;
}

TEST(RefusedArchives, MembersThatOverlapOrLieOutside) {
    const std::string two = zip({{"a.dem", kDemo, false}, {"b.dem", kDemo, false}});
    const std::pair<std::string, const char*> cases[] = {
        {with_member_offset(two, 1, 0), "the archive's directory is damaged: its members overlap"},
        {with_member_offset(two, 1, 100),
         "the archive's directory is damaged: its members overlap"},
        {with_member_offset(two, 0, static_cast<std::uint32_t>(two.size() - 40)),
         "the archive's directory is damaged: a member lies outside the archive"},
    };
    for (const auto& [archive, says] : cases) {
        TempDir dir;
        write_file(dir.path() / "pack.zip", archive);
        try {
            archives::Archive{dir / "pack.zip"};
            ADD_FAILURE() << "read without complaint: " << says;
        } catch (const core::DamagedDemo& damage) {
            EXPECT_STREQ(damage.what(), says);
        }
    }
}

// A zip64 end record whose directory offset and size add up past 2^64: damaged, said as such,
// before anything the size names is allocated.
TEST(RefusedArchives, Zip64SizesThatOverflow) {
    std::string archive;
    put(archive, 0x06064b50, 4);  // the zip64 end record, at 0
    put(archive, 44, 8);
    put(archive, 45, 2 + 2);
    put(archive, 0, 4 + 4);
    put(archive, 1, 8);  // entries on this disk
    put(archive, 1, 8);  // entries
    put(archive, 0xfffffffffffffff0u, 8);  // the directory's size
    put(archive, 0x20, 8);                 // and offset: together 0x10 past 2^64
    put(archive, 0x07064b50, 4);           // the locator
    put(archive, 0, 4);
    put(archive, 0, 8);
    put(archive, 1, 4);
    put(archive, 0x06054b50, 4);  // the end record
    put(archive, 0, 2 + 2);
    put(archive, 0xffff, 2 + 2);
    put(archive, 0xffffffff, 4 + 4);
    put(archive, 0, 2);
    TempDir dir;
    write_file(dir.path() / "pack.zip", archive);
    try {
        archives::Archive{dir / "pack.zip"};
        FAIL() << "read without complaint";
    } catch (const core::DamagedDemo& damage) {
        EXPECT_STREQ(damage.what(), "the archive's directory is damaged");
    }
}

// Members beyond 4 GB: the end of a 5 GB archive, its first 5 GB a hole in a sparse file.
TEST(ZipArchives, AMemberBeyondFourGigabytesReads) {
    TempDir dir;
    const std::string path = dir / "big.zip";
    constexpr std::uint64_t kStart = 5ull << 30;
    const std::string demo = demo_bytes(3000, 'q');
    ZipEntry entry{"far/away.dem", demo};
    entry.zip64 = true;
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kStart));
        const std::string bytes = zip({entry}, "", kStart);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const auto archive = std::make_shared<const archives::Archive>(path);
    ASSERT_EQ(archive->demos().size(), 1u);
    demos::DemoReader reader(demos::DemoSource(archive, archive->demos()[0]));
    EXPECT_EQ(read_all(reader), demo);
}

TEST(MemberNames, ThoseThatLeadOutOfTheirFolderAreUnsafe) {
    for (const char* name : {"../x.dem", "a/../../x.dem", "/x.dem", "\\x.dem", "C:x.dem",
                             "c:\\x.dem", "a\\..\\x.dem", ".."})
        EXPECT_TRUE(archives::IsUnsafeMemberName(name)) << name;
    for (const char* name : {"x.dem", "a/b/x.dem", "..x.dem", "a/..b/x.dem", "x..dem"})
        EXPECT_FALSE(archives::IsUnsafeMemberName(name)) << name;
}

}  // namespace
