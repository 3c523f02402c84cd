// What only the system can tell or do for the fake game.
#pragma once

#include <string>

// The command line exactly as the system holds it (argv joined by blanks where there is no such
// thing).
std::string raw_command_line();
// Whether Reelrun's splash window is on the screen while the game runs: "visible topmost",
// "visible", "hidden", "none", or "unknown" where it cannot be told.
std::string splash_state();
// Starts a copy of this program with the same command line, REELRUN_FAKE_GAME_LAUNCHER removed
// from its environment, and does not wait for it: the fake game acting as a game's launcher.
void start_copy_of_self();
// Shows a window of the game's own, as an engine does once it has started; nothing where the
// system has no windows.
void show_game_window();
