// Where the native program keeps its own files. Installed (<prefix>/bin/reelrun, its support files
// in <prefix>/share/reelrun) it reads its settings from the user's configuration folder and keeps
// its journal in the user's state folder, by the XDG rules; with a reelrun.ini beside it (the
// build folder, a portable copy) everything stays beside it.
#include <gtest/gtest.h>

#include <string>

#include "native_program.h"
#include "test_support.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

struct FoldersCase {
    const char* name;
    bool xdg_variables;  // XDG_CONFIG_HOME and XDG_STATE_HOME set, or the defaults under HOME
};

// GoogleTest finds this by argument type and prints the case's name in failure output instead of
// the struct's raw bytes.
void PrintTo(const FoldersCase& c, std::ostream* out) { *out << c.name; }

// Builds an installed copy and a fake Quake in a temporary folder, then points the environment
// there. Each test adds reelrun.ini in one place, runs the real program to its end and checks
// which folders were used.
class InstalledProgram : public ::testing::TestWithParam<FoldersCase> {
protected:
    void SetUp() override {
        // The program as a package installs it.
        fs::create_directories(prefix_ / "bin");
        fs::create_directories(prefix_ / "share" / "reelrun");
        // Splits the build folder into the installed layout: the executable goes to bin,
        // everything else to share/reelrun. The build's own reelrun.ini is left out, so that the
        // test alone decides where settings are found.
        for (const auto& entry : fs::directory_iterator(APP_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "reelrun")
                fs::copy_file(entry.path(), prefix_ / "bin" / "reelrun");
            else if (name != "reelrun.ini")
                fs::copy(entry.path(), prefix_ / "share" / "reelrun" / name, fs::copy_options::recursive);
        }
        game_ = root_.path() / "quake";
        fs::create_directories(game_ / "id1");
        write_file(game_ / "id1" / "pak0.pak", "PACK game");
        fs::copy_file(FAKE_GAME_PATH, game_ / "quake");
        // The values must be saved before the first setenv below, or TearDown would put the test's
        // own folders back as if they were the user's.
        saved_ = {Saved("HOME"), Saved("XDG_CONFIG_HOME"), Saved("XDG_STATE_HOME")};
        ::setenv("HOME", home_.c_str(), 1);
        // The other branch unsets both variables rather than leaving them alone: values inherited
        // from the session running the tests would otherwise override the defaults under HOME.
        if (GetParam().xdg_variables) {
            ::setenv("XDG_CONFIG_HOME", (root_.path() / "config").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (root_.path() / "state").c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
            ::unsetenv("XDG_STATE_HOME");
        }
        ::setenv("REELRUN_FAKE_GAME_LOG", log_.c_str(), 1);
        ::setenv("REELRUN_DISPATCH_DELAY_MS", "0", 1);
    }
    void TearDown() override {
        for (const Saved& saved : saved_) saved.put_back();
        ::unsetenv("REELRUN_DISPATCH_DELAY_MS");
    }
    // The folder expected for this case, with the same choice as SetUp: the variable's folder, or
    // .config under HOME.
    fs::path config() const {
        return GetParam().xdg_variables ? root_.path() / "config" : home_ / ".config";
    }
    fs::path state() const {
        return GetParam().xdg_variables ? root_.path() / "state" : home_ / ".local" / "state";
    }

    // One environment variable as it was at construction. The value is copied into a string
    // because a later setenv may invalidate the pointer getenv returned.
    struct Saved {
        explicit Saved(const char* name) : name(name) {
            if (const char* value = std::getenv(name)) this->value = value;
        }
        void put_back() const {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        // Only the pointer is kept, so the name must outlive this object; the string literals
        // passed in SetUp do.
        const char* name;
        // Empty optional means the variable was unset, which put_back restores with unsetenv; a
        // variable set to an empty string is kept as such.
        std::optional<std::string> value;
    };

    // Must stay the first member: prefix_, home_ and log_ are initialised from it, and members are
    // initialised in order of declaration.
    TempDir root_;
    const fs::path prefix_ = root_.path() / "usr";
    const fs::path home_ = root_.path() / "home";
    const fs::path log_ = root_.path() / "game.log";
    fs::path game_;
    std::vector<Saved> saved_;
};

TEST_P(InstalledProgram, ReadsItsSettingsAndKeepsItsJournalInTheUsersFolders) {
    fs::create_directories(config() / "reelrun");
    write_file(config() / "reelrun" / "reelrun.ini", "[Reelrun]\nQuake1=" + (game_ / "quake").string() + "\n");
    // Both listings are taken before the program starts, and the settings file lies outside both
    // trees, so any difference afterwards comes from the run.
    const auto game_before = listing(game_), program_before = listing(prefix_);
    const fs::path demo = root_.path() / "e1m1.dem", output = root_.path() / "output.txt";
    write_file(demo, "xx progs/player.mdl");
    Program program(prefix_ / "bin" / "reelrun", demo.string(), output);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << read_file(output);
    // Played with the support files of the package and the user's settings.
    const std::string log = read_file(log_);
    // The staged files are gone again once the run ends, as the last check requires, so the game's
    // log is the evidence that they were there while it played.
    EXPECT_NE(log.find("file: id1/tempdemo.dem"), std::string::npos) << log << read_file(output);
    EXPECT_NE(log.find("file: id1/dem_play.cfg"), std::string::npos) << log;
    // The journal was kept in the user's state folder, and nothing was written beside the program.
    EXPECT_TRUE(fs::is_directory(state() / "reelrun" / "journal")) << read_file(output);
    // The mask keeps only the nine permission bits; the result must be exactly 0700, so group and
    // others have no access to the state folder.
    EXPECT_EQ(fs::status(state() / "reelrun").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(listing(prefix_), program_before);
    EXPECT_EQ(listing(game_), game_before);
}

TEST_P(InstalledProgram, AReelrunIniBesideItKeepsEverythingThere) {
    // This is the only settings file in the test, so a game that starts proves it was read from
    // beside the program.
    write_file(prefix_ / "bin" / "reelrun.ini", "[Reelrun]\nQuake1=" + (game_ / "quake").string() + "\n");
    const fs::path demo = root_.path() / "e1m1.dem", output = root_.path() / "output.txt";
    write_file(demo, "xx progs/player.mdl");
    Program program(prefix_ / "bin" / "reelrun", demo.string(), output);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << read_file(output);
    EXPECT_NE(read_file(log_).find("file: id1/tempdemo.dem"), std::string::npos) << read_file(output);
    EXPECT_TRUE(fs::is_directory(prefix_ / "bin" / "journal"));
    // Neither user folder may even be created, in both the XdgVariables and the UnderHome case.
    EXPECT_FALSE(fs::exists(config() / "reelrun"));
    EXPECT_FALSE(fs::exists(state() / "reelrun"));
}

// Runs each test above twice. The lambda makes the case name the test's suffix, so names must be
// unique and hold only characters GoogleTest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Folders, InstalledProgram,
                         ::testing::Values(FoldersCase{"XdgVariables", true},
                                           FoldersCase{"UnderHome", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
