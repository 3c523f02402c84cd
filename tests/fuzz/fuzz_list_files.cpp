// The demo list's cache and its watched demos, as any file in the user's cache folder may hold
// anything: each text is read whole or taken as empty, and what is read is written back to a text
// that reads the same. The first byte picks the reader.
#include <string>

#include "library/list_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        const auto keys = library::ParseWatched(text);
        if (library::ParseWatched(library::WatchedText(keys)) != keys) __builtin_trap();
        return 0;
    }
    const auto files = library::ParseCache(text);
    const auto again = library::ParseCache(library::CacheText(files));
    if (again.size() != files.size()) __builtin_trap();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto &a = files[i], &b = again[i];
        if (a.path != b.path || a.size != b.size || a.modified_seconds != b.modified_seconds ||
            a.demos.size() != b.demos.size())
            __builtin_trap();
        for (std::size_t d = 0; d < a.demos.size(); ++d) {
            const auto &x = a.demos[d], &y = b.demos[d];
            if (x.member != y.member || x.name != y.name || x.summary.game != y.summary.game ||
                x.summary.map != y.summary.map || x.summary.players != y.summary.players ||
                x.summary.length != y.summary.length || x.summary.seconds != y.summary.seconds ||
                x.summary.pov != y.summary.pov || x.size != y.size)
                __builtin_trap();
            if (x.name.size() > library::kMaxFieldBytes) __builtin_trap();
        }
    }
    return 0;
}
