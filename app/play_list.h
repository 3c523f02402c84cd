// Demos chosen in Reelrun Demos go to a start of the program of their own, which plays them as a
// start given several demos does (through the user's queue, the window between two demos as
// ever). They go as a play list file in the user's cache folder, named in the new start's
// environment: a command line could not name a pack's demo, nor hold a thousand paths.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "library/demos_window.h"

namespace app {

inline constexpr const char* kPlayListVariable = "REELRUN_PLAY_LIST";

struct ListedDemo {
    std::string path;
    std::optional<std::size_t> member;  // the demo's place among its pack's demos
};

struct PlayList {
    std::string mod;
    std::vector<ListedDemo> demos;
    // A kept play list's: its name (empty for demos chosen in the list), the entry it plays
    // from, and whether it starts again from the first after the last.
    std::string name = {};
    std::size_t first = 0;
    bool loop = false;
};

// The play list file's text, and the list a text holds (none when it is damaged).
std::string PlayListText(const PlayList& list);
std::optional<PlayList> ParsePlayList(const std::string& text);

// Starts the program on `demos` with `mod`; with `wait`, returns once it ended.
void PlayChosenDemos(const std::vector<library::ChosenDemo>& demos, const std::string& mod,
                     bool wait);
// Starts the program on a kept play list, from its entry `first`.
void PlayKeptList(const library::PlayList& list, std::size_t first, const std::string& mod, bool wait);

// The play list this start was given, read and removed: only a file of the user's cache folder
// is taken. Nothing without one.
std::optional<PlayList> TakeGivenPlayList();

}  // namespace app
