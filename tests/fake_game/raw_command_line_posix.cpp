// The fake game's view of its start on Linux.
#include <fstream>
#include <sstream>

#include "fake_game/raw_command_line.h"

std::string raw_command_line() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    for (char& c : text)
        if (c == '\0') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string splash_state() { return "unknown"; }
