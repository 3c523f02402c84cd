// Demos in zip and DZip archives, natively with the fake game: one demo plays at once, several go
// to the chooser, and every refusal leaves the game's folder as it was.
#include <gtest/gtest.h>

#include "archives/archive.h"
#include "launch_fixture.h"
#include "gzip.h"
#include "zip_builder.h"

namespace {

using namespace testing_support;

// Quake demos as the detector tells them: a model path of Quake's.
const std::string kFirst = "-1\nfirst demo progs/player.mdl";
// The padding brings this demo to 3032 bytes against 30 for the first, so that the cut at 200 and
// the changed byte at 1000 in the refusal cases fall well before its end.
const std::string kSecond = "-1\nsecond demo progs/player.mdl " + std::string(3000, 's');
const std::string kThird = "-1\nthird demo progs/eyes.mdl";

// Gives each test a Quake folder with the fake game in it and a listing of that folder from before
// the launch. A test runs an archive, looks at what the game reported, and compares the folder
// with that listing to see that the staged demo is gone again.
class Archives : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        game_ = install("Quake1", "game", "quake.exe", {"id1"});
        // Written before the listing is taken, so that the game's own data is part of what must
        // stay unchanged.
        write_file(game_ / "id1" / "pak0.pak", "PACK game data");
        before_ = listing(game_);
    }
    // The file is named pack.zip whatever its members are, so a second call in one test would use
    // the same name.
    std::string archive(const std::vector<ZipEntry>& entries) {
        return demo("pack.zip", zip(entries)).string();
    }
    // The staged demo's size and checksum, as the fake game reports them.
    static std::string staged(const std::string& bytes) {
        // For the first demo this is "file: id1/tempdemo.dem 30 " and its checksum. The line end
        // belongs to the text searched for, so that a longer number starting with the same digits
        // does not match.
        return "file: id1/tempdemo.dem " + std::to_string(bytes.size()) + " " +
               std::to_string(checksum(bytes)) + "\n";
    }
    fs::path game_;
    std::map<std::string, std::string> before_;
};

