// The list's cache and its watched demos as files: what is written is read back whole, and a file
// damaged in any way is taken as empty (so that the list is read afresh), never half-trusted.
#include <gtest/gtest.h>

#include <string>

#include "library/list_files.h"

namespace {

using library::LibraryDemo;
using library::LibraryFile;

// Values chosen to strain the text form: a tab, a backslash and a line break inside fields that
// tabs and line ends delimit, a time before 1970 (-5), a size past 32 bits (5'000'000'000), a demo
// with only its first summary field set, and a file with no demos.
std::vector<LibraryFile> some_files() {
    return {
        {"/demos/a\tb\\c.dem", 1234, 1700000000, {{-1, "a\tb\\c.dem", {"Quake", "e1m1 (the Slipgate Complex)", "Ranger", "1:05", 65.505, "Ranger"}, 1234}}},
        {"/demos/pack.zip", 99, -5,
         {{0, "one\n.dem", {"QuakeWorld", "dm3", "Wizard and Ranger", "19:59", 1199}, 5'000'000'000},
          {1, "two.dm2", {"cannot be read: the archive is damaged"}}}},
        {"/demos/empty.zip", 22, 1, {}},
    };
}

TEST(Cache, WhatIsWrittenIsReadBack) {
    const std::vector<LibraryFile> files = some_files();
    const std::vector<LibraryFile> read = library::ParseCache(library::CacheText(files));
    // Stops the test here on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(read.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(read[i].path, files[i].path);
        EXPECT_EQ(read[i].size, files[i].size);
        EXPECT_EQ(read[i].modified_seconds, files[i].modified_seconds);
        ASSERT_EQ(read[i].demos.size(), files[i].demos.size());
        for (std::size_t d = 0; d < files[i].demos.size(); ++d) {
            const LibraryDemo &x = read[i].demos[d], &y = files[i].demos[d];
            EXPECT_EQ(x.member, y.member);
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.summary.game, y.summary.game);
            EXPECT_EQ(x.summary.map, y.summary.map);
            EXPECT_EQ(x.summary.players, y.summary.players);
            EXPECT_EQ(x.summary.length, y.summary.length);
            // Passes only within a few units in the last place, so 65.505 must be written with
            // enough digits to come back.
            EXPECT_DOUBLE_EQ(x.summary.seconds, y.summary.seconds);
            EXPECT_EQ(x.size, y.size);
            EXPECT_EQ(x.summary.pov, y.summary.pov);
        }
    }
}

struct Damage {
    const char* name;
    std::string text;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Damage;
// failures then show the case's name instead of raw bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class DamagedCache : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedCache, IsTakenAsEmpty) { EXPECT_TRUE(library::ParseCache(GetParam().text).empty()); }

const std::string kHeader = "reelrun demo list 3\n";
// The fields are the size, the time and the path, parted by tabs.
const std::string kFile = "F\t10\t20\t/d/a.dem\n";
// Carries the number of F records before it, here one.
const std::string kEnd = "E\t1\n";

// Each text breaks one rule and keeps the rest: the blank line sits between two files and the end
// says 2, so the count cannot be what rejects it.
INSTANTIATE_TEST_SUITE_P(
    Cache, DamagedCache,
    ::testing::Values(
        Damage{"empty", ""}, Damage{"an_older_form", "reelrun demo list 2\n" + kFile + "E\t1\n"},
        Damage{"a_demo_before_any_file", kHeader + "D\t-1\t0\t7\ta\tQuake\t\t\t\t\n" + "E\t0\n"},
        Damage{"an_unknown_record", kHeader + kFile + "X\t1\n" + kEnd},
        Damage{"a_blank_line", kHeader + kFile + "\n" + kFile + "E\t2\n"},
        Damage{"without_its_end", kHeader + kFile},
        Damage{"a_count_that_differs", kHeader + kFile + "E\t2\n"},
        Damage{"lines_after_its_end", kHeader + kFile + kEnd + kFile}));

// A damaged record costs its own file only: the next one is kept, and the count still holds.
class DamagedRecord : public ::testing::TestWithParam<Damage> {};

// The end says 2 although one file comes back: the count covers the F records in the text, dropped
// ones included.
TEST_P(DamagedRecord, CostsItsFileOnly) {
    const std::string next = "F\t11\t21\t/d/b.dem\nD\t-1\t0\t11\tb.dem\tQuake\te1m1\tRanger\t0:01\tRanger\n";
    const std::vector<LibraryFile> read =
        library::ParseCache(kHeader + GetParam().text + next + "E\t2\n");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].path, "/d/b.dem");
    ASSERT_EQ(read[0].demos.size(), 1u);
    EXPECT_EQ(read[0].demos[0].summary.players, "Ranger");
}

