// The run journal: its text, what a reader accepts, and the rules by which a journal left by a run
// that was cut off is put right.
#include <gtest/gtest.h>

#include <sstream>

#include "launchers/run_journal.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using launchers::JournalEntry;
using namespace testing_support;

// Leaves kind at its default, so these helpers rely on a new JournalEntry being one for a created
// file.
JournalEntry created(std::string path, std::uint64_t size, std::uint64_t checksum) {
    JournalEntry entry;
    entry.path = std::move(path);
    entry.size = size;
    entry.checksum = checksum;
    return entry;
}

// path is the name the file has now, original the name a replay gives back to it.
JournalEntry renamed(std::string path, std::string original) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Renamed;
    entry.path = std::move(path);
    entry.original = std::move(original);
    return entry;
}

// Writes lower-case digits without prefix or padding, as the checksum field of a journal has them:
// 255 becomes "ff".
std::string hex_of(std::uint64_t value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// The paths hold blanks and backslashes, which must come through unchanged between the tabs that
// part the fields. The checksum has its top bit set, so reading it as a signed 64-bit number would
// fail.
TEST(JournalText, ReadsBackWhatWasWritten) {
    JournalEntry copying;
    copying.kind = JournalEntry::Kind::Copying;
    copying.path = "C:\\Games\\Hexen II\\data1\\dem_play.cfg";
    JournalEntry made_folder;
    made_folder.kind = JournalEntry::Kind::MadeFolder;
    made_folder.path = "C:\\Games\\Quake II\\baseq2\\demos";
    const std::vector<JournalEntry> entries{
        created("C:\\Games\\Hexen II\\data1\\tempdemo.dem", 1234, 0xfedcba9876543210ull),
        renamed("C:\\Games\\Hexen II\\data1\\hexen.bak", "C:\\Games\\Hexen II\\data1\\hexen.rc"),
        copying,
        made_folder,
    };
    const std::vector<std::string> folders{"C:\\Games\\Hexen II", "C:\\Games\\Quake II"};
    const std::string text = launchers::FormatJournal(entries, folders);
    auto journal = launchers::ParseJournal(text);
    // Stops here on a refused text, since the lines below dereference the optional; the size check
    // further down guards the indexing in the same way.
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->game_folders, folders);
    const auto& read = journal->entries;
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[3].kind, JournalEntry::Kind::MadeFolder);
    EXPECT_EQ(read[3].path, made_folder.path);
    EXPECT_EQ(read[2].kind, JournalEntry::Kind::Copying);
    EXPECT_EQ(read[2].path, copying.path);
    EXPECT_EQ(read[0].path, entries[0].path);
    EXPECT_EQ(read[0].size, 1234u);
    EXPECT_EQ(read[0].checksum, 0xfedcba9876543210ull);
    EXPECT_EQ(read[1].kind, JournalEntry::Kind::Renamed);
    EXPECT_EQ(read[1].original, entries[1].original);
    // A journal with neither changes nor game folders is still a valid one, unlike an empty text.
    EXPECT_TRUE(launchers::ParseJournal(launchers::FormatJournal({})).has_value());
}

