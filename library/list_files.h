// The demo list's own files in the user's cache folder: what was read of each file (so that the
// next start shows the list without opening a demo), and the demos played to their end. Both
// are outside input when read: bounded, checked line by line, and taken as empty when damaged
// (the list is read afresh and the file written anew).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_demo.h"

namespace library {

inline constexpr const char* kCacheFileName = "demo-list.cache";
inline constexpr const char* kWatchedFileName = "watched-demos";
// Larger files are damaged: ten thousand demos take about 2 MiB.
inline constexpr std::uint64_t kMaxListFileBytes = 64 << 20;
// A longer name, map, list of players ... is damage.
inline constexpr std::size_t kMaxFieldBytes = 4096;

std::string CacheText(const std::vector<LibraryFile>& files);
// The files a cache's text holds; none when its shape is damaged; a file whose own record is
// damaged is left out (and read again).
std::vector<LibraryFile> ParseCache(std::string_view text);

// A file's records in a cache's text as they stand there, and what tells the file: what a
// reading keeps of a file that has not changed, to write it again as it was.
struct CachedRecords {
    std::string path;
    std::uint64_t size;
    std::int64_t modified_seconds;
    std::string_view text;  // its "F" line and its "D" lines, each with its line end
};
std::vector<CachedRecords> CachedRecordsOf(std::string_view text);
// A file's records for the cache; nothing when a field is longer than the reader takes.
std::optional<std::string> FileRecords(const LibraryFile& file);
// A cache's text of such records, in their order.
std::string CacheTextOf(const std::vector<std::string_view>& records);

// A demo played to its end, as it was then: a renamed or changed file is another demo.
std::string WatchedKey(const std::string& path, int member, std::uint64_t size,
                       std::int64_t modified_seconds);
std::string WatchedText(const std::set<std::string>& keys);
std::set<std::string> ParseWatched(std::string_view text);

// The text of a list file, or empty when it is missing, cannot be read or is larger than
// kMaxListFileBytes.
std::string ReadListFile(const std::string& path);

// Adds a demo to the watched ones kept in `cache_folder`; a file that cannot be written is
// passed over (the mark is a convenience, never worth a message).
void MarkWatched(const std::string& cache_folder, const std::string& key);

}  // namespace library
