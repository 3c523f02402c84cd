// Where the games are: the stores' records, the usual folders, and the programs beside the data.
#include "games/game_discovery.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <tuple>

#include "core/join_path.h"
#include "core/lower_case.h"
#include "games/flatpak_engines.h"
#include "games/store_files.h"
#include "platform/platform.h"

namespace games {

namespace {

struct KnownProgram {
    const char* name;  // the file name, in lower case
    Game game;
    const char* data_folder;
    ProgramKind kind;
};

using K = ProgramKind;

// Within a kind, the order in which one game's programs are offered. A QuakeWorld client named
// as one of 1997 is taken for today's 2.2 unless its name says 2.1.
constexpr KnownProgram kPrograms[] = {
    {"quakespasm.exe", Game::Q, "id1", K::SourcePort},
    {"quakespasm-sdl2.exe", Game::Q, "id1", K::SourcePort},
    {"ironwail.exe", Game::Q, "id1", K::SourcePort},
    {"vkquake.exe", Game::Q, "id1", K::SourcePort},
    {"darkplaces.exe", Game::Q, "id1", K::SourcePort},
    {"darkplaces-sdl.exe", Game::Q, "id1", K::SourcePort},
    {"fteqw64.exe", Game::Q, "id1", K::SourcePort},
    {"fteqw.exe", Game::Q, "id1", K::SourcePort},
    {"joequake-gl.exe", Game::Q, "id1", K::SourcePort},
    {"joequake.exe", Game::Q, "id1", K::SourcePort},
    {"glquake.exe", Game::Q, "id1", K::Original},
    {"winquake.exe", Game::Q, "id1", K::Original},
    {"quake.exe", Game::Q, "id1", K::Original},  // only a Windows program (see is_windows_program)
    {"quake_x64_steam.exe", Game::Q, "id1", K::Rerelease},
    {"quake_x64.exe", Game::Q, "id1", K::Rerelease},
    {"ezquake.exe", Game::QW22, "id1", K::SourcePort},
    {"ezquake-gl.exe", Game::QW22, "id1", K::SourcePort},
    {"fteqw64.exe", Game::QW22, "id1", K::SourcePort},
    {"fteqw.exe", Game::QW22, "id1", K::SourcePort},
    {"glqwcl.exe", Game::QW22, "id1", K::Original},
    {"qwcl.exe", Game::QW22, "id1", K::Original},
    {"glqwcl21.exe", Game::QW21, "id1", K::Original},
    {"qwcl21.exe", Game::QW21, "id1", K::Original},
    {"q2pro.exe", Game::Q2, "baseq2", K::SourcePort},
    {"q2rtx.exe", Game::Q2, "baseq2", K::SourcePort},
    {"yquake2.exe", Game::Q2, "baseq2", K::SourcePort},
    {"kmquake2.exe", Game::Q2, "baseq2", K::SourcePort},
    {"r1q2.exe", Game::Q2, "baseq2", K::SourcePort},
    {"quake2.exe", Game::Q2, "baseq2", K::Original},  // the original, or Yamagi Quake II's
    {"quake2ex_steam.exe", Game::Q2, "baseq2", K::Rerelease},
    {"quake2ex.exe", Game::Q2, "baseq2", K::Rerelease},
    {"glh2.exe", Game::H2, "data1", K::Original},  // Hexen II's own, or Hammer of Thyrion's
    {"h2.exe", Game::H2, "data1", K::Original},
    {"glh2mp.exe", Game::H2, "portals", K::Original},
    {"h2mp.exe", Game::H2, "portals", K::Original},
    {"glhwcl.exe", Game::HW, "data1", K::Original},
    {"hwcl.exe", Game::HW, "data1", K::Original},
    {"sin.exe", Game::SIN, "base", K::Original},
};

using core::JoinPath;

// The first `most` bytes of a file (a store's record is a few kilobytes); empty when it cannot be
// read.
std::string read_small_file(const std::string& path, std::uint64_t most = 1 << 20) {
    try {
        if (!platform::file_exists(path)) return "";
        platform::File file = platform::File::open_read(path);
        std::string text(static_cast<std::size_t>(std::min(file.length(), most)), '\0');
        text.resize(file.read(text.data(), text.size()));
        return text;
    } catch (const platform::Failure&) {
        return "";  // unreadable: as if it were not there
    }
}

// A DOS program (the Quake of 1996) has no "PE" header; 64-bit Windows cannot start it.
bool is_windows_program(const std::string& path) {
    const std::string head = read_small_file(path, 4096);
    if (head.size() < 0x40 || head.compare(0, 2, "MZ") != 0) return false;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(head[at]); };
    const std::size_t header = byte(0x3c) | byte(0x3d) << 8 | byte(0x3e) << 16;
    return header + 4 <= head.size() && head.compare(header, 4, std::string("PE\0\0", 4)) == 0;
}

// The path of `name` in `folder` as it is stored there, in any letter case; empty when it is not.
std::string stored_name(const std::string& folder, const std::string& name) {
    const std::string found = platform::find_file_name(JoinPath(folder, name));
    return found.empty() ? "" : JoinPath(folder, found);
}

// A path as the system spells it: Steam keeps its own folder with "/" (c:/program files
// (x86)/steam), which Windows takes but the user should not see.
std::string system_spelling(std::string path) {
    if (platform::separator() == '\\') std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// True the first time a folder that is there comes by, however its path is spelled.
bool first_time(std::vector<std::string>& seen, const std::string& folder) {
    if (folder.empty() || !platform::directory_exists(folder)) return false;
    const std::string identity = platform::folder_identity(folder).value_or(core::LowerCase(folder));
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) return false;
    seen.push_back(identity);
    return true;
}

void add_once(std::vector<GameFolder>& folders, std::vector<std::string>& seen,
              const std::string& found, bool registered) {
    const std::string folder = system_spelling(found);
    if (IsNetworkPath(folder)) return;  // not even looked at: see IsNetworkPath
    if (first_time(seen, folder)) folders.push_back({folder, registered});
}

void look_in_steam_library(const std::string& library, std::vector<GameFolder>& folders,
                           std::vector<std::string>& seen) {
    const std::string steamapps = JoinPath(library, "steamapps");
    const std::string common = JoinPath(steamapps, "common");
    for (int id : kSteamAppIds) {
        const std::string manifest = JoinPath(steamapps, "appmanifest_" + std::to_string(id) + ".acf");
        const std::string dir = SteamInstallDir(read_small_file(manifest));
        if (!dir.empty()) add_once(folders, seen, JoinPath(common, dir), true);
    }
    // Games whose ids are not known here (Sin, the mission packs), and source ports unpacked
    // beside the games.
    std::vector<std::string> names = platform::folders_in(common);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) add_once(folders, seen, JoinPath(common, name), true);
}

}  // namespace