// The game folders whose claims a replay needs: as recorded, or, in a journal of an earlier
// format, the folder above the data folder of each change.
TEST(JournalText, GameFoldersOfEarlierFormatsLieAboveTheDataFolders) {
    const char sep = platform::separator();
    // Joins the parts with the platform's separator, so the same cases run on every system. An
    // empty first part gives a leading separator: "", "games" and "Quake" become /games/Quake
    // where the separator is a slash.
    const auto at = [&](std::initializer_list<const char*> parts) {
        std::string path;
        bool first = true;
        for (const char* part : parts) {
            if (!first) path += sep;
            path += part;
            first = false;
        }
        return path;
    };
    struct Case {
        std::string text;
        std::vector<std::string> folders;
    };
    const std::string quake = at({"", "games", "Quake"}), q2 = at({"", "games", "Quake II"});
    // In format 4 the recorded folder counts, even though the change lies under another game. In
    // the older formats the folder is worked out, and not by a fixed number of levels: it is one
    // level above a file lying directly in it, two above a file in id1 and three above a file in
    // baseq2/demos. Two changes under id1 and ID1 yield one folder, not two. A data folder at the
    // root yields the separator itself, not an empty path.
    const Case cases[] = {
        {"reelrun journal 4\ngame-folder\t" + quake + "\ncopying\t" + at({q2.c_str(), "baseq2", "x"}) +
             "\n",
         {quake}},
        {"reelrun journal 3\ncopying\t" + at({quake.c_str(), "id1", "tempdemo.dem"}) +
             "\ncopying\t" + at({quake.c_str(), "ID1", "pak1.pak"}) + "\n",
         {quake}},
        {"reelrun journal 3\nmade-folder\t" + at({q2.c_str(), "baseq2", "demos"}) + "\ncopying\t" +
             at({q2.c_str(), "baseq2", "demos", "tempdemo.dm2"}) + "\n",
         {q2}},
        {"reelrun journal 2\ncopying\t" + at({"", "id1", "tempdemo.dem"}) + "\n",
         {std::string(1, sep)}},
        {"reelrun journal 2\ncopying\t" + at({quake.c_str(), "tempdemo.dem"}) + "\n", {quake}},
    };
    for (const Case& c : cases) {
        const auto journal = launchers::ParseJournal(c.text);
        // The text is printed on failure because the cases have no names.
        ASSERT_TRUE(journal.has_value()) << c.text;
        EXPECT_EQ(launchers::GameFoldersOf(*journal), c.folders) << c.text;
    }
}

// The fingerprint is the same however the bytes arrive, and any changed byte changes it.
TEST(Fingerprint, DependsOnEveryByteAndNotOnThePieces) {
    std::string bytes(1000, '\0');
    // Multiplying by 7, an odd number, runs through all 256 byte values before it repeats, so
    // neighbouring bytes differ and a swap of them would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    for (auto kind : {launchers::ChecksumKind::Lanes, launchers::ChecksumKind::ByteWise}) {
        launchers::FingerprintBuilder whole(kind);
        whole.add(bytes.data(), bytes.size());
        const launchers::Fingerprint expected = whole.result();
        EXPECT_EQ(expected.size, bytes.size());
        // 31, 32 and 33 put the joints just before, on and just after multiples of 32, 1 feeds
        // single bytes, and 999 leaves one last byte for a piece of its own.
        for (std::size_t piece : {1u, 5u, 31u, 32u, 33u, 999u}) {
            launchers::FingerprintBuilder pieces(kind);
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                pieces.add(bytes.data() + at, std::min(piece, bytes.size() - at));
            EXPECT_EQ(pieces.result(), expected) << piece;
        }
        // 1000 is 31 times 32 plus 8, so 990 lies in the last full group of 32 and 999 in the 8
        // bytes left over; both ends of the first group and the start of the second are tried too.
        for (std::size_t at : {0u, 7u, 31u, 32u, 990u, 999u}) {
            std::string changed = bytes;
            // Flips a single bit, the smallest change there is; the size stays the same, so the
            // checksum alone has to tell the two apart.
            changed[at] = static_cast<char>(changed[at] ^ 1);
            launchers::FingerprintBuilder other(kind);
            other.add(changed.data(), changed.size());
            EXPECT_NE(other.result().checksum, expected.checksum) << at;
        }
    }
    // The byte-wise kind is 64-bit FNV-1a, as the first journals hold it.
    launchers::FingerprintBuilder fnv(launchers::ChecksumKind::ByteWise);
    fnv.add("a", 1);
    // The start value 0xcbf29ce484222325 xor 0x61 ends in 2344, and multiplying by 0x100000001b3
    // modulo 2^64 gives this number. A fixed value is needed: a changed algorithm could still
    // agree with itself in the loops above, yet would no longer match journals already on disk.
    EXPECT_EQ(fnv.result().checksum, 0xaf63dc4c8601ec8cull);
}

