// Engines installed from Flathub, each in its sandbox: which apps Reelrun knows, how the settings
// name one, where each looks for its files, and where they are installed. The facts of each app
// come from its Flathub manifest and the engine's source; docs/compatibility.md names them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "games/game_discovery.h"
#include "games/game_install.h"

namespace games {

// A Flatpak app Reelrun plays demos in.
struct FlatpakApp {
    const char* id;      // "org.yamagi.YamagiQ2"
    Game game;
    const char* engine;  // "Yamagi Quake II"
    // The folder under the app's ~/.var/app/<id>/ that the engine searches for its files, ahead of
    // any data it is told of ("data", ".yq2"), and whether each data folder has its own in it.
    const char* sandbox_folder;
    bool per_data_folder;
    // The option that tells the engine where the game's data is; empty when the app's command
    // sets it already (then the data's packs are staged beside the demo).
    const char* base_folder_option;
};

inline constexpr FlatpakApp kFlatpakApps[] = {
    {"net.sourceforge.quakespasm.Quakespasm", Game::Q, "QuakeSpasm", "data", true, ""},
    {"io.github.ezQuake", Game::QW22, "ezQuake", ".ezquake", false, "-basedir"},
    {"com.github.skullernet.q2pro", Game::Q2, "Q2PRO", "data", true, "+set basedir"},
    {"org.yamagi.YamagiQ2", Game::Q2, "Yamagi Quake II", ".yq2", true, "-datadir"},
};

// An engine as the settings keep it: "flatpak:user:<app id>" for the player's own installation,
// "flatpak:system:<app id>" for the system's.
struct FlatpakEngine {
    bool per_user;
    std::string id;
};

inline constexpr const char* kFlatpakPrefix = "flatpak:";
// The system's installation.
inline constexpr const char* kSystemFlatpakFolder = "/var/lib/flatpak";

// The Flatpak engine a location names: the settings' form, or the form Options shows
// (DescribeFlatpakEngine); nullopt for any other location, or an app Reelrun does not know.
std::optional<FlatpakEngine> FlatpakEngineOf(const std::string& location);
std::optional<FlatpakEngine> FlatpakEngineOf(const GameInstall& install);
const FlatpakApp* FlatpakAppOf(const std::string& id);

// The settings' form.
std::string FlatpakSetting(const FlatpakEngine& engine);
// What Options shows: "Yamagi Quake II (Flatpak org.yamagi.YamagiQ2, your installation)".
std::string DescribeFlatpakEngine(const FlatpakEngine& engine);

// The app's folder in the player's home that the sandbox may write: ~/.var/app/<id>.
std::string SandboxHome(const FlatpakEngine& engine, const std::string& home);
// The folder the engine searches for `data_folder`'s files inside it: the one the demo goes into.
std::string SandboxDataFolder(const FlatpakEngine& engine, const std::string& home,
                              const std::string& data_folder);
// Where the installation keeps the app's files: ~/.local/share/flatpak/app/<id>/current/active,
// or under `system_installation` (/var/lib/flatpak).
std::string FlatpakAppFolder(const FlatpakEngine& engine, const std::string& home,
                             const std::string& system_installation);

// The folders of the PATH, in order.
std::vector<std::string> PathFolders();
// The argument of `flatpak run` that lets the sandbox read `folder` and nothing else: Flatpak
// reads a backslash as escaping the next character and a colon as the start of the access
// ("Backup:2023" would grant "Backup", read and write), so both are escaped.
std::string ReadOnlyGrant(const std::string& folder);

// The flatpak program in `path_folders` (the PATH's), when one is there that no other account may
// change; empty otherwise.
std::string FindFlatpakProgram(const std::vector<std::string>& path_folders);

// The known apps installed for the player (searched first) or for the system, with their game's
// data: the sandbox's own when it holds it (`data` then stays empty), else the first of
// `folders` that holds it. An app folder another account owns or may change is passed over, and
// none is found without a flatpak program.
std::vector<FoundProgram> FindFlatpakEngines(const std::string& home,
                                             const std::string& system_installation,
                                             const std::string& flatpak_program,
                                             const std::vector<GameFolder>& folders);

// The file in a data folder that shows the game's data is there ("pak0.pak" in "id1").
std::string DataMarkerOf(Game game);

}  // namespace games
