// `reelrun --library` on the console, as the native program runs it: the list of a folder's
// demos, the search, three demos played in turn in the list's order with the fake game, marked
// as watched for the next start; a folder of another account passed over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

    // The fake game's line for the demo of the folder named `name`, as it found it staged.
    static std::string staged_line(const std::string& name) {
        const std::string bytes = "xx progs/player.mdl " + name;
        return "file: id1/tempdemo.dem " + std::to_string(bytes.size()) + " " + std::to_string(checksum(bytes));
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
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(played[i], staged_line(order[i]));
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

// The program on the demos folder, typed to as a person does: a line once it has asked.
class TypedSession {
public:
    TypedSession(const fs::path& program, const fs::path& folder, const fs::path& root)
        : input_(root / "typed"), output_(root / "said.txt") {
        EXPECT_EQ(::mkfifo(input_.c_str(), 0600), 0);
        // Held open for writing first, so that the program's start does not wait for a writer.
        typed_ = ::open(input_.c_str(), O_RDWR | O_CLOEXEC);
        program_.emplace(program, std::vector<std::string>{"--library", folder.string()}, output_, input_);
    }
    ~TypedSession() {
        if (typed_ >= 0) ::close(typed_);
    }
    // Waits until the program has said `text` after what it said before; false when it did not
    // in time.
    bool await(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            const std::string said = read_file(output_);
            const std::size_t at = said.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    void type(const std::string& line) {
        const std::string typed = line + "\n";
        EXPECT_EQ(::write(typed_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    // Ends the input: the program ends.
    int finish() {
        ::close(typed_);
        typed_ = -1;
        return program_->wait_for_exit(60s);
    }
    std::string said() const { return read_file(output_); }
    pid_t pid() const { return program_->pid(); }

private:
    fs::path input_, output_;
    int typed_ = -1;
    std::optional<Program> program_;
    std::size_t seen_ = 0;
};

// The starts a process started, by their ids.
std::vector<pid_t> children_of(pid_t parent) {
    std::ifstream listed("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; listed >> child;) children.push_back(child);
    return children;
}

// A play list made, reordered and looped on the console: it plays in its own order, Previous
// goes back to the demo that played, Next passes one over, and after the last the first comes
// again until Stop; the list is there at the next start.
TEST_F(LibraryProgram, APlayListIsKeptReorderedAndLooped) {
    TypedSession session(root_.path() / "reelrun" / "reelrun", demos_, root_.path());
    ASSERT_TRUE(session.await("(empty to end): ")) << session.said();
    session.type("add marathon 1 2 3");
    ASSERT_TRUE(session.await("Play list marathon:\n  1. a run.dem\n  2. b run.dem\n  3. c run.dem\n"))
        << session.said();
    session.type("move marathon 3 1");
    ASSERT_TRUE(session.await("  1. c run.dem\n  2. a run.dem\n  3. b run.dem\n")) << session.said();
    session.type("loop marathon on");
    ASSERT_TRUE(session.await("Play list marathon (loops):")) << session.said();
    session.type("play marathon");
    // c plays; then the window between demos names a.
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"next: a run.dem", "previous"}, {"next: c run.dem", "next"}, {"next: a run.dem", ""},
        {"next: b run.dem", ""},         {"next: c run.dem", "stop"},
    };
    for (const auto& [asked, answer] : answers) {
        ASSERT_TRUE(session.await(asked)) << session.said();
        session.type(answer);
    }
    ASSERT_TRUE(session.await("Play list marathon (loops):\n  1. [watched] c run.dem\n")) << session.said();
    EXPECT_EQ(session.finish(), 0) << session.said();
    const std::vector<std::string> played = staged();
    ASSERT_EQ(played.size(), 3u) << session.said();
    const char* order[] = {"c run.dem", "a run.dem", "b run.dem"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(played[i], staged_line(order[i]));
    EXPECT_NE(session.said().find("next: c run.dem  \u2014  Quake. 1 of 3: 2 more after this one."),
              std::string::npos)
        << session.said();
    const std::string next = run("show marathon\n");
    EXPECT_NE(next.find("Play list marathon (loops):\n  1. [watched] c run.dem\n  2. [watched] a run.dem\n"
                        "  3. [watched] b run.dem\n"),
              std::string::npos)
        << next;
}

// A play list whose playing start was killed between two demos offers, at the next Play, to go
// on from the first demo it had not played to the end; played to its end, it starts from the top
// again.
TEST_F(LibraryProgram, APlayListCutOffGoesOnFromTheFirstDemoNotWatched) {
    {
        TypedSession session(root_.path() / "reelrun" / "reelrun", demos_, root_.path());
        ASSERT_TRUE(session.await("(empty to end): ")) << session.said();
        session.type("add evening 1 2 3");
        ASSERT_TRUE(session.await("Play list evening:")) << session.said();
        session.type("play evening");
        ASSERT_TRUE(session.await("next: b run.dem")) << session.said();
        const std::vector<pid_t> playing = children_of(session.pid());
        ASSERT_EQ(playing.size(), 1u);
        ::kill(playing.front(), SIGKILL);
        ASSERT_TRUE(session.await("Play list evening:\n  1. [watched] a run.dem\n  2. b run.dem\n"))
            << session.said();
        session.type("play evening");
        ASSERT_TRUE(session.await("Go on with the play list evening from demo 2 of 3, b run.dem, the first "
                                  "you have not watched? Choose No to play it from the start. (yes/no) "))
            << session.said();
        session.type("yes");
        ASSERT_TRUE(session.await("next: c run.dem")) << session.said();
        session.type("");
        ASSERT_TRUE(session.await("  3. [watched] c run.dem\n")) << session.said();
        EXPECT_EQ(session.finish(), 0) << session.said();
    }
    const std::vector<std::string> played = staged();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[1], staged_line("b run.dem"));
    // Played to its end: nothing to go on with.
    const std::string again = run("play evening\n");
    EXPECT_EQ(again.find("Go on with"), std::string::npos) << again;
    ASSERT_EQ(staged().size(), 6u) << again;
    EXPECT_EQ(staged()[3], staged_line("a run.dem"));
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
