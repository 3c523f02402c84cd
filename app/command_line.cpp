// Command-line rules.
#include "app/command_line.h"

#include <algorithm>

#include "core/demo_names.h"
#include "core/lower_case.h"

#include "platform/platform.h"

namespace app {

namespace {

// Turns the command line into demo paths, library folders, a desktop entry or a yes/no about
// staged names. DemoPath takes off the switch and one pair of quotes, and both DemoPaths and
// NamesStagedDemo start from its result. DemoPaths splits the text into words only when the whole
// of it names no file. Where the system gives the words apart, DemoPathsOf and DesktopEntryOf work
// on those and leave quotes alone.
constexpr std::size_t kSwitchLength = 5;  // "-mod" and the separating character

// Both ends must have the quote. The size check leaves a lone quote as it is, since that one
// character is front and back at once.
std::string unquoted(const std::string& path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        return path.substr(1, path.size() - 2);
    return path;
}

}  // namespace

bool HasModSwitch(const std::string& command_line) { return command_line.rfind("-mod", 0) == 0; }

std::optional<std::vector<std::string>> LibraryFolders(
    const std::string& command_line, const std::optional<std::vector<std::string>>& words) {
    const std::string library = kLibrarySwitch;
    if (words) {
        // Nothing means that the library was not asked for; an empty list means that it was,
        // without folders. Callers must keep the two apart.
        if (words->empty() || words->front() != library) return std::nullopt;
        return std::vector<std::string>(words->begin() + 1, words->end());
    }
    if (command_line == library) return std::vector<std::string>{};
    // The blank belongs to the test, so a longer word that merely begins with the switch does not
    // open the library.
    if (!command_line.starts_with(library + " ")) return std::nullopt;
    const std::string folder = unquoted(command_line.substr(library.size() + 1));
    if (folder.empty()) return std::vector<std::string>{};
    return std::vector<std::string>{folder};
}

std::string DemoPath(const std::string& command_line) {
    if (!HasModSwitch(command_line)) return unquoted(command_line);
    // The "-mod" shortcut started without a demo dropped on it: no demo.
    if (command_line.size() < kSwitchLength) return "";
    // "-mod a.dem" loses five characters and leaves "a.dem"; the fifth is not looked at. At
    // exactly five characters substr starts at the end, which is allowed and gives an empty path.
    return unquoted(command_line.substr(kSwitchLength));
}

namespace {

// The command line's words after the switch: "..." is one word without its quotes, other words end
// at blanks.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
        } else if (text[at] == '"') {
            const std::size_t end = text.find('"', at + 1);
            // A quote that is never closed takes the rest of the text. For "a b" in quotes at the
            // start, `end` is 4 and the word is the 3 characters from place 1.
            words.push_back(text.substr(at + 1, end == std::string::npos ? end : end - at - 1));
            at = end == std::string::npos ? text.size() : end + 1;
        } else {
            // A quote ends a plain word too, so a quoted path directly behind it becomes a word of
            // its own.
            const std::size_t end = text.find_first_of(" \t\"", at);
            words.push_back(text.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? text.size() : end;
        }
    }
    return words;
}

}  // namespace

std::vector<std::string> DemoPaths(const std::string& command_line,
                                   const std::function<bool(const std::string&)>& exists) {
    const std::string path = DemoPath(command_line);
    if (path.empty()) return {};
    if (exists(path)) return {path};
    const std::string rest =
        HasModSwitch(command_line) ? command_line.substr(kSwitchLength) : command_line;
    std::vector<std::string> words = words_of(rest);
    std::erase(words, std::string());
    // One existing file among the words is enough to take them all as paths, the missing ones
    // included.
    if (words.size() < 2 || std::none_of(words.begin(), words.end(), exists)) return {path};
    return words;
}

std::vector<std::string> DemoPathsOf(std::vector<std::string> words) {
    if (!words.empty() && words.front() == "-mod") words.erase(words.begin());
    std::erase(words, std::string());
    return words;
}

const char* DesktopEntryOf(const std::vector<std::string>& words) {
    // Tested first, because DemoPathsOf would count the library switch as a demo.
    if (!words.empty() && words.front() == kLibrarySwitch) return "reelrun-demos";
    return DemoPathsOf(words).empty() ? "reelrun-options" : "reelrun";
}

bool NamesStagedDemo(const std::string& command_line) {
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is taken
    // as the file name.
    const std::string path = DemoPath(command_line);
    // Only the file name counts, so that a user's own "mytempdemo.dem" or a folder called
    // "tempdemo" is played as usual.
    return core::IsStagedDemoName(path.substr(path.find_last_of("\\/") + 1));
}

}  // namespace app
