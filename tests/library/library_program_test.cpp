// `reelrun --library` on the console, as the native program runs it: the list of a folder's
// demos, the search, three demos played in turn in the list's order with the fake game, marked
// as watched for the next start; a folder of another account passed over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <optional>

#include "native_program.h"
#include "test_support.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

class LibraryProgram : public ::testing::Test {
protected:
    // The program's environment as the test gives it, then as it was.
    void SetUp() override {
        for (const auto& [name, value] :
             {std::pair<const char*, std::string>{"REELRUN_DISPATCH_DELAY_MS", "0"},
              {"XDG_RUNTIME_DIR", runtime_.string()},
              {"XDG_CACHE_HOME", (root_.path() / "cache").string()},
              {"REELRUN_FAKE_GAME_LOG", log_.string()}}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name, value.c_str(), 1);
        }
        fs::copy(APP_DIR, root_.path() / "reelrun", fs::copy_options::recursive);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        fs::create_directories(quake_ / "id1");
        fs::copy_file(FAKE_GAME_PATH, quake_ / "quake");
        write_file(quake_ / "id1" / "pak0.pak", "PACK game");
        write_file(root_.path() / "reelrun" / "reelrun.ini",
                   "[Reelrun]\nQuake1=" + (quake_ / "quake").string() + "\n");
        for (const char* name : {"b run.dem", "a run.dem", "c run.dem"})
            write_file(demos_ / name, std::string("xx progs/player.mdl ") + name);
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
    }

    // The program on the demos folder, with `typed` as the user's input; what it said.
    std::string run(const std::string& typed, const std::vector<std::string>& folders = {}) {
        const fs::path output = root_.path() / "output.txt", input = root_.path() / "input.txt";
        write_file(input, typed);
        std::vector<std::string> arguments{"--library"};
        for (const std::string& folder : folders.empty() ? std::vector{demos_.string()} : folders)
            arguments.push_back(folder);
        Program program(root_.path() / "reelrun" / "reelrun", arguments, output, input);
        EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(output);
        return read_file(output);
    }
    std::vector<std::string> staged() const {
        std::vector<std::string> found;
        std::istringstream lines(read_file(log_));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("file: id1/tempdemo.dem", 0) == 0) found.push_back(line);
        return found;
    }

    TempDir root_;
    fs::path demos_ = root_.path() / "my demos", quake_ = root_.path() / "quake";
    fs::path runtime_ = root_.path() / "runtime", log_ = root_.path() / "game.log";
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LibraryProgram, ThreeChosenDemosPlayInTheListsOrderAndShowAsWatchedNextTime) {
    const auto before = listing(quake_);
    const std::string said = run("/run\n3 1 2\n");
    EXPECT_NE(said.find("Reelrun Demos: Showing 3 of 3 demos, 87 bytes. Read 3 new or changed files."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("  1. a run.dem  \u2014  Quake  (" + demos_.string() + ")"), std::string::npos)
        << said;
    const std::vector<std::string> played = staged();
    ASSERT_EQ(played.size(), 3u) << read_file(log_) << said;
    const char* order[] = {"a run.dem", "b run.dem", "c run.dem"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string bytes = std::string("xx progs/player.mdl ") + order[i];
        EXPECT_EQ(played[i], "file: id1/tempdemo.dem " + std::to_string(bytes.size()) + " " +
                                 std::to_string(checksum(bytes)));
    }
    EXPECT_EQ(listing(quake_), before);
    const std::string next = run("");
    EXPECT_NE(next.find("Nothing new to read."), std::string::npos) << next;
    EXPECT_NE(next.find("  1. [watched] a run.dem"), std::string::npos) << next;
    EXPECT_NE(next.find("  3. [watched] c run.dem"), std::string::npos) << next;
    // A number outside the list plays nothing.
    const std::string wrong = run("4\n");
    EXPECT_NE(wrong.find("no such demo"), std::string::npos) << wrong;
    EXPECT_EQ(staged().size(), 3u);
}

// Started in a folder and given names relative to it, as a terminal user types them: the demo
// played is marked watched, and the list keeps full paths.
TEST_F(LibraryProgram, RelativeNamesAreTakenFromTheFolderTheProgramStartsIn) {
    const fs::path before = fs::current_path();
    fs::current_path(demos_);
    {
        Program program(root_.path() / "reelrun" / "reelrun", std::vector<std::string>{"b run.dem"},
                        root_.path() / "output.txt");
        EXPECT_EQ(program.wait_for_exit(60s), 0) << read_file(root_.path() / "output.txt");
    }
    fs::current_path(root_.path());
    const std::string said = run("1\n", {"my demos"});
    fs::current_path(before);
    EXPECT_NE(said.find("  2. [watched] b run.dem  \u2014  Quake  (" + demos_.string() + ")"),
              std::string::npos)
        << said;
    ASSERT_EQ(staged().size(), 2u) << said;
    const std::string cache = read_file(root_.path() / "cache" / "reelrun" / "demo-list.cache");
    EXPECT_NE(cache.find("\t" + (demos_ / "a run.dem").string() + "\n"), std::string::npos) << cache;
    const std::string next = run("", {demos_.string()});
    EXPECT_NE(next.find("  1. [watched] a run.dem"), std::string::npos) << next;
}

// An upgrade puts a new program in the place of the one whose list is open: the demo chosen then
// plays in the program as installed now.
TEST_F(LibraryProgram, ADemoChosenAfterTheProgramWasReplacedPlays) {
    const fs::path input = root_.path() / "typed", output = root_.path() / "output.txt";
    const fs::path program = root_.path() / "reelrun" / "reelrun";
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    // Held open for writing first, so that the program's start does not wait for a writer.
    const int typed = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(typed, 0);
    Program running(program, std::vector<std::string>{"--library", demos_.string()}, output, input);
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (read_file(output).find("Showing 3 of 3 demos, ") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    fs::copy_file(program, program.string() + ".new");
    fs::rename(program.string() + ".new", program);
    EXPECT_EQ(::write(typed, "2\n", 2), 2);
    ::close(typed);
    EXPECT_EQ(running.wait_for_exit(60s), 0) << read_file(output);
    EXPECT_EQ(staged().size(), 1u) << read_file(output);
}

TEST_F(LibraryProgram, AFolderOfAnotherAccountIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
    const fs::path theirs = demos_ / "theirs";
    write_file(theirs / "planted.dem", "xx progs/player.mdl planted");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const std::string said = run("");
    EXPECT_NE(said.find("Showing 3 of 3 demos, "), std::string::npos) << said;
    EXPECT_NE(said.find("Passed over 1 folder that another account owns or may change."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("planted.dem"), std::string::npos) << said;
    // A folder that others may write is passed over as well.
    ASSERT_EQ(::chown(theirs.c_str(), 0, 0), 0);
    fs::permissions(theirs, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(run("").find("planted.dem"), std::string::npos);
}

}  // namespace
