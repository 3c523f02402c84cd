// What a run that was cut off left in a game's folder, met by the next one in process: at the
// launch's claim (the run ended after this start-up looked), when putting it right fails at
// start-up, and a launch whose every operation fails from some point on, the clean-up included.
#include <gtest/gtest.h>

#include "launch_fixture.h"
#include "launchers/run_journal.h"

namespace {

using namespace testing_support;
using launchers::JournalEntry;

class InterruptedRun : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        game_ = install("Hexen2", "game", "h2.exe", {"data1"});
        write_file(game_ / "data1" / "hexen.rc", "own rc");
        write_file(game_ / "data1" / "dem_play.cfg", "the user's own settings");
        before_ = listing(game_);
    }

    // The remains of a run cut off while its game played: its demo, still as copied, and its
    // record, which also claims the user's file (changed since, as far as the record can tell).
    void leave_a_cut_off_run() {
        const fs::path demo = game_ / "data1" / "tempdemo.dem";
        write_file(demo, "the demo of the run that was cut off");
        const launchers::Fingerprint print = launchers::FingerprintOf(demo.string());
        JournalEntry staged;
        staged.path = demo.string();
        staged.size = print.size;
        staged.checksum = print.checksum;
        JournalEntry config = staged;
        config.path = (game_ / "data1" / "dem_play.cfg").string();
        fs::create_directories(journal().parent_path());
        write_file(journal(), launchers::FormatJournal({staged, config}));
    }

    fs::path journal() const { return program_ / "journal" / "Hexen2.journal"; }

    std::string played_demo() const { return "models/paladin.mdl, played"; }

    fs::path game_;
    std::map<std::string, std::string> before_;
};

// The start-up found nothing; the run that left these ended after it looked. The launch puts
// them right when it takes the game's claim, before anything is staged, and says what it left.
TEST_F(InterruptedRun, ARecordFoundAtTheClaimIsPutRightBeforeStaging) {
    const fs::path demo_path = demo("a.dem", played_demo());
    RunResult result = run(demo_path.string(), [&] { leave_a_cut_off_run(); });
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.message().find("left these as they are"), std::string::npos)
        << result.message();
    EXPECT_NE(result.message().find((game_ / "data1" / "dem_play.cfg").string() + " (changed since"),
              std::string::npos)
        << result.message();
    // The game saw this run's demo, not the one left behind.
    EXPECT_NE(result.game_log.find("file: data1/tempdemo.dem " +
                                   std::to_string(played_demo().size()) + " " +
                                   std::to_string(checksum(played_demo()))),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game_), before_);
    EXPECT_FALSE(fs::exists(journal()));
}

// The remains of a run cut off while its game played, in `data` of the game folder `game`: the
// files it copied there, still as copied, and its record under `key` in the program's journal
// folder.
void leave_cut_off_run(const fs::path& program, const std::string& key, const fs::path& game,
                       const fs::path& data, const std::map<std::string, std::string>& files) {
    std::vector<JournalEntry> entries;
    for (const auto& [name, bytes] : files) {
        write_file(data / name, bytes);
        const launchers::Fingerprint print = launchers::FingerprintOf((data / name).string());
        JournalEntry entry;
        entry.path = (data / name).string();
        entry.size = print.size;
        entry.checksum = print.checksum;
        entries.push_back(entry);
    }
    write_file(program / "journal" / (key + ".journal"),
               launchers::FormatJournal(entries, {game.string()}));
}

// QuakeWorld's 2.1 and 2.2 clients in one folder: a 2.1 run whose game ended after this start-up
// looked left its files under the names the 2.2 run stages. The launch puts them right when it
// claims the folder; they are not taken for the user's own files and set aside.
class SharedFolder : public LaunchFixture {};

