// What only the system can tell the fake game about how it was started.
#pragma once

#include <string>

// The command line exactly as the system holds it (argv joined by blanks where there is no such
// thing).
std::string raw_command_line();
// Whether Reelrun's splash window is on the screen while the game runs: "visible topmost",
// "visible", "hidden", "none", or "unknown" where it cannot be told.
std::string splash_state();
