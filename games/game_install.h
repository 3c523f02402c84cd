// Where each game is installed: the seven locations of the settings file, each split into the
// executable's file name and its folder, which the launchers use.
#pragma once

#include <array>
#include <string>

namespace games {

enum class Game { Q, QW22, QW21, Q2, H2, HW, SIN };
constexpr std::size_t kGameCount = 7;

// One game's location. `Path` is the executable's full path as stored; `Exe` is the part after
// its last separator and `Dir` the part before it. An empty `Dir` means the game is not set up.
// `Data` is the folder that holds the game's data folders when it is not the program's own (an
// engine installed apart from the data it plays: /usr/games/quakespasm and
// /usr/share/games/quake); empty when the data folders sit beside the program.
struct GameInstall {
    std::string Path;
    std::string Exe;
    std::string Dir;
    std::string Data;

    // The folder that holds the game's data folders ("id1", "baseq2").
    const std::string& DataFolder() const { return Data.empty() ? Dir : Data; }
    // True when the engine must be told where its data is.
    bool DataApart() const { return !Data.empty() && Data != Dir; }
};

// The settings file's section and its keys, in the order the Options dialog writes them.
inline constexpr const char* kSettingsFile = "reelrun.ini";
inline constexpr const char* kSettingsSection = "Reelrun";
struct SettingsKey {
    Game game;
    const char* key;
    const char* title;  // as the Options dialog names the game
};
inline constexpr std::array<SettingsKey, kGameCount> kSettingsKeys{{
    {Game::Q, "Quake1", "Quake"},
    {Game::QW22, "QW-2.2", "QuakeWorld 2.2"},
    {Game::QW21, "QW-2.1", "QuakeWorld 2.1"},
    {Game::Q2, "Quake2", "Quake II"},
    {Game::H2, "Hexen2", "Hexen II"},
    {Game::HW, "HW", "HexenWorld"},
    {Game::SIN, "Sin", "Sin"},
}};

// The key of a game's data folder, when it is apart from the program: "<key>-Data".
inline constexpr const char* kDataKeySuffix = "-Data";

// The settings key of a game, which also names its run journal.
constexpr const char* SettingsKeyOf(Game game) {
    for (const SettingsKey& entry : kSettingsKeys)
        if (entry.game == game) return entry.key;
    return "";
}

constexpr const char* GameTitleOf(Game game) {
    for (const SettingsKey& entry : kSettingsKeys)
        if (entry.game == game) return entry.title;
    return "";
}

using GameInstalls = std::array<GameInstall, kGameCount>;

// Derives `Exe` and `Dir` from `Path` at its last `separator` (on Windows also at a "/"). A path
// without one leaves both as they were, so a game keeps the location it had before. A game at a
// root gets the root as its folder ("E:\\", "/"). A Flatpak engine (games/flatpak_engines.h)
// gets its app's id as `Exe` and the whole location as `Dir`.
void SplitInstallPath(GameInstall& install, char separator);

// Reads all seven locations (and their data folders) from the settings file in `program_dir`
// afresh and splits them.
void LoadIniFile(GameInstalls& installs, const std::string& program_dir);

// What the game does once the demo has played, as the player chose in Options: saved in the same
// section under kDemoEndKey as "Quit" or "Stay"; a missing or unknown value is quitting.
enum class DemoEnd { QuitGame, StayInGame };
inline constexpr const char* kDemoEndKey = "WhenDemoEnds";
constexpr const char* DemoEndValue(DemoEnd choice) {
    return choice == DemoEnd::StayInGame ? "Stay" : "Quit";
}
DemoEnd ReadDemoEnd(const std::string& program_dir);

}  // namespace games
