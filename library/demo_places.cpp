// The list's folders and the walk through them.
#include "library/demo_places.h"

#include <algorithm>
#include <set>

#include "archives/archive.h"
#include "core/demo_names.h"
#include "games/engines.h"
#include "games/flatpak_engines.h"
#include "platform/platform.h"

namespace library {

namespace {

// Deeper folders are not demo folders: a mod's demos sit two or three folders down.
constexpr int kMaxDepth = 24;
// Names looked at in all: a whole disk's worth of folders given as one is cut short.
constexpr std::size_t kMaxNames = 4'000'000;
constexpr int kMaxAddedFolders = 1000;

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.ends_with('/') || folder.ends_with(platform::separator())) return folder + name;
    return folder + platform::separator() + name;
}

std::string without_trailing_separator(std::string folder) {
    while (folder.size() > 1 && (folder.ends_with('/') || folder.ends_with('\\')) &&
           !folder.ends_with(":\\"))
        folder.pop_back();
    return folder;
}

// The text two spellings of one folder share where the system ignores letter case.
std::string comparable(std::string folder) {
    if (platform::file_names_ignore_case())
        for (char& c : folder)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    for (char& c : folder)
        if (c == '\\') c = '/';
    return folder;
}

}  // namespace

std::vector<std::string> OutermostFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> kept;
    for (const std::string& given : folders) {
        const std::string folder = without_trailing_separator(given);
        if (folder.empty()) continue;
        const std::string mine = comparable(folder) + '/';
        auto inside = [&](const std::string& other) {
            const std::string theirs = comparable(other) + '/';
            return mine.starts_with(theirs) || theirs.starts_with(mine);
        };
        auto found = std::find_if(kept.begin(), kept.end(), inside);
        if (found == kept.end()) {
            kept.push_back(folder);
        } else if (comparable(*found).size() > comparable(folder).size()) {
            // The new one holds one kept before: it takes that one's place, and others it holds go.
            *found = folder;
            kept.erase(std::remove_if(found + 1, kept.end(), inside), kept.end());
        }
    }
    return kept;
}

std::vector<std::string> AddedFolders(const std::string& settings_folder) {
    const std::string file = joined(settings_folder, games::kSettingsFile);
    std::vector<std::string> folders;
    for (int n = 1; n <= kMaxAddedFolders; ++n) {
        const std::string folder = platform::ini_read(kLibrarySection, "Folder" + std::to_string(n), file);
        if (folder.empty()) break;
        folders.push_back(folder);
    }
    return folders;
}

void SaveAddedFolders(const std::string& settings_folder, const std::vector<std::string>& folders) {
    const std::string file = joined(settings_folder, games::kSettingsFile);
    const std::size_t before = AddedFolders(settings_folder).size();
    for (std::size_t n = 0; n < std::max(before, folders.size()); ++n)
        // Quoted, as the settings' reader takes a value: blanks at its ends are the folder's.
        platform::ini_write(kLibrarySection, "Folder" + std::to_string(n + 1),
                            n < folders.size() ? "\"" + folders[n] + "\"" : "", file);
}

std::vector<std::string> DefaultPlaces(const games::Settings& settings) {
    std::vector<std::string> places;
    const std::string home = platform::user_home();
    for (const games::SettingsKey& key : games::kSettingsKeys) {
        const games::GameInstall& game = settings.install(key.game);
        if (game.Path.empty()) continue;
        if (const auto flatpak = games::FlatpakEngineOf(game); flatpak && !home.empty())
            places.push_back(games::SandboxHome(*flatpak, home));
        if (!game.DataFolder().empty()) places.push_back(game.DataFolder());
        const games::Engine engine = games::EngineOf(key.game, game);
        if (!engine.user_folder.empty() && !engine.sandboxed) {
            const std::string engine_home = platform::user_home(engine.home_of_account);
            if (!engine_home.empty()) places.push_back(joined(engine_home, engine.user_folder));
        }
    }
    if (const std::string downloads = platform::downloads_folder(); !downloads.empty())
        places.push_back(downloads);
    for (const std::string& folder : AddedFolders(settings.folders().settings))
        places.push_back(folder);
    return OutermostFolders(places);
}

namespace {

// A staged copy is listed nowhere: it is there only while its demo plays, and Reelrun never plays
// a file of that name.
bool is_listed_name(const std::string& name) {
    if (core::IsStagedDemoName(name)) return false;
    return core::IsDemoName(name) || archives::IsDemoArchive(name);
}

struct Walk {
    std::stop_token stop;
    const OnFoundFile& on_found;
    FoundFiles found;
    std::size_t names = 0;

    void folder(const std::string& path, int depth) {
        if (stop.stop_requested() || depth > kMaxDepth) return;
        if (!platform::why_untrusted(path).empty()) {
            found.passed_over.push_back(path);
            return;
        }
        std::vector<platform::FolderEntry> entries = platform::folder_entries(path);
        // A steady order, so that the list fills in the same way each time.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const platform::FolderEntry& entry : entries) {
            if (++names > kMaxNames || stop.stop_requested()) return;
            if (entry.kind == platform::FolderEntry::Kind::Folder)
                folder(joined(path, entry.name), depth + 1);
            else if (entry.kind == platform::FolderEntry::Kind::File && is_listed_name(entry.name)) {
                found.files.push_back({joined(path, entry.name), entry.size, entry.modified_seconds});
                if (on_found) on_found(found.files.back());
            }
        }
    }
};

}  // namespace

FoundFiles FindDemoFiles(const std::vector<std::string>& folders, std::stop_token stop,
                         const OnFoundFile& found) {
    Walk walk{std::move(stop), found, {}};
    for (const std::string& folder : OutermostFolders(folders))
        if (platform::directory_exists(folder)) walk.folder(folder, 0);
    return std::move(walk.found);
}

}  // namespace library
