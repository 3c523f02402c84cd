// Finding the player's games: the folders where stores (Steam, GOG, Epic) and players usually put
// them, and the game programs Reelrun knows by name beside the games' data folders there. Reads
// the registry and a few small files, lists a few folders one level deep, and writes nothing.
#pragma once

#include <string>
#include <vector>

#include "games/game_install.h"

namespace games {

// How well Reelrun knows a program: source ports first, then the games' own programs, then the
// re-releases', whose engines nobody here could try.
enum class ProgramKind { SourcePort, Original, Rerelease };

// A game program found beside its data folder, or an engine with the data it plays.
struct FoundProgram {
    Game game;
    std::string path;    // the program file
    std::string folder;  // the folder it is in
    ProgramKind kind;
    bool registered = false;  // in a folder a store registered
    std::string data = "";    // the folder holding the game's data folders, when apart
};

// Where to look, as this machine tells it: the stores' folders and the usual ones.
struct PlacesToLook {
    std::vector<std::string> steam_folders;     // Steam's own folder (its libraries are read there)
    std::vector<std::string> gog_game_folders;  // each GOG game's folder
    std::string epic_manifests;                 // the Epic Games launcher's manifest folder
    std::vector<std::string> folders;           // folders looked at themselves
    std::vector<std::string> parents;           // folders whose every folder is looked at
    // Where a Unix system keeps its programs (/usr/games): engines are looked for there by name,
    // apart from the data they play.
    std::vector<std::string> engine_folders;
};

// The Steam application ids whose manifests name the games' folders (see docs/compatibility.md
// for where each was found).
inline constexpr int kSteamAppIds[] = {2310 /* Quake */, 2320 /* Quake II */, 9060 /* Hexen II */};

// The places of this machine. On Windows: Steam's folder from the registry (the user's key, then
// the machine's), every GOG game's "path", the Epic manifests under %ProgramData%, C:\Quake,
// C:\Quake2, C:\Games, %USERPROFILE%\Games, the Program Files folders and every fixed drive's
// root. On Linux: Steam's folders in the home (~/.steam/steam, ~/.local/share/Steam, Flatpak
// Steam's), game-data-packager's /usr/share/games/quake and quake2, the engines' own folders in
// the home, and the engines in ~/.local/bin, the folders Debian gives ezQuake and Yamagi Quake
// II, /usr/games, /usr/bin and /usr/local/bin.
PlacesToLook PlacesOfThisMachine();

// A folder where a game may be: one a store registered, or one found by looking (where any
// account may have made it).
struct GameFolder {
    GameFolder(std::string folder, bool by_store = false)
        : path(std::move(folder)), registered(by_store) {}
    std::string path;
    bool registered;
};

// True when the path names a network location (\\server\share, //server/share): a store's file or
// a registry value may name one, which Windows would then open, sending the player's sign-in to
// that server, just to look.
bool IsNetworkPath(const std::string& path);

// The game folders the places hold: each Steam library's folders of the known games (from their
// app manifests) and every folder in its steamapps\common, each GOG game's folder, each Epic
// manifest's install location (all these registered by a store), the folders themselves and every
// folder of the parents; each once, in that order. Missing or malformed files, and network paths,
// are passed over unopened.
std::vector<GameFolder> GameFoldersIn(const PlacesToLook& places);

// The programs Reelrun knows in `folders` (and in a "rerelease" folder inside each), beside the
// data folder of their game, best first: those in folders a store registered before those found
// by looking, then by kind, then in the order of the folders. A folder or program that another
// account owns is never offered (platform::why_untrusted).
std::vector<FoundProgram> FindPrograms(const std::vector<GameFolder>& folders);

// The engines that Reelrun knows by their Unix names in `engine_folders` (quakespasm, ezquake,
// Yamagi's quake2 ...), each with the first of `folders` that holds its game's data folder: one
// per game, the best engine with the best data, found in a folder a store registered first. An
// engine, its folder or a data folder (or the game folder holding it) that another account owns
// or may change is never offered.
std::vector<FoundProgram> FindEngines(const std::vector<std::string>& engine_folders,
                                      const std::vector<GameFolder>& folders);

// The programs found for `game`, best first.
std::vector<FoundProgram> ProgramsFor(const std::vector<FoundProgram>& found, Game game);

// All of the above for this machine.
std::vector<FoundProgram> FindGames();

// "D:\Steam\steamapps\common\Quake (quakespasm.exe)", with a note for a re-release's program;
// "/usr/share/games/quake, played by /usr/games/quakespasm" for an engine apart from its data.
std::string DescribeFound(const FoundProgram& found);

}  // namespace games
