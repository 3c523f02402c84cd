// The engines Reelrun knows by name.
#include "games/engines.h"

#include "core/lower_case.h"
#include "games/flatpak_engines.h"

namespace games {

namespace {

std::string program_name_of(const GameInstall& install) {
    std::string name = core::LowerCase(install.Exe);
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

}  // namespace

Engine EngineOf(Game game, const GameInstall& install) {
    if (const auto flatpak = FlatpakEngineOf(install)) {
        const FlatpakApp* app = FlatpakAppOf(flatpak->id);
        const std::string sandbox = std::string(".var/app/") + app->id + "/" + app->sandbox_folder;
        return {app->base_folder_option, sandbox, app->per_data_folder, false, true};
    }
    const std::string name = program_name_of(install);
    // QuakeSpasm: "-basedir" (COM_InitFilesystem), and with its user folders <home>/.quakespasm/<dir>
    // searched after the base folder's own (COM_AddGameDirectory), the home being the account's
    // before $HOME (Sys_GetUserdir, getpwuid).
    if (name.starts_with("quakespasm")) return {"-basedir", ".quakespasm", true, true};
    // DarkPlaces: "-basedir" (FS_Init_Dir), and $HOME/.darkplaces/<dir> (FS_ChooseUserDir, in its
    // "home" mode, which Unix builds take) searched ahead of the base folder (FS_AddGameHierarchy).
    if (name.starts_with("darkplaces")) return {"-basedir", ".darkplaces"};
    // ezQuake: "-basedir" (FS_InitFilesystemEx); $HOME/.ezquake itself is searched ahead of the
    // base folder's id1, ezquake and qw (FS_AddHomeDirectory).
    if (name.starts_with("ezquake")) return {"-basedir", ".ezquake", false};
    // Yamagi Quake II: "-datadir" (FS_InitFilesystem; "+set basedir" is deprecated there), and
    // $HOME/.yq2/<dir> searched ahead (FS_BuildRawPath, Sys_GetHomeDir). Debian installs it as
    // /usr/lib/yamagi-quake2/quake2.
    const std::string folder = core::LowerCase(install.Dir);
    if (name.starts_with("yquake2") || name.starts_with("yamagi") ||
        (name == "quake2" && folder.find("yamagi") != std::string::npos))
        return {"-datadir", ".yq2"};
    // Q2PRO: "basedir" as Quake II's, read from the command line only; the Unix build keeps the
    // player's files in "homedir", $HOME/.q2pro, whose <dir> is searched ahead of the base folder's
    // (setup_base_paths, setup_game_paths; meson_options.txt). The Windows build has no homedir
    // unless one is set (src/windows/system.c).
    if (name.starts_with("q2pro")) {
        const bool windows_program = core::LowerCase(install.Exe).ends_with(".exe");
        return {"+set basedir", windows_program ? "" : ".q2pro"};
    }
    // id's own engines: Quake II's file system reads "basedir" as a variable, Quake's (and the
    // engines of Hexen II and Sin) take "-basedir".
    if (game == Game::Q2 || game == Game::SIN) return {"+set basedir", ""};
    return {"-basedir", ""};
}

bool PlaysQuake2MultiviewDemos(const GameInstall& install) {
    if (const auto flatpak = FlatpakEngineOf(install))
        return flatpak->id == std::string("com.github.skullernet.q2pro");
    const std::string name = program_name_of(install);
    return name.starts_with("q2pro") || name.starts_with("q2rtx");
}

std::string UserDataFolder(const Engine& engine, const std::string& home,
                           const std::string& data_folder, char separator) {
    if (engine.user_folder.empty() || home.empty()) return "";
    std::string folder = home;
    if (!folder.ends_with(separator)) folder += separator;
    folder += engine.user_folder;
    return engine.per_data_folder ? folder + separator + data_folder : folder;
}

}  // namespace games
