// The game directory a Quake II or Sin demo was recorded in.
#pragma once

#include <string>

namespace launchers {

// Reads the zero-terminated game directory at byte 15 of the demo (after the block length and the
// server-data header). Only its first 9 bytes are looked at, so a name of 1 to 8 characters is
// found and a longer one is not. The name ends up on the game's command line, so anything but a
// plain directory name counts as the base game: the result is then empty.
std::string ReadRecordedGameDir(const std::string& demo_path);

}  // namespace launchers