struct TextCase {
    const char* name;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class NotAJournal : public ::testing::TestWithParam<TextCase> {};

// One bad line makes the whole text invalid, so no entry read before it is handed out.
TEST_P(NotAJournal, IsRefusedWhole) { EXPECT_FALSE(launchers::ParseJournal(GetParam().text)); }

// Each kind of line is valid only from the format that brought it in: copying from 2, made-folder
// from 3, game-folder from 4, and there only ahead of the changes. CutShort lacks nothing but the
// final line feed, which shows that a line without one is not trusted to be complete. The size of
// twenty nines exceeds 18446744073709551615, the largest 64-bit number, and must be refused, not
// wrapped.
INSTANTIATE_TEST_SUITE_P(
    Text, NotAJournal,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"OtherHeader", "reelrun journal 5\n"},
                      TextCase{"GameFolderInTheThirdFormat",
                               "reelrun journal 3\ngame-folder\tC:\\a\n"},
                      TextCase{"GameFolderAfterAChange",
                               "reelrun journal 4\ncopying\tC:\\a\\id1\\x\ngame-folder\tC:\\a\n"},
                      TextCase{"GameFolderWithoutPath", "reelrun journal 4\ngame-folder\t\n"},
                      TextCase{"FolderInTheSecondFormat", "reelrun journal 2\nmade-folder\tC:\\a\n"},
                      TextCase{"FolderWithoutPath", "reelrun journal 3\nmade-folder\t\n"},
                      TextCase{"CopyingInTheFirstFormat", "reelrun journal 1\ncopying\tC:\\a\n"},
                      TextCase{"CopyingWithoutPath", "reelrun journal 2\ncopying\t\n"},
                      TextCase{"CutShort", "reelrun journal 1\ncreated\t1\tff\tC:\\a"},
                      TextCase{"SizeNotANumber", "reelrun journal 1\ncreated\tx\tff\tC:\\a\n"},
                      TextCase{"SizeTooLarge",
                               "reelrun journal 1\ncreated\t99999999999999999999\tff\tC:\\a\n"},
                      TextCase{"NoPath", "reelrun journal 1\ncreated\t1\tff\t\n"},
                      TextCase{"ExtraField", "reelrun journal 1\ncreated\t1\tff\tC:\\a\tx\n"},
                      TextCase{"RenameWithoutOriginal", "reelrun journal 1\nrenamed\tC:\\a\n"},
                      TextCase{"OtherKind", "reelrun journal 1\ndeleted\tC:\\a\n"},
                      TextCase{"CarriageReturns", "reelrun journal 1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the journal and the files it speaks of in one temporary folder, so a test can lay out the
// state a run left behind and then replay it.
class Replay : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_ / name; }
    // Writes the entries in the current format, replays them and returns the messages about what
    // was left. It expects the journal to be gone afterwards, so a test in which changes stay for
    // later has to call ReplayJournal itself.
    std::vector<std::string> replay(const std::vector<JournalEntry>& entries) {
        platform::write_file_atomically(path("Hexen2.journal"), launchers::FormatJournal(entries));
        auto left = launchers::ReplayJournal(path("Hexen2.journal"));
        EXPECT_FALSE(fs::exists(path("Hexen2.journal")));
        return left;
    }
    // Takes the fingerprint from the file as it lies on disk, so the entry matches until a test
    // writes to the file again. A folder in the name must exist beforehand.
    JournalEntry ours(const char* name, const std::string& bytes) {
        write_file(path(name), bytes);
        const launchers::Fingerprint print = launchers::FingerprintOf(path(name));
        return created(path(name), print.size, print.checksum);
    }
    TempDir dir_;
};

TEST_F(Replay, OurFilesGoAndTheGamesFileGetsItsNameBack) {
    write_file(path("hexen.bak"), "the game's own");
    // Entries stand in the order the run made them: first the game's file moved aside, then the
    // run's file under the freed name. The replay has to go backwards, because hexen.rc must be
    // deleted before hexen.bak can take that name again.
    const std::vector<JournalEntry> entries{renamed(path("hexen.bak"), path("hexen.rc")),
                                            ours("hexen.rc", "ours")};
    EXPECT_TRUE(replay(entries).empty());
    EXPECT_EQ(read_file(path("hexen.rc")), "the game's own");
    EXPECT_FALSE(fs::exists(path("hexen.bak")));
}

