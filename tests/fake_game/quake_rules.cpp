// Quake's and Hexen II's command buffer and demo loop, after their engines' source.
#include "fake_game/quake_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "fake_game/command_buffer.h"
#include "fake_game/file_names.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxDemos = 8;
constexpr std::size_t kMaxDemoName = 15;  // the 16-byte name field, its zero byte left over

// Who receives key presses. "quit" and "toggleconsole" depend on it, so each command that moves
// the keys can change how a later "quit" ends.
enum class Keys { Game, Console, Menu };

// The casts to unsigned char keep bytes above 127 from turning negative where char is signed and
// passing for blanks. "//" counts only where a word would begin, so a//b stays one word.
std::vector<std::string> words_of(const std::string& command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        while (at < command.size() && static_cast<unsigned char>(command[at]) <= ' ') ++at;
        if (at >= command.size() || command.compare(at, 2, "//") == 0) break;
        std::string word;
        // A quoted word loses its quotes and may be empty; without a closing quote it runs to the
        // end of the command.
        if (command[at] == '"') {
            const std::size_t end = command.find('"', at + 1);
            word = command.substr(at + 1,
                                  end == std::string::npos ? std::string::npos : end - at - 1);
            at = end == std::string::npos ? command.size() : end + 1;
        } else {
            // A quote inside a bare word is an ordinary character: ab"c d" gives the two words
            // ab"c and d".
            while (at < command.size() && static_cast<unsigned char>(command[at]) > ' ')
                word += command[at++];
        }
        words.push_back(word);
    }
    return words;
}

// Binary mode keeps line ends as they are, since a translated byte would shift the offsets in a
// pak. A file that can't be opened gives an empty text.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Needs four bytes from `at` on, which the callers check first. It starts with the highest byte:
// 16, 1, 0, 0 gives 1 * 256 + 16 = 272.
std::uint32_t little_endian_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The files of a pak: "PACK", the directory's offset and length, then 64-byte entries (a 56-byte
// name, the file's offset and length). A pak the game could not read holds nothing here.
std::map<std::string, std::string> pak_files(const fs::path& path) {
    std::map<std::string, std::string> files;
    const std::string bytes = file_text(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "PACK") != 0) return files;
    // Kept in 64 bits so that the sum of two 32-bit values can't wrap round and pass the size
    // check below.
    const std::uint64_t directory = little_endian_at(bytes, 4), length = little_endian_at(bytes, 8);
    if (directory + length > bytes.size()) return files;
    // Only whole entries are read: a directory of 100 bytes yields one entry.
    for (std::uint64_t entry = directory; entry + 64 <= directory + length; entry += 64) {
        const std::uint64_t at = little_endian_at(bytes, entry + 56);
        const std::uint64_t size = little_endian_at(bytes, entry + 60);
        if (at + size > bytes.size()) continue;
        // A name that fills all 56 bytes has no zero byte, so its length is bounded here.
        const std::string name(bytes.c_str() + entry, strnlen(bytes.c_str() + entry, 56));
        files.emplace(name, bytes.substr(at, size));
    }
    return files;
}

// Where the game looks for a file, first place first.
class SearchPath {
public:
    // Puts `folder` and its paks ahead of what is there already, as a game directory is added.
    void add_game_directory(const fs::path& folder, QuakeFamily family) {
        std::vector<Place> added;
        for (int n = 0;; ++n) {
            const fs::path pak = folder / ("pak" + std::to_string(n) + ".pak");
            if (!fs::is_regular_file(pak)) break;
            // Each pak goes in front of the one before it, so pak0 and pak1 end up as pak1, pak0.
            added.insert(added.begin(), Place{pak, pak_files(pak)});
        }
        const Place own_files{folder, {}};
        if (family == QuakeFamily::HexenII)
            added.insert(added.begin(), own_files);
        else
            added.push_back(own_files);
        // What is added later is searched earlier, so callers add the base directory before the
        // mod.
        places_.insert(places_.begin(), added.begin(), added.end());
    }

    // The file's text from the first place that holds it.
    std::optional<std::string> find(const std::string& name) const {
        for (const Place& place : places_) {
            if (place.is_folder()) {
                if (exists_ignoring_case(place.path, name)) return file_text(place.path / name);
            } else if (auto file = place.pak.find(name); file != place.pak.end()) {
                return file->second;
            }
        }
        return std::nullopt;
    }

private:
    struct Place {
        fs::path path;
        std::map<std::string, std::string> pak;  // a pak's files; a folder has none listed
        // Paks are told from folders by extension alone, which works because each pak is added as
        // pakN.pak.
        bool is_folder() const { return path.extension() != ".pak"; }
    };
    std::vector<Place> places_;
};

