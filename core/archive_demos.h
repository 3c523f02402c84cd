// The demos in a zip archive that players download: match packs, release packs with a text file.
#pragma once

#include <string>
#include <vector>

namespace core {

// True when a file name ends in a demo extension Reelrun plays (.dem, .qwd, .mvd, .dm2, .cin,
// and .gz after .dem, .qwd, .mvd or .dm2), in any letter case.
bool IsDemoName(const std::string& name);

// The names of the archive's members that are demos by their names, in the archive's order. A
// damaged archive, or a demo whose name leads out of the folder it would be unpacked into, is a
// DamagedDemo that says so.
std::vector<std::string> DemosInArchive(const std::string& archive_path);

inline constexpr const char* kNoDemoInArchiveMessage = "This archive holds no demo Reelrun knows.";

}  // namespace core
