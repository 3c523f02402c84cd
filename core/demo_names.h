// What a file's name says about a demo: its extension as the detector reads it, whether it is
// kept compressed, whether an archive's member is a demo at all.
#pragma once

#include <string>

namespace core {

// True when `path` ends in ".gz" (any letter case) after one of the demo extensions that are
// kept compressed: "dem", "qwd", "dm2", "mvd" or "mvd2".
bool IsCompressedDemo(const std::string& path);

// The demo's extension as the detector reads it, in lower case: the path's last three characters
// ("mvd2" for a Quake II multi-view demo), or for a compressed demo the same before ".gz".
std::string DemoExtension(const std::string& path);

// True when a file name ends in a demo extension Reelrun plays (.dem, .qwd, .mvd, .mvd2, .dm2,
// .cin, and .gz after .dem, .qwd, .mvd, .mvd2 or .dm2), in any letter case.
bool IsDemoName(const std::string& name);

// True when a file name (without its folder) is one a game is given its demo under:
// "tempdemo." and a demo extension, in any letter case. Such a file is Reelrun's own copy of a
// demo that plays, never one of the player's.
bool IsStagedDemoName(const std::string& name);

}  // namespace core