TEST_F(Replay, ChangedFilesAndTakenNamesAreLeftAndNamed) {
    write_file(path("hexen.bak"), "the game's own");
    std::vector<JournalEntry> entries{renamed(path("hexen.bak"), path("hexen.rc")),
                                      ours("hexen.rc", "ours")};
    // Comes after ours has taken the fingerprint, so the recorded size and checksum no longer fit
    // the file.
    write_file(path("hexen.rc"), "changed by the user");
    const auto left = replay(entries);
    ASSERT_EQ(left.size(), 2u);
    // The later entry is reported first, as the changes are undone from the last to the first. The
    // second message follows from the first: since the changed hexen.rc stays, its name is not
    // free for hexen.bak.
    EXPECT_EQ(left[0], path("hexen.rc") + " (changed since Reelrun put it there)");
    EXPECT_EQ(left[1], path("hexen.bak") + " (its own name " + path("hexen.rc") + " is taken)");
    EXPECT_EQ(read_file(path("hexen.rc")), "changed by the user");
    EXPECT_EQ(read_file(path("hexen.bak")), "the game's own");
}

TEST_F(Replay, ChangesNeverMadeAreDroppedQuietly) {
    // The run was cut off after writing the journal and before the change: the game's file still
    // has its own name, and the demo was never copied.
    write_file(path("hexen.rc"), "the game's own");
    // Size 4 and checksum 1 are arbitrary, as there is no tempdemo.dem to compare them with. A
    // missing file counts as already undone and gives no message.
    EXPECT_TRUE(replay({renamed(path("hexen.bak"), path("hexen.rc")),
                        created(path("tempdemo.dem"), 4, 1)})
                    .empty());
    EXPECT_EQ(read_file(path("hexen.rc")), "the game's own");
    EXPECT_FALSE(fs::exists(path("hexen.bak")));
    // The one file left is hexen.rc; neither the journal nor a temporary file may remain beside
    // it.
    EXPECT_EQ(listing(dir_.path()).size(), 1u);
}

// The system refuses now (here: the folder of the name to give back is missing, as a file in use
// or a folder without access refuses on Windows): the change stays in the journal for the next
// start, and is undone once the system allows.
TEST_F(Replay, ChangesTheSystemRefusesStayForTheNextStart) {
    write_file(path("hexen.bak"), "the game's own");
    const std::string original = dir_ / "gone/hexen.rc";
    const std::vector<JournalEntry> entries{renamed(path("hexen.bak"), original),
                                            ours("tempdemo.dem", "ours")};
    // Written by hand instead of through replay, which would expect the journal to be gone.
    platform::write_file_atomically(path("Hexen2.journal"), launchers::FormatJournal(entries));

    auto left = launchers::ReplayJournal(path("Hexen2.journal"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].find(path("hexen.bak") + " ("), 0u) << left[0];
    EXPECT_NE(left[0].find("tries again at its next start"), std::string::npos) << left[0];
    // The refusal of one change does not keep the other from being undone in the same replay.
    EXPECT_FALSE(fs::exists(path("tempdemo.dem")));
    const auto kept = launchers::ParseJournal(read_file(path("Hexen2.journal")));
    ASSERT_TRUE(kept.has_value());
    // The journal is written again with just the refused change. Keeping the finished one would
    // make the next start go over it once more.
    ASSERT_EQ(kept->entries.size(), 1u);
    EXPECT_EQ(kept->entries[0].path, path("hexen.bak"));

    // With the folder in place the rename can succeed, and the second replay needs nothing but the
    // journal the first one left.
    fs::create_directories(dir_.path() / "gone");
    EXPECT_TRUE(launchers::ReplayJournal(path("Hexen2.journal")).empty());
    EXPECT_EQ(read_file(original), "the game's own");
    EXPECT_FALSE(fs::exists(path("Hexen2.journal")));
}

// A run cut off while it copied: the file is its own, whatever bytes reached it.
TEST_F(Replay, ACopyCutOffHalfWayGoes) {
    // An entry of this kind has no size or checksum, as the final bytes are not known while the
    // copy runs. The replay therefore deletes the file without comparing, here 100 zero bytes.
    JournalEntry copying;
    copying.kind = JournalEntry::Kind::Copying;
    copying.path = path("tempdemo.dem");
    write_file(path("tempdemo.dem"), std::string(100, '\0'));
    EXPECT_TRUE(replay({copying}).empty());
    EXPECT_FALSE(fs::exists(path("tempdemo.dem")));
}

