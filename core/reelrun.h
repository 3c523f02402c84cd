// The main window's state and its handlers: start-up, the one-shot dispatcher and the members that
// the launchers and dialogs share. The splash window that shows it is drawn by the platform.
#pragma once

#include <string>

#include "core/game_install.h"

namespace core {

// The two dialogs the main window opens; the platform gives real windows, tests a stand-in.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the Mod chooser modally; returns the chosen, non-empty mod directory. Every other way
    // out of the chooser ends the program.
    virtual std::string ChooseMod() = 0;
    // Loads the Options dialog and shows it modeless; from then on it owns the run.
    virtual void OpenOptions() = 0;
};

class Reelrun {
public:
    Reelrun(std::string program_dir, std::string command_line, Dialogs& dialogs);

    // Shared state, read and written by the launchers and dialogs.
    std::string demo_path;           // from the command line, without its quotes
    std::string demo_type;           // the demo type code, "NoDemo" without a demo
    std::string game_dir;            // the mod chosen, or read from a Quake II or Sin demo
    std::string mod_argument;        // " -game " + game_dir, or empty
    std::string quakeworld_version;  // the version a QuakeWorld demo records
    GameInstalls installs;

    GameInstall& install(Game game) { return installs[static_cast<std::size_t>(game)]; }
    const std::string& program_dir() const { return program_dir_; }

    // Before the splash window is shown: putting right what runs cut off from outside left in the
    // games' folders, the mod question, the staged-demo test, the settings.
    void start_up();
    // The dispatcher, on the first tick of the splash window's timer.
    void dispatch();
    // Reads the seven game locations from the settings file afresh.
    void load_settings();

private:
    void recover_interrupted_runs();
    void prepare_launch();
    void detect_demo_type();

    std::string program_dir_;
    std::string command_line_;
    Dialogs& dialogs_;
};

// The texts of the dispatcher's messages.
inline constexpr const char* kUndetectableMessage =
    "Cannot detect demo type. This does not appear to be a valid demo file.";
std::string UnexpectedErrorText(long number, const std::string& description);

}  // namespace core
