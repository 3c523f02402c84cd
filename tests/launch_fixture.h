// A program folder and game installations in a temporary folder, with the fake game as every
// game's executable, and a way to run Reelrun's start-up and dispatcher on a command line.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/reelrun.h"
#include "environment_variable.h"
#include "library/list_files.h"
#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"
#include "test_support.h"

namespace testing_support {

// The dialogs as a user would answer them: a mod directory for the Mod chooser.
class AnsweringDialogs : public app::Dialogs {
public:
    std::string mod_answer = "mymod";
    bool options_opened = false;
    int mods_asked = 0;
    std::string ChooseMod() override {
        ++mods_asked;
        return mod_answer;
    }
    void OpenOptions() override { options_opened = true; }
    std::optional<std::vector<std::string>> library_opened;
    void OpenLibrary(const std::vector<std::string>& folders) override { library_opened = folders; }
    // The demo chooser: what it was shown, and the answer (a demo's name, or empty to cancel).
    std::string demo_answer;  // the first demo of this name
    std::optional<std::size_t> demo_answer_place;  // or the demo at this place
    std::vector<dialogs::DemoChoice> demos_offered;
    dialogs::NextDemo AskBetweenDemos(const std::string&, std::size_t, std::size_t,
                                      const dialogs::DescribeDemo&) override {
        return dialogs::NextDemo::Play;
    }
    std::vector<std::size_t> ChooseDemo(const std::string&, const std::vector<std::string>& names,
                                        const dialogs::DescribeDemo& describe) override {
        demos_offered.clear();
        for (std::size_t place = 0; place < names.size(); ++place)
            demos_offered.push_back({names[place], core::SummaryLine(describe(place, {}))});
        if (demo_answer_place) return {*demo_answer_place};
        for (std::size_t place = 0; place < names.size(); ++place)
            if (names[place] == demo_answer) return {place};
        return {};
    }
};

// HOME set to a folder of the test's.
class HomeFolder : public EnvironmentVariable {
public:
    explicit HomeFolder(const std::filesystem::path& home) : EnvironmentVariable("HOME", home.string()) {}
};

struct RunResult {
    int status = -1;  // -1: the dispatcher returned without ending the program
    std::vector<std::string> journal;
    std::string game_log;

    bool has(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    std::string message() const {
        for (const auto& entry : journal)
            if (entry.rfind("message: ", 0) == 0) return entry.substr(9);
        return "";
    }
};

class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        start_dir_ = fs::current_path();
        program_ = root_.path() / "reelrun";
        fs::create_directories(program_ / "data");
        for (const char* name : {"dem-cfg.txt", "qwd-cfg.txt", "mvd-cfg.txt", "dm2-cfg.txt", "cin-cfg.txt",
                                 "mvd2-cfg.txt", "dem-stay-cfg.txt", "mvd-stay-cfg.txt",
                                 "dm2-stay-cfg.txt", "cin-stay-cfg.txt", "mvd2-stay-cfg.txt"})
            write_file(program_ / name, std::string("config from ") + name + "\n");
        write_file(program_ / "rr-file1.bak", "PACK support pak");
        write_file(program_ / "rr-file2.bak", "support hexen.rc");
        write_file(program_ / "data" / "qwdloop.bin", std::string(32, '\x01'));
        log_ = root_.path() / "game.log";
        ::setenv("REELRUN_FAKE_GAME_LOG", log_.c_str(), 1);
        // The user's cache folder, where the claims live without a runtime folder (apart from the
        // folders the tests look at).
        cache_folder_.emplace("XDG_CACHE_HOME", cache_.path().string());
        platform::posix::desktop_journal().clear();
    }
    void TearDown() override {
        fs::current_path(start_dir_);
        cache_folder_.reset();
#ifdef REELRUN_FAULT_INJECTION
        platform::fail_nth_operation(0);
#endif
    }

    // A game folder with the fake game as `exe` and the given data folders; its location is
    // written under `key` in the settings file.
    fs::path install(const std::string& key, const std::string& folder, const std::string& exe,
                     std::vector<std::string> data_folders) {
        fs::path dir = root_.path() / folder;
        fs::create_directories(dir);
        for (const auto& sub : data_folders) fs::create_directories(dir / sub);
        fs::copy_file(FAKE_GAME_PATH, dir / exe, fs::copy_options::overwrite_existing);
        platform::ini_write("Reelrun", key, (dir / exe).string(), (program_ / "reelrun.ini").string());
        return dir;
    }

    // The support files and playback scripts as shipped, in place of the stand-ins SetUp writes.
    void use_shipped_support_files(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            fs::copy_file(fs::path(SUPPORT_DATA_DIR) / name, program_ / name,
                          fs::copy_options::overwrite_existing);
    }

    // The game's own first pak with its start-up script ("quake.rc", Hexen II "hexen.rc"), which
    // starts the game's demo loop, as the games ship it.
    static void write_game_pak(const fs::path& data_folder, const std::string& script_name) {
        write_file(data_folder / "pak0.pak",
                   testing_support::quake_pak({{script_name, testing_support::kGameQuakeRc}}));
    }

    fs::path demo(const std::string& name, const std::string& bytes) {
        fs::path path = root_.path() / "demos" / name;
        write_file(path, bytes);
        return path;
    }

    // One start: start-up, then `after_start_up` (a change made meanwhile from outside), then
    // the dispatch.
    RunResult run(const std::string& command_line,
                  const std::function<void()>& after_start_up = [] {}) {
        platform::posix::desktop_journal().clear();
        fs::remove(log_);
        fs::remove(watched_file());
        RunResult result;
        try {
            app::Reelrun app(platform::ProgramFolders{program_.string(), program_.string(), program_.string()},
                             command_line, dialogs_);
            app.start_up();
            after_start_up();
            app.dispatch();
        } catch (const platform::ProgramEnd& end) {
            result.status = end.status;
        }
        fs::current_path(start_dir_);
        result.journal = platform::posix::desktop_journal();
        if (fs::exists(log_)) result.game_log = read_file(log_);
        return result;
    }

    // Where a run keeps the demo it played to its end, for Reelrun Demos.
    fs::path watched_file() const { return cache_.path() / "reelrun" / library::kWatchedFileName; }
    // True when the run played its demo and only keeping it as watched failed: a convenience
    // that goes without a word, after the game's folder was put right.
    bool only_the_watched_mark_failed(const RunResult& result) const {
        return result.status == 0 && result.message().empty() && !result.game_log.empty() &&
               !fs::exists(watched_file());
    }

    // The desktop journal since the last run.
    static std::vector<std::string>& result_journal() { return platform::posix::desktop_journal(); }

    TempDir root_;
    TempDir cache_;
    std::optional<EnvironmentVariable> cache_folder_;
    fs::path program_;
    fs::path log_;
    fs::path start_dir_;
    AnsweringDialogs dialogs_;
};

}  // namespace testing_support
