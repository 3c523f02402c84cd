// The one rule for a folder name that goes onto a game's command line (after "-game" or "+set
// game"): anything else could split into more arguments there, or reach outside the game's folder.
#pragma once

#include <algorithm>
#include <string>

namespace core {

// A plain directory name: letters, digits, "_", "-" and ".", not beginning with "." or "-".
inline bool IsPlainDirName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

}  // namespace core
