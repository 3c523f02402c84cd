// The demos in the archives players download: zip packs of matches and releases (often with a
// text file), DZip archives of speedruns (a co-op run's holds each player's view).
#pragma once

#include <string>
#include <vector>

namespace core {

// True when a file name ends in a demo extension Reelrun plays (.dem, .qwd, .mvd, .dm2, .cin,
// and .gz after .dem, .qwd, .mvd or .dm2), in any letter case.
bool IsDemoName(const std::string& name);

// True when the path names a zip or a DZip archive by its extension.
bool IsDemoArchive(const std::string& path);

// The names of the archive's members that are demos by their names, in the archive's order; a
// DZip archive inside a zip adds its demos as "<its name>/<the demo's name>". A damaged archive,
// or a demo whose name leads out of the folder it would be unpacked into, is a DamagedDemo that
// says so.
std::vector<std::string> DemosInArchive(const std::string& archive_path);

inline constexpr const char* kNoDemoInArchiveMessage = "This archive holds no demo Reelrun knows.";

}  // namespace core