TEST_F(SharedFolder, AnotherGamesRecordThereIsPutRightAtTheClaim) {
    const fs::path game = install("QW-2.2", "Quake", "qwcl", {"id1"});
    install("QW-2.1", "Quake", "qwcl21", {"id1"});
    const auto before = listing(game);
    const std::string demo_bytes =
        "progs/\\*version\\2.29\\" + std::string(16, 'q') + quakeworld_final_frame();
    RunResult result = run(demo("a.qwd", demo_bytes).string(), [&] {
        leave_cut_off_run(program_, "QW-2.1", game, game / "id1",
                          {{"tempdemo.qwd", "the 2.1 run's demo"}, {"qwd_play.cfg", "its config"}});
    });
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_EQ(result.message(), "");
    EXPECT_EQ(result.game_log.find(".reelrun-kept"), std::string::npos) << result.game_log;
    EXPECT_NE(result.game_log.find("file: id1/qwd_play.cfg"), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game), before);
    for (const char* key : {"QW-2.1", "QW-2.2"})
        EXPECT_FALSE(fs::exists(program_ / "journal" / (std::string(key) + ".journal"))) << key;
}

#ifdef REELRUN_FAULT_INJECTION
// Quake, with the support pak of a cut-off run left in its first slot, which the system will not
// let go of (the user's own game, started directly, holds it open).
class BusyLeftover : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        game_ = install("Quake1", "Quake", "quake", {"id1"});
        write_file(game_ / "id1" / "pak0.pak", "PACK game");
        before_ = listing(game_);
        busy_ = game_ / "id1" / "pak1.pak";
        leave_cut_off_run(program_, "Quake1", game_, game_ / "id1",
                          {{"pak1.pak", "PACK support pak"}});
    }
    fs::path game_, busy_;
    std::map<std::string, std::string> before_;
};

// The start says so once, the record of it outlives the next run of that game, which tries again
// when it ends, and the start after that puts it right.
TEST_F(BusyLeftover, ItsRecordOutlivesTheNextRun) {
    const fs::path& game = game_;
    const fs::path& busy = busy_;
    const auto& before = before_;
    const fs::path record = program_ / "journal" / "Quake1.journal";

    platform::fail_operations_on(busy.string());
    RunResult result = run(demo("a.dem", "progs/").string());
    platform::fail_operations_on("");
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("file: id1/pak2.pak"), std::string::npos) << result.game_log;
    const auto messages = std::count_if(result.journal.begin(), result.journal.end(), [&](auto& e) {
        return e.starts_with("message: ") && e.find(busy.string()) != std::string::npos;
    });
    EXPECT_EQ(messages, 1) << ::testing::PrintToString(result.journal);
    ASSERT_TRUE(fs::exists(record)) << "the record of the busy file was dropped";
    const auto kept = launchers::ParseJournal(read_file(record));
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->entries.size(), 1u) << read_file(record);
    EXPECT_EQ(kept->entries[0].path, busy.string());

    RunResult next = run("");
    EXPECT_EQ(next.message(), "");
    EXPECT_EQ(listing(game), before);
    EXPECT_FALSE(fs::exists(record));
}

// The file lets go while the next run plays: that run's own clean-up removes it.
TEST_F(BusyLeftover, IsTriedAgainWhenTheNextRunEnds) {
    const fs::path& game = game_;
    const fs::path& busy = busy_;
    const auto& before = before_;
    // Refused at the start-up and at the claim; then the game that held it ends.
    platform::fail_operations_on(busy.string(), 2);
    RunResult result = run(demo("a.dem", "progs/").string());
    platform::fail_operations_on("");
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("file: id1/pak2.pak"), std::string::npos) << result.game_log;
    EXPECT_EQ(listing(game), before);
    EXPECT_FALSE(fs::exists(program_ / "journal" / "Quake1.journal"));
}
#endif

#ifdef REELRUN_FAULT_INJECTION
// Putting right fails at start-up (here: its first operation, listing the records): the user is
// told, the record stays, and the launch of that game puts it right when it takes the claim.
TEST_F(InterruptedRun, RecoveryThatFailsIsReportedAndTheLaunchPutsItRight) {
    leave_a_cut_off_run();
    const fs::path demo_path = demo("a.dem", played_demo());
    bool record_kept = false;
    platform::fail_nth_operation(1);
    RunResult result = run(demo_path.string(), [&] { record_kept = fs::exists(journal()); });
    EXPECT_TRUE(record_kept);
    ASSERT_FALSE(result.journal.empty());
    EXPECT_EQ(result.journal.front(),
              "message: Reelrun could not put right what a run that was cut off left in a game's "
              "folder:\rInjected failure");
    EXPECT_EQ(result.status, 0) << result.message();
    EXPECT_NE(result.game_log.find("file: data1/tempdemo.dem " +
                                   std::to_string(played_demo().size())),
              std::string::npos)
        << result.game_log;
    EXPECT_EQ(listing(game_), before_);
    EXPECT_FALSE(fs::exists(journal()));
}

