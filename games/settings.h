// The player's settings as one start of the program reads them: each game's location and what a
// game does at the demo's end, kept in the settings file in the program's settings folder.
#pragma once

#include <string>

#include "games/game_install.h"
#include "platform/platform.h"

namespace games {

class Settings {
public:
    explicit Settings(platform::ProgramFolders folders) : folders_(std::move(folders)) {}
    // A program whose own files are all in one folder.
    explicit Settings(const std::string& folder) : Settings(platform::ProgramFolders{folder, folder, folder}) {}

    GameInstalls installs;
    DemoEnd demo_end = DemoEnd::QuitGame;  // what the game does once the demo has played

    GameInstall& install(Game game) { return installs[static_cast<std::size_t>(game)]; }
    const GameInstall& install(Game game) const {
        return installs[static_cast<std::size_t>(game)];
    }
    // The folders of the program's support files, settings and journal.
    const platform::ProgramFolders& folders() const { return folders_; }
    // Reads the seven game locations and the choice for a demo's end from the settings file
    // afresh.
    void load_settings() {
        LoadIniFile(installs, folders_.settings);
        demo_end = ReadDemoEnd(folders_.settings);
    }

private:
    platform::ProgramFolders folders_;
};

}  // namespace games
