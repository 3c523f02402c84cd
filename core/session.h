// What one start of the program knows about the demo it was given and the games it may use: the
// state the launchers and the Options dialog share.
#pragma once

#include <string>
#include <vector>

#include "core/game_install.h"

namespace core {

class Session {
public:
    explicit Session(std::string program_dir) : program_dir_(std::move(program_dir)) {}

    std::string demo_path;           // from the command line, without its quotes
    // The demo's name in the zip archive `demo_path`; empty when `demo_path` is the demo itself.
    std::string demo_member;
    std::string demo_type;           // the demo type code, "NoDemo" without a demo
    std::string game_dir;            // the mod chosen, or read from a Quake II or Sin demo
    std::string mod_argument;        // " -game " + game_dir, or empty
    std::string quakeworld_version;  // the version a QuakeWorld demo records
    GameInstalls installs;
    DemoEnd demo_end = DemoEnd::QuitGame;  // what the game does once the demo has played
    // The lines about earlier runs' leftovers already shown to the user in this start.
    std::vector<std::string> leftovers_reported;

    GameInstall& install(Game game) { return installs[static_cast<std::size_t>(game)]; }
    // The folder that holds the program, its support files and its settings.
    const std::string& program_dir() const { return program_dir_; }
    // Reads the seven game locations and the choice for a demo's end from the settings file
    // afresh.
    void load_settings() {
        LoadIniFile(installs, program_dir_);
        demo_end = ReadDemoEnd(program_dir_);
    }

private:
    std::string program_dir_;
};

}  // namespace core
