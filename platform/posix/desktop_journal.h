// What the Linux stand-in for the desktop records, for native tests, and what a desktop backend
// lends the POSIX process code.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::posix {

// "message: <text>", "question: <text>", "topmost", "hide", "timer <ms>", in the order they came.
std::vector<std::string>& desktop_journal();
// Answers for the next ask_yes_no_cancel calls, first one first; No when none is left.
std::vector<Answer>& answers();
void set_command_line(const std::string& text);
// The command line from the entry point's arguments. One argument is the command line as it
// stands (a path with blanks, or "-mod" and a path); several (files given together) are joined
// as Windows joins them, a path with blanks quoted.
void set_command_line(int argc, char** argv);
// The registry values registry_read finds, by "key|value"; empty at first.
std::map<std::string, RegistryValue>& registry();
// A step of the desktop's event loop, run every few milliseconds while run_and_wait waits for a
// game, with the seconds since the game started; none without windows (the console stand-in).
std::function<void(double seconds)>& while_a_game_runs();

}  // namespace platform::posix