bool IsNetworkPath(const std::string& path) {
    const auto separator = [&](std::size_t at) {
        return at < path.size() && (path[at] == '/' || path[at] == '\\');
    };
    if (!separator(0) || !separator(1)) return false;
    // \\?\C:\... is a local path in its long form; \\?\UNC\server\... and every other
    // \\-path (a server, a device) is not a folder of this machine's drives.
    const bool long_form = path.size() >= 4 && path[2] == '?' && separator(3);
    return !(long_form && path.size() >= 6 && std::isalpha(static_cast<unsigned char>(path[4])) &&
             path[5] == ':');
}

std::vector<GameFolder> GameFoldersIn(const PlacesToLook& places) {
    std::vector<GameFolder> folders;
    std::vector<std::string> seen;
    for (const std::string& steam_as_found : places.steam_folders) {
        const std::string steam = system_spelling(steam_as_found);
        if (steam.empty() || IsNetworkPath(steam) || !platform::directory_exists(steam)) continue;
        std::vector<std::string> libraries{steam};
        for (const std::string& library : SteamLibraryFolders(read_small_file(
                 JoinPath(JoinPath(steam, "steamapps"), "libraryfolders.vdf"))))
            libraries.push_back(system_spelling(library));
        std::vector<std::string> libraries_seen;
        for (const std::string& library : libraries)
            if (!IsNetworkPath(library) && first_time(libraries_seen, library))
                look_in_steam_library(library, folders, seen);
    }
    for (const std::string& gog : places.gog_game_folders) add_once(folders, seen, gog, true);
    if (!places.epic_manifests.empty()) {
        std::vector<std::string> manifests = platform::files_ending_with(places.epic_manifests, ".item");
        std::sort(manifests.begin(), manifests.end());
        for (const std::string& manifest : manifests)
            add_once(folders, seen,
                     EpicInstallLocation(read_small_file(JoinPath(places.epic_manifests, manifest))),
                     true);
    }
    for (const std::string& folder : places.folders) add_once(folders, seen, folder, false);
    for (const std::string& parent : places.parents) {
        std::vector<std::string> names = platform::folders_in(parent);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) add_once(folders, seen, JoinPath(parent, name), false);
    }
    return folders;
}

