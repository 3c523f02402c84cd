// The game stores' files: Steam's library list and app manifests, and Epic's manifests. Any text
// is read or skipped, and what is read keeps the readers' promises. The first byte picks the
// reader.
#include <string>

#include "games/store_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            for (const std::string& library : games::SteamLibraryFolders(text))
                if (library.empty()) __builtin_trap();
            break;
        case 1: {
            // One folder name inside steamapps\common, never a way out of it.
            const std::string dir = games::SteamInstallDir(text);
            if (dir == "." || dir == ".." || dir.find_first_of("\\/:") != std::string::npos)
                __builtin_trap();
            break;
        }
        case 2:
            games::EpicInstallLocation(text);
            break;
    }
    return 0;
}
