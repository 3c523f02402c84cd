// A private copy of the program folder and game folders with the fake game, for running the real
// reelrun.exe end to end.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "core/build_config.h"
#include "driver.h"
#include "test_support.h"

namespace e2e {

namespace fs = std::filesystem;
using testing_support::listing;
using testing_support::read_file;
using testing_support::write_file;

// Answers Yes to the Options dialog's question about locations that look wrong (the tests' own
// games are not all there); returns the question, or "" when none came.
inline std::string keep_locations_that_look_wrong(const driver::Program& program) {
    HWND box = program.wait_for_message_box();
    if (box == nullptr) return "";
    const std::string question = driver::Program::message_text(box);
    EXPECT_EQ(question.rfind("Some game locations look wrong:", 0), 0u) << question;
    driver::Program::press(box, IDYES);
    EXPECT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    return question;
}

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(APP_DIR, app_.path(), fs::copy_options::recursive);
        log_ = root_ / "game.log";
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_LOG", log_.c_str());
        release_ = (root_.path() / "end-the-game").make_preferred().string();
    }
    void TearDown() override {
        end_game();
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_UNTIL", nullptr);
    }

    // The games started from now on play until end_game, so that a test decides when a game ends
    // however busy the machine is.
    void games_play_until_told() const {
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_UNTIL", release_.c_str());
    }
    // Ends every game that plays until told (and the ones started later at once); games started
    // after games_play_until_told_no_more() end by themselves.
    void end_game() const { write_file(release_, ""); }
    void games_play_until_told_no_more() const {
        SetEnvironmentVariableA("REELRUN_FAKE_GAME_UNTIL", nullptr);
    }

    std::string exe() const { return app_ / "reelrun.exe"; }

    void set_location(const std::string& key, const std::string& path) {
        WritePrivateProfileStringA("Reelrun", key.c_str(), path.c_str(),
                                   (app_ / "reelrun.ini").c_str());
    }

    // A game folder with the fake game as `exe`, entered in the settings under `key`.
    fs::path install(const std::string& key, const std::string& folder, const std::string& exe,
                     const std::vector<std::string>& data_folders) {
        fs::path dir = root_.path() / testing_support::utf8_path(folder);
        for (const auto& sub : data_folders) fs::create_directories(dir / sub);
        fs::copy_file(FAKE_GAME_PATH, dir / exe, fs::copy_options::overwrite_existing);
        set_location(key, (dir / exe).make_preferred().string());
        return dir;
    }

    std::string demo(const std::string& name, const std::string& bytes) {
        fs::path path = root_.path() / "demos" / testing_support::utf8_path(name);
        write_file(path, bytes);
        return path.make_preferred().string();
    }

    std::string game_log() const { return fs::exists(log_) ? read_file(log_) : ""; }
    void clear_game_log() const { fs::remove(log_); }

    // True when no process holds the claim on the game whose settings key is `key`: the claim's
    // file goes with its last holder.
    bool claim_is_free(const std::string& key) const {
        return !fs::exists(app_.path() / "journal" / (key + ".lock"));
    }

    testing_support::TempDir root_;
    testing_support::TempDir app_;
    std::string log_;
    std::string release_;
};

}  // namespace e2e
