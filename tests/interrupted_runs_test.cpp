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
    const int operations = platform::operations_seen();
    int runs_that_left_changes = 0;
    for (int n = 1; n <= operations; ++n) {
        platform::fail_from_nth_operation(n, true);
        RunResult failed = run(demo_path.string());
        platform::fail_nth_operation(0);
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
        EXPECT_TRUE(std::any_of(record->begin(), record->end(),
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
