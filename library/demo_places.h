// Where the player's demos are: the folders the list looks in, and the demo files found in them.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "games/settings.h"

namespace library {

// The folders the list looks in without being told: each set-up game's folder (its data folder,
// which holds its mods and their demos), its engine's folder in the player's home and a Flatpak
// app's folder; the user's Downloads folder; and the folders the player added. Without a
// folder that is inside another of them.
std::vector<std::string> DefaultPlaces(const games::Settings& settings);

// The folders the player added to the list, kept in the settings file's [Demos] section.
std::vector<std::string> AddedFolders(const std::string& settings_folder);
void SaveAddedFolders(const std::string& settings_folder, const std::vector<std::string>& folders);

// The folders less those inside another of them, and less repeats, in their order.
std::vector<std::string> OutermostFolders(const std::vector<std::string>& folders);

struct FoundFile {
    std::string path;
    std::uint64_t size;
    std::int64_t modified_seconds;
};

struct FoundFiles {
    std::vector<FoundFile> files;      // the demo files and packs, each once
    std::vector<std::string> passed_over;  // folders of another account, or others may change
};

// The demo files and packs (.zip, .dz) in `folders` and every folder inside them. A link is
// never followed (it could lead anywhere, or round in a circle); a folder that is not the
// player's (nor the system's) is passed over, as discovery passes over programs there. Bounded:
// so many folders deep, so many names in all. Ends early, with what was found, once `stop` is
// requested. `found` hears of each file as the walk comes to it, so that it can be read at once.
using OnFoundFile = std::function<void(const FoundFile&)>;
FoundFiles FindDemoFiles(const std::vector<std::string>& folders, std::stop_token stop = {},
                         const OnFoundFile& found = {});

// The section of the settings file that keeps the list's own settings.
inline constexpr const char* kLibrarySection = "Demos";

}  // namespace library
