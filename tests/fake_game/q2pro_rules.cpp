// Q2PRO's handling of its start-up, its scripts and the demos they play, after its source.
#include "fake_game/q2pro_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "fake_game/command_buffer.h"
#include "fake_game/file_names.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string& text, const std::string& end) {
    // The size test must come first: with a shorter text the subtraction below would wrap round
    // and compare() would throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The whole text must be read by strtod: "12" and "0.5" pass, "12a" does not. Empty text is
// refused apart, as strtod stops at its start, which is also its end.
bool is_number(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Commands pass through buffer_ one at a time and leave their mark in variables_, quit_ and the
// fields about the opened demo. play_to_the_end() reads those marks, so the start-up commands must
// have run before it is called.
class Q2pro {
  public:
    Q2pro(fs::path base, fs::path home) : base_(std::move(base)), home_(std::move(home)) {}

    void run_line(const std::string& text) {
        insert(text + "\n");
        execute();
    }

    // The game's folders, the one searched first first.
    std::vector<fs::path> search_path() const {
        // Built afresh at each call, so a "set game" counts from the next lookup on. With game
        // "mymod" and a home folder the order is home/mymod, base/mymod, home/baseq2, base/baseq2.
        std::vector<fs::path> folders;
        std::vector<std::string> games{"baseq2"};
        if (const std::string mod = variable("game"); !mod.empty() && mod != "baseq2")
            games.insert(games.begin(), mod);
        for (const std::string& game : games) {
            if (!home_.empty()) folders.push_back(home_ / game);
            folders.push_back(base() / game);
        }
        return folders;
    }

    // The file's path on the search path, when it is somewhere there.
    std::optional<fs::path> find(const std::string& name) const {
        for (const fs::path& folder : search_path())
            if (exists_ignoring_case(folder, name)) return folder / name;
        return std::nullopt;
    }

    // Plays what the script started to its end.
    Q2proPlayback play_to_the_end() {
        Q2proPlayback playback;
        playback.opened = opened_;
        playback.found = !opened_.empty();
        playback.multiview = multiview_;
        // A script runs through before its demo plays, so a quit met there outranks a demo that
        // was already opened.
        if (quit_) {
            playback.at_the_end = "quit before anything played";
        } else if (opened_.empty()) {
            playback.at_the_end = "stays in the console";
        } else if (multiview_) {
            // Every level after the first begins with a change, and so does the waiting room.
            for (int change = 1; change <= levels_ && !quit_; ++change) {
                run_line(variable("cl_changemapcmd"));
                // With 3 levels, changes 1 and 2 lead to levels 2 and 3, and change 3 to the
                // waiting room. A quit at change 1 gives "quit after level 1 of 3"; one at change
                // 3 is a plain "quit", set below.
                if (quit_ && change < levels_)
                    playback.at_the_end = "quit after level " + std::to_string(change) + " of " +
                                          std::to_string(levels_);
            }
            if (playback.at_the_end.empty())
                playback.at_the_end = quit_ ? "quit" : "stays in the waiting room";
        } else if (is_number(variable("cl_demowait")) &&
                   std::atof(variable("cl_demowait").c_str()) != 0) {
            playback.at_the_end = "stays on the last frame";
        } else {
            // Copied and cleared before it runs, so a nextserver set by the command itself stays
            // set.
            const std::string next = variable("nextserver");
            variables_["nextserver"] = "";
            if (!next.empty()) run_line(next);
            playback.at_the_end = quit_ ? "quit" : "stays in the console";
        }
        return playback;
    }

  private:
    // The folder holding the data folders: "basedir" when the command line sets it.
    fs::path base() const {
        const std::string set = variable("basedir");
        return set.empty() ? base_ : fs::path(set);
    }

    // An unset variable reads as empty text, and looking it up does not create it.
    std::string variable(const std::string& name) const {
        const auto found = variables_.find(name);
        return found == variables_.end() ? "" : found->second;
    }

    // New text goes ahead of what still waits: a script called by "exec" runs before the commands
    // that follow the "exec". Callers end the text with a line break, or its last command would
    // merge with the next one waiting.
    void insert(const std::string& text) { buffer_ = text + buffer_; }

    void execute() {
        while (!buffer_.empty() && !quit_) {
            // Variables are expanded only when a command's turn comes, so "set n 2; demo $n" sees
            // the 2. The command is cut off before that, so a ';' inside a variable's value does
            // not split it here.
            const std::string line = take_command(buffer_);
            run(words_of(expand(line)));
        }
    }

    // "$name" outside quotes becomes the variable's value; "$$" is a '$'.
    std::string expand(const std::string& line) const {
        std::string out;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') quoted = !quoted;
            if (quoted || c != '$') {
                out += c;
                continue;
            }
            // An "if" puts its branch back in the buffer, where it is expanded a second time:
            // "$$n" in a branch is "$n" after the first pass and n's value after the second.
            if (i + 1 < line.size() && line[i + 1] == '$') {
                out += '$';
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            out += variable(line.substr(i + 1, end - i - 1));
            // The loop's own ++i then lands on the first character after the name. For "$a1-x" end
            // is 3, i becomes 2, and the '-' is read next.
            i = end - 1;
        }
        return out;
    }

    static std::vector<std::string> words_of(const std::string& line) {
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
            // A "//" starts a comment only where a word would start; "a//b" stays one word.
            if (at >= line.size() || line.compare(at, 2, "//") == 0) break;
            std::string word;
            if (line[at] == '"') {
                const std::size_t end = line.find('"', at + 1);
                // In demo "a b" c the quotes stand at 5 and 9, so 3 characters are taken from 6
                // on. Without a closing quote the word runs to the line's end. An empty pair of
                // quotes still gives a word, which lets "set" clear a variable.
                word = line.substr(at + 1, (end == std::string::npos ? line.size() : end) - at - 1);
                at = end == std::string::npos ? line.size() : end + 1;
            } else {
                while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
                    word += line[at++];
            }
            words.push_back(word);
        }
        return words;
    }

    // The words from `from` on, as one command's text.
    static std::string rest_of(const std::vector<std::string>& words, std::size_t from,
                               std::size_t to) {
        // The quotes are gone by now, so the text is split afresh when it runs: a branch written
        // as "set a 1; quit" in quotes comes back as two commands. A `from` past the last word
        // gives empty text.
        std::string text;
        for (std::size_t i = from; i < to && i < words.size(); ++i) {
            if (!text.empty()) text += ' ';
            text += words[i];
        }
        return text;
    }

    // Commands match by exact spelling; an unknown one, or one with too few words, does nothing.
    void run(const std::vector<std::string>& words) {
        if (words.empty()) return;
        const std::string& command = words[0];
        if (command == "quit") {
            quit_ = true;
        } else if (command == "set" && words.size() >= 3) {
            variables_[words[1]] = words[2];
        } else if ((command == "inc" || command == "dec") && words.size() >= 2) {
            // The count() test keeps the lookup from creating the variable; one that is unset or
            // no number is left alone.
            if (!variables_.count(words[1]) || !is_number(variables_[words[1]])) return;
            const double step = words.size() > 2 ? std::atof(words[2].c_str()) : 1;
            const double value =
                std::atof(variables_[words[1]].c_str()) + (command == "dec" ? -step : step);
            char text[64];
            // Whole values are written without decimals, so a counter can be part of a name: 2 and
            // 1 give "3", while 0.5 and 1 give "1.500000".
            std::snprintf(text, sizeof text, value == static_cast<long>(value) ? "%.f" : "%f",
                          value);
            variables_[words[1]] = text;
        } else if (command == "exec" && words.size() >= 2) {
            std::string name = words[1];
            std::optional<fs::path> file = find(name);
            if (!file && !ends_with(name, ".cfg")) file = find(name + ".cfg");
            if (file) insert(testing_support::read_file(*file) + "\n");
        } else if (command == "if" && words.size() >= 5) {
            run_if(words);
        } else if (command == "demomap" && words.size() >= 2) {
            // Cleared even when the demo is not found. A script that wants something to follow the
            // demo must set nextserver after "demomap", not before.
            variables_["nextserver"] = "";
            const std::string& name = words[1];
            if (ends_with(name, ".dm2") && find("demos/" + name))
                insert("demo \"" + name + "\" compat\n");
        } else if (command == "demo" && words.size() >= 2) {
            open_demo(words[1]);
        } else if (command == "mvdplay") {
            open_multiview(words);
        }
    }

    void run_if(const std::vector<std::string>& words) {
        const std::string &a = words[1], &op = words[2], &b = words[3];
        // Both sides must be numbers to be compared as such: "1" equals "1.0", but "a" is compared
        // as text.
        const bool numeric = is_number(a) && is_number(b);
        const double x = std::atof(a.c_str()), y = std::atof(b.c_str());
        bool matched;
        if (op == "==")
            matched = numeric ? x == y : a == b;
        else if (op == "!=" || op == "<>")
            matched = numeric ? x != y : a != b;
        else if (numeric && op == "<")
            matched = x < y;
        else if (numeric && op == "<=")
            matched = x <= y;
        else if (numeric && op == ">")
            matched = x > y;
        else if (numeric && op == ">=")
            matched = x >= y;
        else
            return;  // an unknown operator, or one of order between texts: nothing runs
        std::size_t first = 4;
        if (first < words.size() && words[first] == "then") ++first;
        std::size_t otherwise = first;
        while (otherwise < words.size() && words[otherwise] != "else") ++otherwise;
        // For "if 1 == 2 then a b else c", first is 5 and otherwise is 7, so the words from 8 on
        // run: "c". Without an "else" the second range is empty. The first "else" always belongs
        // to this "if", even when another "if" stands in the branch.
        const std::string branch = matched ? rest_of(words, first, otherwise)
                                           : rest_of(words, otherwise + 1, words.size());
        if (!branch.empty()) insert(branch + "\n");
    }

    // The path a demo command names: from the game's root after a '/', else under demos/, then
    // with `extension` added when the name lacks it.
    std::optional<std::string> demo_path(const std::string& name, const std::string& extension) {
        // The result has no leading '/' and is relative to a data folder, as find() and
        // where_found() expect.
        if (!name.empty() && name[0] == '/') {
            if (find(name.substr(1))) return name.substr(1);
            return std::nullopt;
        }
        const std::string path = "demos/" + name;
        if (find(path)) return path;
        if (!ends_with(path, extension) && find(path + extension)) return path + extension;
        return std::nullopt;
    }

    // Where the file was found: the folder's name and the path in it, "home " first for the
    // home folder's.
    std::string where_found(const std::string& path) const {
        for (const fs::path& folder : search_path())
            if (exists_ignoring_case(folder, path))
                return (!home_.empty() && folder.parent_path() == home_ ? "home " : "") +
                       folder.filename().generic_string() + "/" + path;
        return path;
    }

    void open_demo(const std::string& name) {
        const std::optional<std::string> path = demo_path(name, ".dm2");
        if (!path) return;
        // find() has a value here, since demo_path() returns only paths that it has just found.
        const std::string bytes = testing_support::read_file(*find(*path));
        if (bytes.compare(0, 4, "MVD2") == 0) {
            // The content decides, not the extension. The path already holds "demos/", so the '/'
            // put before it keeps demo_path() from adding that again; "@@" is the value of
            // --replace, which open_multiview() skips.
            insert("mvdplay --replace @@ \"/" + *path + "\"\n");
            return;
        }
        opened_ = where_found(*path);
        multiview_ = false;
    }

    void open_multiview(const std::vector<std::string>& words) {
        std::vector<std::string> files;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word == "-l" || word == "-n" || word == "-r" || word == "--loop" ||
                word == "--name" || word == "--replace") {
                ++i;  // the option's value
                continue;
            }
            files.push_back(word);
        }
        // The play list's first file that opens starts it; one that is no multi-view demo ends
        // the play list at once. (Reelrun starts lists of one.)
        for (const std::string& file : files) {
            const std::optional<std::string> path = demo_path(file, ".mvd2");
            if (!path) continue;
            const int levels = MultiviewLevels(testing_support::read_file(*find(*path)));
            // Leaves what was opened before as it was.
            if (levels == 0) return;
            opened_ = where_found(*path);
            multiview_ = true;
            levels_ = levels;
            return;
        }
    }

    fs::path base_, home_;
    std::map<std::string, std::string> variables_;
    std::string buffer_;
    bool quit_ = false;
    std::string opened_;
    bool multiview_ = false;
    // Counts only while multiview_ is true; open_demo() does not reset it.
    int levels_ = 0;
};

}  // namespace

int MultiviewLevels(const std::string& demo) {
    if (demo.compare(0, 4, "MVD2") != 0) return 0;
    int levels = 0;
    std::size_t at = 4;
    while (at + 2 <= demo.size()) {
        // The length is two bytes, the low one first: 0x10 0x01 is 272.
        const std::size_t length =
            static_cast<unsigned char>(demo[at]) | static_cast<unsigned char>(demo[at + 1]) << 8;
        at += 2;
        // A zero or too large length, or a block cut short by the file's end, stops the count; the
        // levels found so far stand.
        if (length == 0 || length > 0x8000 || at + length > demo.size()) break;
        // Only the low five bits are compared, so 0x04 and 0x24 both count.
        if ((static_cast<unsigned char>(demo[at]) & 0x1f) == 4) ++levels;
        at += length;
    }
    return levels;
}

Q2proPlayback FollowQ2proStartUp(const fs::path& base, const fs::path& home,
                                 const std::vector<std::string>& plus_commands) {
    Q2pro game(base, home);
    // One game runs all the commands, each to its end, so what one sets holds for the next; after
    // a quit the rest do nothing.
    for (const std::string& command : plus_commands) game.run_line(command);
    return game.play_to_the_end();
}
