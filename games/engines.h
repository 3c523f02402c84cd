// What Reelrun knows of the engines that play a game's data from a folder of their own choosing:
// the option that names the folder holding the game's data folders, and the folder in the
// player's home that the engine searches ahead of that data (where a demo can be staged when
// the data cannot be written). Each is taken from the engine's source; docs/compatibility.md
// names the files and functions.
#pragma once

#include <string>

#include "games/game_install.h"

namespace games {

struct Engine {
    // The option that names the folder holding the data folders ("-basedir"), followed by the
    // folder as the next word.
    std::string base_folder_option;
    // The engine's folder in the player's home (".quakespasm"), empty when it has none that
    // Reelrun knows. With `per_data_folder` each data folder has its own inside it ("id1",
    // "baseq2"); without, the folder itself is searched for every game.
    std::string user_folder;
    bool per_data_folder = true;
    // The home folder is the one the account records name, not $HOME.
    bool home_of_account = false;
    // A Flatpak app: it sees its `user_folder` (under ~/.var/app/<id>) and what it is granted,
    // never the data's folder itself, so the demo always goes into `user_folder`.
    bool sandboxed = false;
};

// The engine of `install`, known by its program's file name (in any letter case, without
// ".exe") or its Flatpak app; for others the base-folder option of the game's own engine.
Engine EngineOf(Game game, const GameInstall& install);

// True when `install`'s program is of the one family that plays Quake II multi-view demos
// (.mvd2): Q2PRO, and Q2RTX, built on it.
bool PlaysQuake2MultiviewDemos(const GameInstall& install);

// The folder, under `home`, that `engine` searches ahead of the data folder `data_folder`;
// empty when the engine has none or `home` is empty.
std::string UserDataFolder(const Engine& engine, const std::string& home,
                           const std::string& data_folder, char separator);

}  // namespace games
