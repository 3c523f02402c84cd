// Readers of the files in which game stores note where they put games: Steam's library list
// (libraryfolders.vdf) and app manifests (appmanifest_<id>.acf), in Valve's KeyValues text, and
// the Epic Games launcher's manifests (*.item, JSON). Outside input: anything malformed is read
// as nothing, never an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace games {

// One entry of a KeyValues text: a key with a text value, or with a block of entries.
struct KeyValue {
    std::string key;
    std::string value;
    std::vector<KeyValue> block;
    bool is_block = false;
    // The first entry of the block with `key`, in any letter case; nullptr when there is none.
    const KeyValue* find(std::string_view key) const;
};

// The top-level entries of a KeyValues text ("key" "value" and "key" { ... }, with quoted or bare
// tokens, \\ \" \n \t escapes and // comments); nothing when the text is not well-formed.
std::optional<std::vector<KeyValue>> ParseKeyValues(std::string_view text);

// The library folders that Steam's libraryfolders.vdf lists: today's form ("libraryfolders",
// numbered blocks with a "path") and the older one (numbered keys whose values are the paths).
std::vector<std::string> SteamLibraryFolders(std::string_view vdf);

// The folder name under steamapps\common that an app manifest gives ("installdir"); empty when
// there is none, or when it is not one plain folder name.
std::string SteamInstallDir(std::string_view acf);

// Where an Epic Games launcher manifest says the game is ("InstallLocation"); empty when the text
// is not such a manifest.
std::string EpicInstallLocation(std::string_view manifest);

}  // namespace games
