// The rules for reading Reelrun's command line: an optional "-mod" switch and one separating
// character, then the demo's path, or several paths (files dropped together on the program).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// True when the command line begins with the "-mod" switch (exactly these four characters).
bool HasModSwitch(const std::string& command_line);

// The demo path: the command line less the switch and the character after it, and less one pair
// of double quotes around it (Windows quotes a path with blanks when a file is dropped on the
// program or opened by its file type). A switch with nothing after it names no demo: empty.
std::string DemoPath(const std::string& command_line);

// The demos to play in turn, in the command line's order. One path as DemoPath reads it when that
// names a file (`exists`), or when the words of the command line name none: so a path with blanks
// and without quotes stays one path. Otherwise the words, each a path: a quoted one as one word
// (Windows quotes the paths with blanks of files dropped together), the others split at blanks.
// Empty when the command line names no demo.
std::vector<std::string> DemoPaths(const std::string& command_line,
                                   const std::function<bool(const std::string&)>& exists);

// The demos that the command line's words name, one each, after a "-mod" switch when there is one.
std::vector<std::string> DemoPathsOf(std::vector<std::string> words);

// "--library" opens Reelrun Demos instead of playing a demo.
inline constexpr const char* kLibrarySwitch = "--library";
// With the switch first, the folders after it (where the system gives the words apart: `words`;
// otherwise the rest of the command line as one folder), none when there are none; nothing
// without the switch.
std::optional<std::vector<std::string>> LibraryFolders(
    const std::string& command_line, const std::optional<std::vector<std::string>>& words);

// The desktop entry a start's windows belong to, which names their window class too, so that a
// dock matches them to their launcher: "reelrun-demos" with the library switch first,
// "reelrun-options" when the words (after the program's name) name no demo, "reelrun" otherwise.
const char* DesktopEntryOf(const std::vector<std::string>& words);

// True when the demo path's file name is one that Reelrun gives its staged copies: "tempdemo."
// and a demo extension, in any letter case. A game folder's staged copy opened through a file
// association must not start Reelrun on it.
bool NamesStagedDemo(const std::string& command_line);

}  // namespace app
