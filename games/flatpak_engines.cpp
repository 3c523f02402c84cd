// The Flatpak engines Reelrun knows, and finding them.
#include "games/flatpak_engines.h"

#include <algorithm>

#include "core/join_path.h"
#include "platform/platform.h"

namespace games {

namespace {

// Turns a Flatpak engine into text and back, builds the paths it uses, and finds the installed
// ones. FlatpakEngineOf reads both the settings' form and the shown form into a FlatpakEngine,
// from which the folder functions build their paths; what is known of each app comes from
// kFlatpakApps through FlatpakAppOf. FindFlatpakEngines ties these together: for each app it tests
// the installation folder, then looks for data, and writes the result as a settings string that
// FlatpakEngineOf can read again. Nothing is kept between calls.
constexpr const char* kUser = "user:";
constexpr const char* kSystem = "system:";
constexpr const char* kShownUser = ", your installation)";
constexpr const char* kShownSystem = ", the system's installation)";

using core::JoinPath;

// Games other than Game::Q2 get "id1", which suits the apps in kFlatpakApps; an app for a game
// with another data folder needs a case here first.
const char* data_folder_of(Game game) { return game == Game::Q2 ? "baseq2" : "id1"; }

}  // namespace

// The id must match exactly, letter case included. The pointer leads into the constant table, so
// it stays valid and is not to be freed.
const FlatpakApp* FlatpakAppOf(const std::string& id) {
    for (const FlatpakApp& app : kFlatpakApps)
        if (id == app.id) return &app;
    return nullptr;
}

std::optional<FlatpakEngine> FlatpakEngineOf(const std::string& location) {
    std::optional<FlatpakEngine> engine;
    if (location.starts_with(kFlatpakPrefix)) {
        const std::string rest = location.substr(std::string(kFlatpakPrefix).size());
        // 5 and 7 are the lengths of kUser and kSystem and must change with them:
        // "user:org.yamagi.YamagiQ2" leaves "org.yamagi.YamagiQ2". With neither word in front,
        // `engine` stays empty.
        if (rest.starts_with(kUser)) engine = FlatpakEngine{true, rest.substr(5)};
        if (rest.starts_with(kSystem)) engine = FlatpakEngine{false, rest.substr(7)};
    } else {
        // As Options shows it: the engine's name, then "(Flatpak <id>, ... installation)".
        for (const FlatpakApp& app : kFlatpakApps)
            for (bool per_user : {true, false})
                if (location == DescribeFlatpakEngine({per_user, app.id}))
                    engine = FlatpakEngine{per_user, app.id};
    }
    // The settings' form can carry any id, so it is looked up here; callers may then use
    // FlatpakAppOf's result for this id without a null check.
    if (!engine || FlatpakAppOf(engine->id) == nullptr) return std::nullopt;
    return engine;
}

std::optional<FlatpakEngine> FlatpakEngineOf(const GameInstall& install) {
    return FlatpakEngineOf(install.Path);
}

std::string FlatpakSetting(const FlatpakEngine& engine) {
    return std::string(kFlatpakPrefix) + (engine.per_user ? kUser : kSystem) + engine.id;
}

std::string DescribeFlatpakEngine(const FlatpakEngine& engine) {
    const FlatpakApp* app = FlatpakAppOf(engine.id);
    // An id outside the table stands in for the engine's name. The shown endings close the
    // parenthesis opened here. FlatpakEngineOf compares against this very text, so a new wording
    // is recognised at once but the former one no longer is.
    return std::string(app != nullptr ? app->engine : engine.id.c_str()) + " (Flatpak " +
           engine.id + (engine.per_user ? kShownUser : kShownSystem);
}

std::string SandboxHome(const FlatpakEngine& engine, const std::string& home) {
    return JoinPath(JoinPath(JoinPath(home, ".var"), "app"), engine.id);
}

// The engine's id must be in kFlatpakApps, as the app is used unchecked.
std::string SandboxDataFolder(const FlatpakEngine& engine, const std::string& home,
                              const std::string& data_folder) {
    const FlatpakApp* app = FlatpakAppOf(engine.id);
    const std::string folder = JoinPath(SandboxHome(engine, home), app->sandbox_folder);
    return app->per_data_folder ? JoinPath(folder, data_folder) : folder;
}

std::string FlatpakAppFolder(const FlatpakEngine& engine, const std::string& home,
                             const std::string& system_installation) {
    const std::string installation =
        engine.per_user ? JoinPath(JoinPath(JoinPath(home, ".local"), "share"), "flatpak")
                        : system_installation;
    return JoinPath(JoinPath(JoinPath(JoinPath(installation, "app"), engine.id), "current"),
                    "active");
}

std::string DataMarkerOf(Game game) { return JoinPath(data_folder_of(game), "pak0.pak"); }

std::string ReadOnlyGrant(const std::string& folder) {
    std::string grant = "--filesystem=";
    // "/data/Backup:2023" becomes "--filesystem=/data/Backup\:2023:ro"; the last colon stays bare
    // because it starts the access.
    for (char c : folder) {
        if (c == '\\' || c == ':') grant += '\\';
        grant += c;
    }
    return grant + ":ro";
}

std::vector<std::string> PathFolders() {
    std::vector<std::string> folders;
    const std::string path = platform::environment_variable("PATH");
    // The "<=" lets a PATH that is empty or ends in a colon give a last, empty entry; "/a::/b"
    // gives "/a", "" and "/b". After the last entry `at` is one past the size, which ends the
    // loop.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        folders.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

std::string FindFlatpakProgram(const std::vector<std::string>& path_folders) {
    for (const std::string& folder : path_folders) {
        if (folder.empty() || folder[0] != '/') continue;  // a relative PATH entry is no place
        const std::string program = JoinPath(folder, "flatpak");
        if (!platform::file_exists(program) || platform::directory_exists(program)) continue;
        // The folder counts as much as the file: whoever may write to it can put another program
        // under the same name.
        if (platform::why_untrusted(folder).empty() && platform::why_untrusted(program).empty())
            return program;
    }
    return "";
}

std::vector<FoundProgram> FindFlatpakEngines(const std::string& home,
                                             const std::string& system_installation,
                                             const std::string& flatpak_program,
                                             const std::vector<GameFolder>& folders) {
    std::vector<FoundProgram> found;
    if (flatpak_program.empty() || home.empty()) return found;
    for (const FlatpakApp& app : kFlatpakApps) {
        for (bool per_user : {true, false}) {
            const FlatpakEngine engine{per_user, app.id};
            const std::string installed = FlatpakAppFolder(engine, home, system_installation);
            if (!platform::directory_exists(installed) ||
                !platform::why_untrusted(installed).empty())
                continue;
            // The sandbox's own data first: the engine finds it without being told.
            const std::string marker = DataMarkerOf(app.game);
            // The marker brings its own data folder, so ezQuake's is sought in ".ezquake/id1"
            // although SandboxDataFolder gives ".ezquake" alone for it.
            const std::string own = JoinPath(
                JoinPath(SandboxHome(engine, home), app.sandbox_folder), marker);
            std::string data;
            if (!platform::file_exists(own)) {
                for (const GameFolder& folder : folders) {
                    const std::string data_folder = JoinPath(folder.path, data_folder_of(app.game));
                    if (platform::file_exists(JoinPath(folder.path, marker)) &&
                        platform::why_untrusted(folder.path).empty() &&
                        platform::why_untrusted(data_folder).empty()) {
                        data = folder.path;
                        break;
                    }
                }
                if (data.empty()) continue;  // nothing to play with
            }
            found.push_back({app.game, FlatpakSetting(engine), SandboxHome(engine, home),
                             ProgramKind::SourcePort, false, data});
            // Reached only once an engine was added; a player's installation passed over above
            // still leaves the system's to be tried.
            break;  // the player's own installation comes first
        }
    }
    return found;
}

}  // namespace games