// Use it in this order: insert the first commands, execute, then call demo_ends if a demo is
// playing. The getters report the state at that moment.
class Engine {
public:
    Engine(QuakeFamily family, SearchPath search_path, std::vector<std::string> plus_commands = {})
        : family_(family), search_path_(std::move(search_path)),
          plus_commands_(std::move(plus_commands)) {}

    // The text needs its own line end, or its last command would run into the first one already
    // waiting.
    void insert(const std::string& text) { buffer_ = text + buffer_; }

    // Runs the buffer until it is empty or the game has quit.
    void execute() {
        while (!buffer_.empty() && !quit_) {
            const std::string line = take_command(buffer_);
            run(words_of(line));
        }
    }

    // The demo has played to its end: its disconnect message ends the game's connection.
    void demo_ends() {
        console_forced_up_ = false;  // the last frame drawn showed the demo
        // playing_ stays true for the old demo, so only a changed count shows that another one
        // started while the buffer ran.
        const int plays_before = plays_;
        const bool loop_goes_on = family_ != QuakeFamily::Ironwail || loops_on_;
        if (demonum_ != -1 && loop_goes_on)
            next_demo();
        else
            disconnect();
        execute();
        // Unless a demo started meanwhile, the next frame finds the file at its end.
        if (plays_ == plays_before) disconnect();
    }

    bool playing() const { return playing_; }
    bool quit() const { return quit_; }
    bool asking() const { return asking_; }
    bool menu_has_the_keys() const { return keys_ == Keys::Menu; }
    const std::string& opened() const { return opened_; }
    bool found() const { return found_; }

private:
    void run(const std::vector<std::string>& words) {
        if (words.empty()) return;
        const std::string& command = words[0];
        if (command == "alias" && words.size() >= 2) {
            std::string text;
            // Quotes are gone by now, so a quoted "a; b" is stored as a; b and splits into two
            // commands when the alias runs.
            for (std::size_t i = 2; i < words.size(); ++i) text += (i > 2 ? " " : "") + words[i];
            aliases_[words[1]] = text + "\n";
        } else if (command == "startdemos") {
            demos_ = {};
            // Names past the eighth are dropped and long ones cut: tempdemo_long.dem is kept as
            // tempdemo_long.d.
            for (std::size_t i = 1; i < words.size() && i <= kMaxDemos; ++i)
                demos_[i - 1] = words[i].substr(0, kMaxDemoName);
            if (demonum_ != -1 && !playing_) {
                demonum_ = 0;
                // Inserted before the loop's step, which then puts its "playdemo" in front, so the
                // menu takes the keys after the demo has started.
                if (family_ == QuakeFamily::Ironwail) insert("menu_main\n");
                next_demo();
            } else {
                demonum_ = -1;
            }
        } else if (command == "demos") {
            // Index 1 is the second name. If only one was given, next_demo finds that slot empty
            // and goes back to the first.
            if (demonum_ == -1) demonum_ = 1;
            disconnect();
            next_demo();
        } else if (command == "playdemo") {
            play(words);
        } else if (command == "exec" && words.size() >= 2) {
            // The added line end closes a last line that has none.
            if (auto text = search_path_.find(words[1])) insert(*text + "\n");
        } else if (command == "stuffcmds") {
            // Gathered first and inserted once, because inserting them one by one would reverse
            // their order.
            std::string commands;
            for (const std::string& command_text : plus_commands_) commands += command_text + "\n";
            insert(commands);
        } else if (command == "menu_main") {
            keys_ = Keys::Menu;
        } else if (command == "disconnect") {
            disconnect();
        } else if (command == "toggleconsole") {
            // Before the first demo has ended, console_forced_up_ makes this close the console
            // even when the game has the keys. After demo_ends has cleared it, the same command
            // opens the console, from where "quit" doesn't ask.
            if (keys_ == Keys::Console || (keys_ == Keys::Game && console_forced_up_))
                keys_ = connected_ ? Keys::Game : Keys::Menu;
            else
                keys_ = Keys::Console;
        } else if (command == "quit") {
            // Ironwail follows the same rule as Hexen II here: with nothing connected it quits at
            // once, whoever has the keys.
            const bool asks = family_ == QuakeFamily::Quake ? keys_ != Keys::Console
                                                            : keys_ != Keys::Console && connected_;
            if (asks) {
                keys_ = Keys::Menu;
                asking_ = true;
            } else {
                quit_ = true;
            }
        } else if (auto alias = aliases_.find(command); alias != aliases_.end()) {
            insert(alias->second);
        }
    }