// From the Nth operation on, every operation fails (a file in use, a disk that has gone): the
// run reports the first failure, and whatever its clean-up could not undo stays in its record,
// which the next start puts right once the system allows.
TEST_F(InterruptedRun, ChangesThatCannotBeUndoneStayForTheNextStart) {
    const fs::path demo_path = demo("a.dem", played_demo());
    platform::fail_nth_operation(0);
    ASSERT_EQ(run(demo_path.string()).status, 0);
    ASSERT_TRUE(fs::exists(watched_file()));
    const int operations = platform::operations_seen();
    int runs_that_left_changes = 0;
    for (int n = 1; n <= operations; ++n) {
        platform::fail_from_nth_operation(n, true);
        RunResult failed = run(demo_path.string());
        platform::fail_nth_operation(0);
        if (only_the_watched_mark_failed(failed)) {
            EXPECT_EQ(listing(game_), before_) << "operation " << n;
            continue;
        }
        EXPECT_EQ(failed.status, 1) << "operation " << n;
        EXPECT_NE(failed.message().find("Injected failure"), std::string::npos)
            << "operation " << n << ": " << failed.message();
        if (listing(game_) != before_) {
            ++runs_that_left_changes;
            EXPECT_TRUE(fs::exists(journal())) << "operation " << n << ": changes without a record";
        }
        RunResult next = run("");
        EXPECT_EQ(next.message().find("left these as they are"), std::string::npos)
            << "operation " << n << ": " << next.message();
        EXPECT_EQ(listing(game_), before_) << "operation " << n;
        EXPECT_FALSE(fs::exists(journal())) << "operation " << n;
    }
    EXPECT_GT(runs_that_left_changes, 3) << "the staging and the clean-up both fail somewhere";
}

// One step of the clean-up keeps failing while everything else works (the game, or a program it
// started, keeps a file open): the run says so, its record keeps exactly that change, and the
// next start, once the file is free, puts the folder back.
TEST_F(InterruptedRun, ACleanUpStepThatKeepsFailingStaysInTheRecord) {
    const fs::path demo_path = demo("a.dem", played_demo());
    const fs::path data = game_ / "data1";
    struct Refused {
        fs::path path;  // the file whose removal or renaming back keeps failing
        fs::path left;  // what stays in the folder meanwhile
    };
    const Refused cases[] = {
        {data / "tempdemo.dem", data / "tempdemo.dem"},
        {data / "dem_play.cfg.reelrun-kept", data / "dem_play.cfg.reelrun-kept"},  // the user's
        {data / "hexen.bak", data / "hexen.bak"},  // the game's rc, set aside
    };
    for (const Refused& refused : cases) {
        platform::fail_operations_on(refused.path.string());
        RunResult failed = run(demo_path.string());
        platform::fail_operations_on("");
        EXPECT_NE(failed.game_log.find("file: data1/tempdemo.dem"), std::string::npos)
            << refused.path << ": the game played";
        EXPECT_NE(failed.message().find("Injected failure"), std::string::npos)
            << refused.path << ": " << failed.message();
        EXPECT_TRUE(fs::exists(refused.left)) << refused.path;
        const auto record = launchers::ParseJournal(read_file(journal()));
        ASSERT_TRUE(record.has_value()) << refused.path;
        EXPECT_TRUE(std::any_of(record->entries.begin(), record->entries.end(),
                                [&](const JournalEntry& e) { return e.path == refused.path.string(); }))
            << refused.path << ": not in the record\n" << read_file(journal());

        RunResult next = run("");
        EXPECT_EQ(next.message(), "") << refused.path;
        EXPECT_EQ(listing(game_), before_) << refused.path;
        EXPECT_FALSE(fs::exists(journal())) << refused.path;
    }
}
#endif

}  // namespace