namespace {

// The programs of the table in `home` whose data folder is beside them: the re-releases' only in
// a re-release's own folder, every other one only outside it. Each data folder is looked for once.
void find_programs_in(const std::string& home, bool rerelease, bool registered,
                      std::vector<FoundProgram>& found) {
    // Anyone may make a folder at a drive's root or in C:\Games: a program another account put
    // there would run as the player.
    if (!platform::why_untrusted(home).empty()) return;
    std::map<std::string, bool> data_folder_there;
    for (const KnownProgram& program : kPrograms) {
        if ((program.kind == K::Rerelease) != rerelease) continue;
        auto [data, first] = data_folder_there.try_emplace(program.data_folder, false);
        if (first) data->second = platform::directory_exists(stored_name(home, program.data_folder));
        if (!data->second) continue;
        const std::string file = stored_name(home, program.name);
        if (file.empty() || platform::directory_exists(file)) continue;
        if (std::string(program.name) == "quake.exe" && !is_windows_program(file)) continue;
        if (!platform::why_untrusted(file).empty()) continue;
        found.push_back({program.game, file, home, program.kind, registered});
    }
}

}  // namespace

std::vector<FoundProgram> FindPrograms(const std::vector<GameFolder>& folders) {
    std::vector<FoundProgram> found;
    for (const GameFolder& folder : folders) {
        find_programs_in(folder.path, false, folder.registered, found);
        // A re-release keeps its program and data in a folder of its own inside the game's.
        const std::string rerelease = stored_name(folder.path, "rerelease");
        if (!rerelease.empty()) find_programs_in(rerelease, true, folder.registered, found);
    }
    std::stable_sort(found.begin(), found.end(), [](const FoundProgram& a, const FoundProgram& b) {
        if (a.registered != b.registered) return a.registered;
        return a.kind < b.kind;
    });
    return found;
}

namespace {

// Engines by their Unix names, best first within a game (Q2PRO plays every Quake II demo,
// multi-view ones too). "quake2" is Yamagi Quake II's only in
// its own folder: /usr/games/quake2 is game-data-packager's launcher, which takes no demo.
struct UnixEngine {
    const char* name;
    Game game;
    bool only_in_yamagi_folder = false;
};

constexpr UnixEngine kUnixEngines[] = {
    {"quakespasm", Game::Q},      {"ironwail", Game::Q},   {"vkquake", Game::Q},
    {"darkplaces", Game::Q},      {"fteqw", Game::Q},      {"ezquake", Game::QW22},
    {"fteqw", Game::QW22},        {"q2pro", Game::Q2},     {"yquake2", Game::Q2},
    {"quake2", Game::Q2, true},
};

const char* data_folder_of(Game game) {
    switch (game) {
        case Game::Q2: return "baseq2";
        case Game::H2:
        case Game::HW: return "data1";
        case Game::SIN: return "base";
        default: return "id1";
    }
}

}  // namespace

std::vector<FoundProgram> FindEngines(const std::vector<std::string>& engine_folders,
                                      const std::vector<GameFolder>& folders) {
    std::vector<FoundProgram> found;
    for (const UnixEngine& engine : kUnixEngines) {
        const bool game_taken = std::any_of(found.begin(), found.end(), [&](const FoundProgram& f) {
            return f.game == engine.game;
        });
        if (game_taken) continue;
        for (const std::string& folder : engine_folders) {
            if (engine.only_in_yamagi_folder &&
                core::LowerCase(folder).find("yamagi") == std::string::npos)
                continue;
            const std::string program = JoinPath(folder, engine.name);
            if (!platform::file_exists(program) || platform::directory_exists(program)) continue;
            if (!platform::why_untrusted(folder).empty() ||
                !platform::why_untrusted(program).empty())
                continue;
            // The data: registered folders come first in `folders`, as GameFoldersIn gives them.
            // Data that other accounts may change is no place to stage in, nor to play from.
            const auto data = std::find_if(folders.begin(), folders.end(), [&](const GameFolder& f) {
                const std::string data_folder = JoinPath(f.path, data_folder_of(engine.game));
                return platform::directory_exists(data_folder) &&
                       platform::why_untrusted(f.path).empty() &&
                       platform::why_untrusted(data_folder).empty();
            });
            if (data == folders.end()) break;
            found.push_back({engine.game, program, folder, ProgramKind::SourcePort,
                             data->registered, data->path});
            break;
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const FoundProgram& a, const FoundProgram& b) {
        return a.registered && !b.registered;
    });
    return found;
}

std::vector<FoundProgram> ProgramsFor(const std::vector<FoundProgram>& found, Game game) {
    std::vector<FoundProgram> programs;
    std::copy_if(found.begin(), found.end(), std::back_inserter(programs),
                 [&](const FoundProgram& program) { return program.game == game; });
    return programs;
}