    void next_demo() {
        if (demonum_ == -1) return;
        // The size test comes first so that index 8 is never read. With two names, the step after
        // the second finds an empty slot and wraps to the first.
        if (static_cast<std::size_t>(demonum_) == kMaxDemos || demos_[demonum_].empty()) {
            demonum_ = 0;
            if (demos_[0].empty()) {
                demonum_ = -1;
                disconnect();
                return;
            }
        }
        // The name goes in without quotes, so a ';' in it splits the line: the name ";q" runs
        // "playdemo" with no name, which does nothing, and then the command q.
        insert("playdemo " + demos_[demonum_] + (family_ == QuakeFamily::Ironwail ? " 1\n" : "\n"));
        ++demonum_;
    }

    void play(const std::vector<std::string>& words) {
        const bool ironwail = family_ == QuakeFamily::Ironwail;
        // The usage line: Ironwail takes a second word, the others exactly one.
        if (ironwail ? words.size() < 2 : words.size() != 2) return;
        // Quake hands over the keys before the file is looked up, so even a missing demo takes
        // them from the console; Hexen II does so only once the demo is found.
        if (family_ == QuakeFamily::Quake) keys_ = Keys::Game;
        disconnect();
        std::string name = words[1];
        if (fs::path(name).extension().empty()) name += ".dem";
        opened_ = name;
        found_ = search_path_.find(name).has_value();
        // next_demo has already moved demonum_ on when this runs, so the -1 set here stands and
        // the loop stays stopped.
        if (!found_) {
            demonum_ = -1;
            return;
        }
        playing_ = connected_ = true;
        ++plays_;
        if (ironwail) {
            loops_on_ = words.size() >= 3 && std::atoi(words[2].c_str()) != 0;
            if (demonum_ == -1 && keys_ == Keys::Console) keys_ = Keys::Game;
        } else {
            keys_ = Keys::Game;
        }
    }

    void disconnect() { playing_ = connected_ = false; }

    QuakeFamily family_;
    SearchPath search_path_;
    std::vector<std::string> plus_commands_;
    std::string buffer_;
    std::map<std::string, std::string> aliases_;
    std::array<std::string, kMaxDemos> demos_;
    // The slot the loop plays next, from 0 to kMaxDemos, or -1 when the loop is stopped.
    int demonum_ = 0;
    int plays_ = 0;
    bool playing_ = false, connected_ = false, console_forced_up_ = true;
    bool loops_on_ = false;  // Ironwail: the demo was played with its loop going on
    Keys keys_ = Keys::Console;
    bool quit_ = false, asking_ = false;
    std::string opened_;
    bool found_ = false;
};

}  // namespace

namespace {

// Copies the demo's name and the menu state before demo_ends, which may start another demo and
// change them. at_the_end stays empty when no demo plays.
QuakePlayback follow(Engine& engine) {
    engine.execute();
    QuakePlayback playback;
    playback.opened = engine.opened();
    playback.found = engine.found();
    if (!engine.playing()) return playback;
    playback.menu_over_the_demo = engine.menu_has_the_keys();
    engine.demo_ends();
    // The order matters: a game that asked whether to quit but has started a demo again counts as
    // playing.
    if (engine.quit())
        playback.at_the_end = "quit";
    else if (engine.playing())
        playback.at_the_end = "plays a demo again";
    else if (engine.asking())
        playback.at_the_end = "asks whether to quit";
    else
        playback.at_the_end = "stays in the console";
    return playback;
}

}  // namespace

// Runs the text directly, without "exec" or a start-up file, so "stuffcmds" has nothing to insert.
QuakePlayback FollowQuakeScript(QuakeFamily family, const fs::path& data_folder,
                                const std::string& script) {
    SearchPath search_path;
    search_path.add_game_directory(data_folder, family);
    Engine engine(family, std::move(search_path));
    engine.insert(script + "\n");
    return follow(engine);
}

QuakePlayback FollowQuakeStartUp(QuakeFamily family, const fs::path& game_folder,
                                 const std::string& base, const std::string& mod,
                                 const std::vector<std::string>& plus_commands,
                                 const fs::path& user_folder) {
    SearchPath search_path;
    // With both a mod and a user folder, the search order becomes the user's mod, the game's mod,
    // the user's base and the game's base.
    for (const std::string& directory : {base, mod}) {
        if (directory.empty()) continue;
        search_path.add_game_directory(game_folder / directory, family);
        if (!user_folder.empty()) search_path.add_game_directory(user_folder / directory, family);
    }
    Engine engine(family, std::move(search_path), plus_commands);
    engine.insert(family == QuakeFamily::HexenII ? "exec hexen.rc\n" : "exec quake.rc\n");
    return follow(engine);
}
