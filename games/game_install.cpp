// Reading the settings file into the seven game locations.
#include "games/game_install.h"

#include "core/lower_case.h"
#include "games/flatpak_engines.h"
#include "platform/platform.h"

namespace games {

void SplitInstallPath(GameInstall& install, char separator) {
    // A Flatpak app is no file: the app's id is its program, the whole location its place.
    if (const auto app = FlatpakEngineOf(install.Path)) {
        install.Exe = app->id;
        install.Dir = install.Path;
        return;
    }
    // Windows takes "/" between folders as well as "\\".
    const std::size_t cut = install.Path.find_last_of(separator == '\\' ? "\\/" : "/");
    if (cut == std::string::npos) return;
    install.Exe = install.Path.substr(cut + 1);
    // A game at a root keeps the root's separator: "E:" alone would name the drive's current
    // folder, and "" no folder at all.
    const bool root = cut == 0 || (cut == 2 && install.Path[1] == ':');
    install.Dir = install.Path.substr(0, root ? cut + 1 : cut);
}

void LoadIniFile(GameInstalls& installs, const std::string& program_dir) {
    const std::string ini_path = program_dir + platform::separator() + kSettingsFile;
    for (const SettingsKey& row : kSettingsKeys) {
        GameInstall& install = installs[static_cast<std::size_t>(row.game)];
        install.Path = platform::ini_read(kSettingsSection, row.key, ini_path);
        install.Data = platform::ini_read(kSettingsSection, std::string(row.key) + kDataKeySuffix,
                                          ini_path);
    }
    for (GameInstall& install : installs) SplitInstallPath(install, platform::separator());
}

DemoEnd ReadDemoEnd(const std::string& program_dir) {
    const std::string value = platform::ini_read(
        kSettingsSection, kDemoEndKey, program_dir + platform::separator() + kSettingsFile);
    // Written by Options as "Stay"; a hand-edited file may use any letter case.
    return core::LowerCase(value) == "stay" ? DemoEnd::StayInGame : DemoEnd::QuitGame;
}

}  // namespace games
