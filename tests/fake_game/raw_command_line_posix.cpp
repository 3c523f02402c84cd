// The fake game's view of its start on Linux.
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_game/raw_command_line.h"

// Reads the program's own arguments from /proc/self/cmdline, where each ends in a zero byte,
// either as one line of text or as a list for starting a copy. The splash and window functions
// only fill their places here.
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

void show_game_window() {}

extern char** environ;

void start_copy_of_self() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    std::vector<char*> argv;
    // These point into the strings of words, which must not change until the spawn; the null
    // pointer marks the list's end.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::unsetenv("REELRUN_FAKE_GAME_LAUNCHER");
    pid_t pid = 0;
    ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
}