PlacesToLook PlacesOfThisMachine() {
    PlacesToLook places;
    for (const auto& [root, key, value] :
         {std::tuple{platform::RegistryRoot::CurrentUser, "Software\\Valve\\Steam", "SteamPath"},
          std::tuple{platform::RegistryRoot::LocalMachine32, "SOFTWARE\\Valve\\Steam",
                     "InstallPath"}}) {
        const std::string steam = platform::registry_text(root, key, value);
        if (!steam.empty()) places.steam_folders.push_back(steam);
    }
    const std::string gog = "SOFTWARE\\GOG.com\\Games";
    for (const std::string& game : platform::registry_subkeys(platform::RegistryRoot::LocalMachine32, gog)) {
        const std::string path =
            platform::registry_text(platform::RegistryRoot::LocalMachine32, gog + "\\" + game, "path");
        if (!path.empty()) places.gog_game_folders.push_back(path);
    }
    const std::string program_data = platform::environment_variable("ProgramData");
    if (!program_data.empty())
        places.epic_manifests =
            JoinPath(JoinPath(JoinPath(JoinPath(program_data, "Epic"), "EpicGamesLauncher"), "Data"), "Manifests");
    const std::string system_drive = platform::environment_variable("SystemDrive");
    if (!system_drive.empty()) {
        const std::string root = system_drive + platform::separator();
        places.folders.push_back(JoinPath(root, "Quake"));
        places.folders.push_back(JoinPath(root, "Quake2"));
        places.parents.push_back(JoinPath(root, "Games"));
    }
    const std::string profile = platform::environment_variable("USERPROFILE");
    if (!profile.empty()) places.parents.push_back(JoinPath(profile, "Games"));
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)"}) {
        const std::string folder = platform::environment_variable(name);
        if (!folder.empty()) places.parents.push_back(folder);
    }
    for (const std::string& drive : platform::fixed_drive_roots()) places.parents.push_back(drive);
    // A Unix system's own places; Windows has no home of these (Wine's Z: drive shows the host's
    // folders, which are no games of Windows).
    const std::string home = platform::user_home();
    if (home.empty()) return places;
    for (const char* steam : {".steam/steam", ".local/share/Steam",
                              ".var/app/com.valvesoftware.Steam/.local/share/Steam"})
        places.steam_folders.push_back(JoinPath(home, steam));
    for (const char* folder : {"/usr/share/games/quake", "/usr/share/games/quake2"})
        places.folders.push_back(folder);
    for (const char* folder : {".quakespasm", ".darkplaces", ".ezquake", ".yq2", ".q2pro"})
        places.folders.push_back(JoinPath(home, folder));
    // The player's own engines first. Debian's ezQuake in /usr/games is a script that sets a base
    // folder of its own: the engine itself comes before it.
    places.engine_folders = {JoinPath(home, ".local/bin"), "/usr/lib/games/ezquake",
                             "/usr/lib/yamagi-quake2", "/usr/games", "/usr/bin", "/usr/local/bin"};
    return places;
}

std::vector<FoundProgram> FindGames() {
    const PlacesToLook places = PlacesOfThisMachine();
    const std::vector<GameFolder> folders = GameFoldersIn(places);
    // On a Unix system the games' programs are engines apart from the data, those installed with
    // Flatpak after the others; Windows programs found beside the data there would not run.
    if (places.engine_folders.empty()) return FindPrograms(folders);
    std::vector<FoundProgram> found = FindEngines(places.engine_folders, folders);
    for (FoundProgram& engine : FindFlatpakEngines(platform::user_home(), kSystemFlatpakFolder,
                                                   FindFlatpakProgram(PathFolders()), folders))
        found.push_back(std::move(engine));
    return found;
}

std::string DescribeFound(const FoundProgram& found) {
    if (const auto flatpak = FlatpakEngineOf(found.path)) {
        const FlatpakApp* app = FlatpakAppOf(flatpak->id);
        const std::string data = !found.data.empty()
                                     ? found.data
                                     : JoinPath(found.folder, app->sandbox_folder);
        return data + ", played by " + app->engine + " (Flatpak)";
    }
    if (!found.data.empty()) return found.data + ", played by " + found.path;
    // The program sits in its folder: its name is what follows the folder and a separator.
    const bool inside = found.path.size() > found.folder.size() + 1 &&
                        found.path.compare(0, found.folder.size(), found.folder) == 0;
    const std::string name = inside ? found.path.substr(found.folder.size() + 1) : found.path;
    std::string text = found.folder + " (" + name + ")";
    if (found.kind == ProgramKind::Rerelease)
        text += ", the re-release's own program, which Reelrun has not been tried with";
    return text;
}

}  // namespace games