TEST_F(Archives, OneDemoPlaysAtOnce) {
    RunResult result = run(archive({{"readme.txt", "gg"}, {"demos/run.dem", kFirst}}));
    EXPECT_EQ(result.status, 0) << result.message();
    // An empty list means that the chooser was not asked: the readme does not count as a second
    // demo.
    EXPECT_TRUE(dialogs_.demos_offered.empty());
    EXPECT_NE(result.game_log.find(staged(kFirst)), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, SeveralDemosGoToTheChooserAndTheChosenOnePlays) {
    dialogs_.demo_answer = "b.dem";
    // Three of the four members are demos: notes.txt is left out, while the gzipped one counts
    // under its full name.
    RunResult result = run(archive({{"a.dem", kFirst}, {"notes.txt", "x"}, {"b.dem", kSecond, false},
                                    {"c.dem.gz", gzip(kThird)}}));
    EXPECT_EQ(result.status, 0) << result.message();
    // The test stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(dialogs_.demos_offered.size(), 3u);
    EXPECT_EQ(dialogs_.demos_offered[0].member, "a.dem");
    EXPECT_EQ(dialogs_.demos_offered[1].member, "b.dem");
    EXPECT_EQ(dialogs_.demos_offered[2].member, "c.dem.gz");
    EXPECT_EQ(dialogs_.demos_offered[0].description, "Quake");
    EXPECT_NE(result.game_log.find(staged(kSecond)), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

// A tournament's pack of Q2PRO match recordings, plain and compressed: each is a demo of the
// pack, described by its details, and the chosen one plays in Q2PRO.
TEST_F(Archives, QuakeIIMultiviewDemosAreDemosOfThePack) {
    const fs::path q2pro = install("Quake2", "q2pro", "q2pro.exe", {"baseq2"});
    // The demo is staged in this folder and not in the Quake one, so it needs a listing of its
    // own.
    const auto q2pro_before = listing(q2pro);
    const std::string final_match = quake2_multiview_demo({"q2dm1"});
    // The 50 makes this recording longer than the other: the chooser shows 0:05 for it and 0:02
    // for the default length.
    const std::string semi_final = quake2_multiview_demo({"q2dm8"}, "", 50);
    dialogs_.demo_answer = "semi.mvd2.gz";
    RunResult result = run(archive(
        {{"final.mvd2", final_match}, {"rules.txt", "x"}, {"semi.mvd2.gz", gzip(semi_final)}}));
    EXPECT_EQ(result.status, 0) << result.message();
    ASSERT_EQ(dialogs_.demos_offered.size(), 2u);
    EXPECT_EQ(dialogs_.demos_offered[0].member, "final.mvd2");
    EXPECT_EQ(dialogs_.demos_offered[0].description, "Quake II multi-view, q2dm1, 0:02");
    EXPECT_EQ(dialogs_.demos_offered[1].description, "Quake II multi-view, q2dm8, 0:05");
    // Size and checksum are those of the recording before gzip, and the staged name ends in .mvd2:
    // the member was unpacked on its way to the game.
    EXPECT_NE(result.game_log.find("file: baseq2/demos/tempdemo.mvd2 " +
                                   std::to_string(semi_final.size()) + " " +
                                   std::to_string(checksum(semi_final)) + "\n"),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(q2pro), q2pro_before);
}

// Two members of one name stay two demos: the chosen one is known by its place.
TEST_F(Archives, OfTwoMembersOfOneNameTheChosenOnePlays) {
    // Places count from 0, so this is the second member. The name could not tell the two apart,
    // but their contents differ, and the game's report shows which one was staged.
    dialogs_.demo_answer_place = 1;
    RunResult result =
        run(archive({{"demos/run.dem", kFirst}, {"demos/run.dem", kSecond, false}}));
    EXPECT_EQ(result.status, 0) << result.message();
    ASSERT_EQ(dialogs_.demos_offered.size(), 2u);
    EXPECT_NE(result.game_log.find(staged(kSecond)), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, CancelInTheChooserChangesNothing) {
    // An empty answer stands for Cancel. That is no error, so the status is 0, and the empty game
    // log shows that the game was not started.
    dialogs_.demo_answer = "";
    RunResult result = run(archive({{"a.dem", kFirst}, {"b.dem", kSecond}}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(game_), before_);
}

// Each refusal: its message, and nothing left in the game's folder.
struct RefusalCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::string archive;
    std::string message;  // a part of it
};

// GoogleTest finds this by the argument's type and prints the short name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Joins the installed game and its listing with the table's current case, which the test reads
// through GetParam.
class ArchiveRefusals : public Archives, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ArchiveRefusals, SayWhyAndLeaveTheGameAsItWas) {
    RunResult result = run(demo("pack.zip", GetParam().archive).string());
    // Unlike Cancel, a refusal ends with status 1, and the message must contain the case's text;
    // the wording around it is free.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.message().find(GetParam().message), std::string::npos) << result.message();
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(game_), before_);
}

// Works on its own copy and changes one bit, so the length stays the same and the byte is sure to
// differ: 's' becomes 'S'. The position must lie inside the archive.
std::string with_flipped_byte(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
}

// Each case breaks one thing. CutShort keeps the first 200 bytes of an archive whose demo alone
// has 3032, so the zip directory at the end is lost as well. The names appear in the test list as
// the part after the last slash.
INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveRefusals,
    ::testing::Values(
        RefusalCase{"NoDemo", zip({{"readme.txt", "gg"}, {"shot.jpg", "jpeg"}}),
                    archives::kNoDemoInArchiveMessage},
        RefusalCase{"CutShort", zip({{"a.dem", kSecond, false}}).substr(0, 200), "cut short"},
        RefusalCase{"Encrypted", zip({{"a.dem", kFirst, true, false, false, 1}}), "is encrypted"},
        RefusalCase{"OtherMethod", zip({{"a.dem", kFirst, false, false, false, 0, 14}}),
                    "a method Reelrun does not know (14)"},
        RefusalCase{"NameLeadingOutside", zip({{"../../a.dem", kFirst}}),
                    "outside its own folders (../../a.dem)"},
        // The damage shows only at the end, once the demo is staged: the staged copy goes again.
        RefusalCase{"WrongChecksum", with_flipped_byte(zip({{"a.dem", kSecond, false}}), 1000),
                    "checksum does not match"}),
    [](const auto& info) { return std::string(info.param.name); });

// DZip archives made by DZip (tests/fixtures/dzip), holding demos the engine tests play.
const std::string kDzipFixtures = DZIP_FIXTURES_DIR;

// The same demo as a plain file, to compare with what came out of the DZip archive.
std::string engine_demo(const std::string& name) {
    return read_file(std::string(ENGINE_DATA_DIR) + "/" + name);
}

TEST_F(Archives, ADzipArchiveWithOneDemoPlaysAtOnce) {
    RunResult result = run(demo("e1m1-run.dz", read_file(kDzipFixtures + "/e1m1-run.dz")).string());
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_TRUE(dialogs_.demos_offered.empty());
    // The archive's demo has to come out byte for byte like the engine tests' recording, since
    // size and checksum are both compared.
    EXPECT_NE(result.game_log.find(staged(engine_demo("quake-recording.dem"))), std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, ACoopRunsViewsGoToTheChooserWithoutItsText) {
    dialogs_.demo_answer = "e1m1_p2.dem";
    RunResult result = run(demo("coop-run.dz", read_file(kDzipFixtures + "/coop-run.dz")).string());
    EXPECT_EQ(result.status, 0) << result.message();
    // Only the two views are offered, so the text that the archive also holds has been passed
    // over.
    ASSERT_EQ(dialogs_.demos_offered.size(), 2u);
    EXPECT_EQ(dialogs_.demos_offered[0].member, "e1m1_p1.dem");
    EXPECT_EQ(dialogs_.demos_offered[0].description, "Quake, e1m1 (Reelrun test), Ranger, 0:02");
    EXPECT_EQ(dialogs_.demos_offered[1].member, "e1m1_p2.dem");
    // Picking the second view must stage that view's bytes, not those of the first one listed.
    EXPECT_NE(result.game_log.find(staged(engine_demo("quake.dem"))), std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

TEST_F(Archives, ADzipArchiveInAZipPlays) {
    // Here the demo lies two levels deep: the zip is opened first, then the DZip archive inside
    // it, and what reaches the game is the demo itself.
    RunResult result = run(archive(
        {{"readme.txt", "gg"}, {"runs/e1m1-run.dz", read_file(kDzipFixtures + "/e1m1-run.dz")}}));
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find(staged(engine_demo("quake-recording.dem"))), std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

// A DZip archive in a pack that cannot be read (made by DZip 1, not DZip at all, encrypted) is
// listed with why; the pack's other demos play, and choosing it says what is wrong with it.
struct UnreadableDzip {
    const char* name;
    // Each case names it runs/old.dz, and the tests look for that name in the chooser and in the
    // messages.
    ZipEntry member;
    // The full reason, without a full stop at the end: two of the tests compare whole texts built
    // around it, so a change of wording in the program has to be made here too.
    const char* why;
};

void PrintTo(const UnreadableDzip& c, std::ostream* out) { *out << c.name; }

class UnreadableDzips : public Archives, public ::testing::WithParamInterface<UnreadableDzip> {
protected:
    std::string pack() {
        // The unreadable member stands between two good demos, so it must be at place 1 in the
        // chooser, and the demo after it shows that reading went on past it.
        return archive({{"a.dem", kFirst}, GetParam().member, {"b.dem", kSecond, false}});
    }
};

TEST_P(UnreadableDzips, LeaveThePacksOtherDemosToPlay) {
    dialogs_.demo_answer = "b.dem";
    RunResult result = run(pack());
    EXPECT_EQ(result.status, 0) << result.message();
    ASSERT_EQ(dialogs_.demos_offered.size(), 3u);
    EXPECT_EQ(dialogs_.demos_offered[1].member, "runs/old.dz");
    // The failure is told in the description, where a readable demo has its details, and the
    // launch still ends with status 0.
    EXPECT_EQ(dialogs_.demos_offered[1].description,
              std::string("cannot be read: ") + GetParam().why);
    EXPECT_NE(result.game_log.find(staged(kSecond)), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game_), before_);
}

TEST_P(UnreadableDzips, SayWhyWhenChosen) {
    dialogs_.demo_answer = "runs/old.dz";
    // Kept because the expected message begins with the archive's full path.
    const std::string path = pack();
    RunResult result = run(path);
    EXPECT_EQ(result.status, 1);
    // Compared as a whole, unlike the other refusals: the message names the pack, the member in
    // it, the reason, and what the user can do.
    EXPECT_EQ(result.message(), "Reelrun cannot read the demo " + path +
                                    ": runs/old.dz in it cannot be read: " + GetParam().why +
                                    ". Download it again, or unpack it with a program that "
                                    "reports what is wrong.");
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(game_), before_);
}

TEST_P(UnreadableDzips, AloneSayWhy) {
    // With no readable demo beside it there is nothing to choose, so the reason comes at once and
    // the chooser stays closed.
    const std::string path = archive({{"readme.txt", "gg"}, GetParam().member});
    RunResult result = run(path);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(dialogs_.demos_offered.empty());
    EXPECT_NE(result.message().find(": runs/old.dz in it cannot be read: " +
                                    std::string(GetParam().why)),
              std::string::npos)
        << result.message();
    EXPECT_EQ(listing(game_), before_);
}

// Contents with zero bytes are built with an explicit length, because a plain literal would end at
// its first zero: "DZ\x01\x00" would lose its fourth byte. The same four cases run through all
// three tests above.
INSTANTIATE_TEST_SUITE_P(
    Packs, UnreadableDzips,
    ::testing::Values(
        UnreadableDzip{"MadeByDzip1", {"runs/old.dz", std::string("DZ\x01\x00", 4) + std::string(40, 'x')},
                       "it was made by DZip 1, whose archives Reelrun cannot read"},
        UnreadableDzip{"NotDzip", {"runs/old.dz", "PK not a DZip archive at all"},
                       "it is not a DZip archive"},
        // 64 MiB of zeros between a DZip header and its directory, deflated to 64 KiB.
        UnreadableDzip{"InflatesFarBeyondItsSize",
                       testing_support::zeros_after(
                           "runs/old.dz",
                           std::string("DZ\x03\x00\x0c\x00\x00\x04\x01\x00\x00\x00", 12), 64,
                           std::string(12, '\0') + std::string("\x06\x00\x00\x00", 4) +
                               std::string(4, '\0') + std::string("\x08\x00\x00\x00", 4) +
                               std::string(8, '\0') + "x.dem" + std::string(1, '\0')),
                       "it unpacks to 64 MiB from 65 KiB, as no DZip archive does: it is damaged "
                       "or crafted"},
        UnreadableDzip{"Encrypted", {"runs/old.dz", "DZ\x02" + std::string(40, 'x'), true, false, false, 1},
                       "the demo runs/old.dz in the archive is encrypted, and Reelrun cannot unpack "
                       "it: unpack it with the archive's password first"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Archives, ADzipDemoThatFailsItsChecksumIsTakenBackAndSaysSo) {
    std::string archive = read_file(kDzipFixtures + "/e1m1-run.dz");
    // Bytes 4 and 5 hold the directory's position, low byte first: 0x34 and 0x12 give 0x1234. The
    // casts to unsigned char keep a byte of 0x80 or more from turning negative and spoiling the
    // sum. Two bytes are enough only while the directory starts below 64 KiB.
    const auto directory = static_cast<std::size_t>(static_cast<unsigned char>(archive[4]) |
                                                    static_cast<unsigned char>(archive[5]) << 8);
    // Flipping the lowest bit is sure to change the stored value, whatever it was, while the
    // packed demo stays intact.
    archive[directory + 16] = static_cast<char>(archive[directory + 16] ^ 1);  // the checksum
    RunResult result = run(demo("e1m1-run.dz", archive).string());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.message().find("checksum does not match"), std::string::npos)
        << result.message();
    // The empty log shows that the mismatch was found before the game was started.
    EXPECT_EQ(result.game_log, "");
    EXPECT_EQ(listing(game_), before_);
}

}  // namespace