// A whole D record has nine fields after its letter, so the missing and surplus cases have eight
// and ten. Member -1 is valid, which makes -2 the first value below the range. In the cut-short
// escape a tab follows the backslash, ending the field before the escape is complete. The 5000
// bytes must stay above library::kMaxFieldBytes, or that record would be a valid one.
INSTANTIATE_TEST_SUITE_P(
    Cache, DamagedRecord,
    ::testing::Values(
        Damage{"a_size_that_is_no_number", "F\tten\t20\t/d/a.dem\n"},
        Damage{"a_size_too_large", "F\t99999999999999999999999\t20\t/d/a.dem\n"},
        Damage{"no_path", "F\t10\t20\t\n"},
        Damage{"a_field_missing", kFile + "D\t-1\t0\t7\ta\tQuake\t\t\t\n"},
        Damage{"a_field_too_many", kFile + "D\t-1\t0\t7\ta\tQuake\t\t\t\t\t\n"},
        Damage{"a_demo_size_that_is_no_number", kFile + "D\t-1\t0\tseven\ta\tQuake\t\t\t\t\n"},
        Damage{"a_member_below_none", kFile + "D\t-2\t0\t7\ta\tQuake\t\t\t\t\n"},
        Damage{"an_unknown_escape", kFile + "D\t-1\t0\t7\ta\\x\tQuake\t\t\t\t\n"},
        Damage{"an_escape_cut_short", kFile + "D\t-1\t0\t7\ta\\\tQuake\t\t\t\t\n"},
        Damage{"a_field_too_long", kFile + "D\t-1\t0\t7\t" + std::string(5000, 'a') + "\tQuake\t\t\t\t\n"}));

// A field longer than the reader takes leaves its file out of what is written, never the others.
TEST(Cache, TheWriterKeepsToTheReadersBounds) {
    std::vector<LibraryFile> files = some_files();
    // One byte over the bound in one demo drops the whole pack.zip, its other demo too, so
    // files[2] comes back at index 1. The written end must count just the two files kept, or the
    // reader would return nothing.
    files[1].demos[0].summary.map = std::string(library::kMaxFieldBytes + 1, 'm');
    const std::vector<LibraryFile> read = library::ParseCache(library::CacheText(files));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, files[0].path);
    EXPECT_EQ(read[1].path, files[2].path);
}

// The counterpart to DamagedCache: the same header, file and end are accepted when undamaged. Were
// kHeader out of step with the reader, those cases would still pass, and this one would fail.
TEST(Cache, OneFileWithItsEndIsWhole) {
    EXPECT_EQ(library::ParseCache(kHeader + kFile + kEnd).size(), 1u);
}

TEST(Watched, KeysAreReadBackAndDamageGivesNone) {
    const std::set<std::string> keys{library::WatchedKey("/d/a\tb.dem", -1, 10, 20),
                                     library::WatchedKey("/d/pack.zip", 3, 99, -1)};
    EXPECT_EQ(library::ParseWatched(library::WatchedText(keys)), keys);
    // A key is a path and three numbers; here the last number is absent, and in the next text the
    // first is a word.
    EXPECT_TRUE(library::ParseWatched("reelrun watched demos 1\n/d/a.dem\t-1\t10\n").empty());
    EXPECT_TRUE(library::ParseWatched("reelrun watched demos 1\n/d/a.dem\tone\t10\t20\n").empty());
    EXPECT_TRUE(library::ParseWatched("something else\n").empty());
}

}  // namespace
