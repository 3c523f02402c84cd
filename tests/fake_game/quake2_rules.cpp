// Quake II's handling of a playback configuration, after its released source code.
#include "fake_game/quake2_rules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <vector>

#include "fake_game/file_names.h"

namespace fs = std::filesystem;

namespace {

// Replays a script command by command: the text is cut into commands, each command into words, and
// the words change a table of variables and the playback result. The last demo or cinematic named
// wins, and what follows it is read from the table only after the whole script has run, so a later
// "set" still counts.
std::vector<std::string> commands_of(const std::string& script) {
    std::vector<std::string> commands;
    std::string current;
    bool quoted = false;
    for (char c : script) {
        if (c == '"') quoted = !quoted;
        // A line break ends a command even inside quotes, so an unclosed quote cannot swallow the
        // next line. "\r\n" yields an extra empty command, which the caller skips.
        if ((!quoted && c == ';') || c == '\n' || c == '\r') {
            commands.push_back(current);
            current.clear();
            quoted = false;
        } else {
            current += c;
        }
    }
    commands.push_back(current);
    return commands;
}

std::vector<std::string> words_of(std::string command) {
    if (auto comment = command.find("//"); comment != std::string::npos) command.resize(comment);
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) {
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
            word = word.substr(1, word.size() - 2);
        words.push_back(word);
    }
    return words;
}

bool ends_with(const std::string& text, const std::string& end) {
    // The strict ">" means a bare ".dm2" with no name before it does not count; letter case
    // matters here.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

Quake2Playback FollowQuake2Script(const fs::path& data_folder, const std::string& script) {
    Quake2Playback playback;
    std::map<std::string, std::string> variables;
    for (const std::string& command : commands_of(script)) {
        std::vector<std::string> words = words_of(command);
        if (words.empty()) continue;
        if (words[0] == "set" && words.size() >= 3) {
            variables[words[1]] = words[2];
        } else if ((words[0] == "map" || words[0] == "gamemap" || words[0] == "demomap") &&
                   words.size() >= 2) {
            std::string level = words[1];
            // The '+' is cut before the '$', so a spawn point in the next level's name stays in
            // nextserver.
            if (auto plus = level.find('+'); plus != std::string::npos) {
                variables["nextserver"] = "gamemap \"" + level.substr(plus + 1) + "\"";
                level.resize(plus);
            } else {
                variables["nextserver"] = "";
            }
            if (auto dollar = level.find('$'); dollar != std::string::npos) level.resize(dollar);
            if (!level.empty() && level[0] == '*') level.erase(0, 1);
            std::string folder;
            if (ends_with(level, ".dm2")) folder = "demos/";
            if (ends_with(level, ".cin")) folder = "video/";
            if (folder.empty()) continue;  // a level or a picture: no demo plays
            fs::path opened = fs::path(folder + level).lexically_normal();
            playback.opened = opened.generic_string();
            // Normalizing leaves any ".." that climbs out of the data folder at the front:
            // "demos/../../x.dm2" becomes "../x.dm2" and counts as missing, even if such a file
            // exists.
            playback.found = !opened.empty() && *opened.begin() != ".." &&
                             exists_ignoring_case(data_folder, opened);
        }
    }
    if (!playback.opened.empty()) {
        const std::string& next = variables["nextserver"];
        playback.at_the_end = next.empty() ? "killserver" : next;
    }
    return playback;
}
