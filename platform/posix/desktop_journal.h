// What the Linux stand-in for the desktop records, for native tests.
#pragma once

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
// The registry values registry_read finds, by "key|value"; empty at first.
std::map<std::string, RegistryValue>& registry();

}  // namespace platform::posix
