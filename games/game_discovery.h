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

// A game program found beside its data folder.
struct FoundProgram {
    Game game;
    std::string path;    // the program file
    std::string folder;  // the folder it is in
    ProgramKind kind;
};

// Where to look, as this machine tells it: the stores' folders and the usual ones.
struct PlacesToLook {
    std::vector<std::string> steam_folders;     // Steam's own folder (its libraries are read there)
    std::vector<std::string> gog_game_folders;  // each GOG game's folder
    std::string epic_manifests;                 // the Epic Games launcher's manifest folder
    std::vector<std::string> folders;           // folders looked at themselves
    std::vector<std::string> parents;           // folders whose every folder is looked at
};

// The Steam application ids whose manifests name the games' folders (see docs/compatibility.md
// for where each was found).
inline constexpr int kSteamAppIds[] = {2310 /* Quake */, 2320 /* Quake II */, 9060 /* Hexen II */};

// The places of this machine: Steam's folder from the registry (the user's key, then the
// machine's), every GOG game's "path", the Epic manifests under %ProgramData%, C:\Quake,
// C:\Quake2, C:\Games, %USERPROFILE%\Games, the Program Files folders and every fixed drive's root.
PlacesToLook PlacesOfThisMachine();

// The game folders the places hold: each Steam library's folders of the known games (from their
// app manifests) and every folder in its steamapps\common, each GOG game's folder, each Epic
// manifest's install location, the folders themselves and every folder of the parents; each
// once, in that order. Missing or malformed files are skipped.
std::vector<std::string> GameFoldersIn(const PlacesToLook& places);

// The programs Reelrun knows in `folders` (and in a "rerelease" folder inside each), beside the
// data folder of their game, best first: by kind, then in the order of the folders.
std::vector<FoundProgram> FindPrograms(const std::vector<std::string>& folders);

// The programs found for `game`, best first.
std::vector<FoundProgram> ProgramsFor(const std::vector<FoundProgram>& found, Game game);

// All of the above for this machine.
std::vector<FoundProgram> FindGames();

// "D:\Steam\steamapps\common\Quake (quakespasm.exe)", with a note for a re-release's program.
std::string DescribeFound(const FoundProgram& found);

}  // namespace games
