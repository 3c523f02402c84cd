// The player's settings as one start of the program reads them: each game's location and what a
// game does at the demo's end, kept in the settings file beside the program.
#pragma once

#include <string>

#include "games/game_install.h"

namespace games {

class Settings {
public:
    explicit Settings(std::string program_dir) : program_dir_(std::move(program_dir)) {}

    GameInstalls installs;
    DemoEnd demo_end = DemoEnd::QuitGame;  // what the game does once the demo has played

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

}  // namespace games