// A folder the run made goes when it is empty, after the run's file in it; one that holds a file
// of somebody else's stays with it.
TEST_F(Replay, AFolderTheRunMadeGoesOnlyWhenEmpty) {
    JournalEntry folder;
    folder.kind = JournalEntry::Kind::MadeFolder;
    folder.path = path("demos");
    fs::create_directories(path("demos"));
    const JournalEntry demo = ours("demos/tempdemo.dm2", "ours");
    // The folder was made first and so stands first; going backwards, the replay deletes the demo
    // and then finds the folder empty.
    EXPECT_TRUE(replay({folder, demo}).empty());
    EXPECT_FALSE(fs::exists(path("demos")));

    fs::create_directories(path("demos"));
    const JournalEntry again = ours("demos/tempdemo.dm2", "ours");
    write_file(path("demos/recorded.dm2"), "the game recorded this meanwhile");
    // Still no message and no journal left: a folder kept for somebody else's file counts as
    // settled and is not tried again.
    EXPECT_TRUE(replay({folder, again}).empty());
    EXPECT_FALSE(fs::exists(path("demos/tempdemo.dm2")));
    EXPECT_EQ(read_file(path("demos/recorded.dm2")), "the game recorded this meanwhile");
}

// Journals an earlier Reelrun wrote, in the second format, are put right as well.
TEST_F(Replay, AJournalOfTheSecondFormatIsReplayed) {
    write_file(path("tempdemo.dem"), "ours");
    const launchers::Fingerprint print = launchers::FingerprintOf(path("tempdemo.dem"));
    // The text is put together by hand because FormatJournal writes the current format. The
    // checksum is of the default kind, which the second format shares with the current one.
    write_file(path("Hexen2.journal"), "reelrun journal 2\ncreated\t" + std::to_string(print.size) +
                                           "\t" + hex_of(print.checksum) + "\t" +
                                           path("tempdemo.dem") + "\ncopying\t" +
                                           path("dem_play.cfg") + "\n");
    // The copying line carries no fingerprint, so this file may be written after the journal and
    // with any content.
    write_file(path("dem_play.cfg"), "half");
    EXPECT_TRUE(launchers::ReplayJournal(path("Hexen2.journal")).empty());
    EXPECT_FALSE(fs::exists(path("tempdemo.dem")));
    EXPECT_FALSE(fs::exists(path("dem_play.cfg")));
}

// A journal an earlier Reelrun wrote, in the first format, is put right as well.
TEST_F(Replay, AJournalOfTheFirstFormatIsReplayed) {
    write_file(path("tempdemo.dem"), "ours");
    // The first format holds byte-wise checksums. With the default kind the numbers would not
    // agree, and the replay would take the file for a changed one and leave it.
    const launchers::Fingerprint print =
        launchers::FingerprintOf(path("tempdemo.dem"), launchers::ChecksumKind::ByteWise);
    write_file(path("Hexen2.journal"), "reelrun journal 1\ncreated\t" + std::to_string(print.size) +
                                           "\t" + hex_of(print.checksum) + "\t" +
                                           path("tempdemo.dem") + "\n");
    EXPECT_TRUE(launchers::ReplayJournal(path("Hexen2.journal")).empty());
    EXPECT_FALSE(fs::exists(path("tempdemo.dem")));
}

// The header is valid but the next line is not, so nothing may be undone on the strength of this
// journal; the one message tells the user why.
TEST_F(Replay, AnUnreadableJournalChangesNothing) {
    write_file(path("tempdemo.dem"), "x");
    write_file(path("Hexen2.journal"), "reelrun journal 1\ngarbage\n");
    const auto left = launchers::ReplayJournal(path("Hexen2.journal"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("cannot read"), std::string::npos);
    EXPECT_TRUE(fs::exists(path("tempdemo.dem")));
}

}  // namespace
