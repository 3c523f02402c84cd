// Quake's and Hexen II's command buffer and demo loop, after their engines' source.
#include "fake_game/quake_rules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <vector>

#include "fake_game/file_names.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxDemos = 8;
constexpr std::size_t kMaxDemoName = 15;  // the 16-byte name field, its zero byte left over

enum class Keys { Game, Console, Menu };

std::vector<std::string> words_of(const std::string& command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        while (at < command.size() && static_cast<unsigned char>(command[at]) <= ' ') ++at;
        if (at >= command.size() || command.compare(at, 2, "//") == 0) break;
        std::string word;
        if (command[at] == '"') {
            const std::size_t end = command.find('"', at + 1);
            word = command.substr(at + 1,
                                  end == std::string::npos ? std::string::npos : end - at - 1);
            at = end == std::string::npos ? command.size() : end + 1;
        } else {
            while (at < command.size() && static_cast<unsigned char>(command[at]) > ' ')
                word += command[at++];
        }
        words.push_back(word);
    }
    return words;
}

class Engine {
public:
    Engine(QuakeFamily family, fs::path data_folder)
        : family_(family), data_folder_(std::move(data_folder)) {}

    void insert(const std::string& text) { buffer_ = text + buffer_; }

    // Runs the buffer until it is empty or the game has quit.
    void execute() {
        while (!buffer_.empty() && !quit_) {
            std::size_t end = 0;
            bool quoted = false;
            for (; end < buffer_.size(); ++end) {
                if (buffer_[end] == '"') quoted = !quoted;
                if ((!quoted && buffer_[end] == ';') || buffer_[end] == '\n') break;
            }
            const std::string line = buffer_.substr(0, end);
            buffer_.erase(0, std::min(end + 1, buffer_.size()));
            run(words_of(line));
        }
    }

    // The demo has played to its end: its disconnect message ends the game's connection.
    void demo_ends() {
        console_forced_up_ = false;  // the last frame drawn showed the demo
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
            for (std::size_t i = 2; i < words.size(); ++i) text += (i > 2 ? " " : "") + words[i];
            aliases_[words[1]] = text + "\n";
        } else if (command == "startdemos") {
            demos_ = {};
            for (std::size_t i = 1; i < words.size() && i <= kMaxDemos; ++i)
                demos_[i - 1] = words[i].substr(0, kMaxDemoName);
            if (demonum_ != -1 && !playing_) {
                demonum_ = 0;
                if (family_ == QuakeFamily::Ironwail) insert("menu_main\n");
                next_demo();
            } else {
                demonum_ = -1;
            }
        } else if (command == "demos") {
            if (demonum_ == -1) demonum_ = 1;
            disconnect();
            next_demo();
        } else if (command == "playdemo") {
            play(words);
        } else if (command == "menu_main") {
            keys_ = Keys::Menu;
        } else if (command == "disconnect") {
            disconnect();
        } else if (command == "toggleconsole") {
            if (keys_ == Keys::Console || (keys_ == Keys::Game && console_forced_up_))
                keys_ = connected_ ? Keys::Game : Keys::Menu;
            else
                keys_ = Keys::Console;
        } else if (command == "quit") {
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
        if (static_cast<std::size_t>(demonum_) == kMaxDemos || demos_[demonum_].empty()) {
            demonum_ = 0;
            if (demos_[0].empty()) {
                demonum_ = -1;
                disconnect();
                return;
            }
        }
        insert("playdemo " + demos_[demonum_] + (family_ == QuakeFamily::Ironwail ? " 1\n" : "\n"));
        ++demonum_;
    }

    void play(const std::vector<std::string>& words) {
        const bool ironwail = family_ == QuakeFamily::Ironwail;
        // The usage line: Ironwail takes a second word, the others exactly one.
        if (ironwail ? words.size() < 2 : words.size() != 2) return;
        if (family_ == QuakeFamily::Quake) keys_ = Keys::Game;
        disconnect();
        std::string name = words[1];
        if (fs::path(name).extension().empty()) name += ".dem";
        opened_ = name;
        found_ = exists_ignoring_case(data_folder_, name);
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
    fs::path data_folder_;
    std::string buffer_;
    std::map<std::string, std::string> aliases_;
    std::array<std::string, kMaxDemos> demos_;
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

QuakePlayback FollowQuakeScript(QuakeFamily family, const fs::path& data_folder,
                                const std::string& script) {
    Engine engine(family, data_folder);
    engine.insert(script + "\n");
    engine.execute();
    QuakePlayback playback;
    playback.opened = engine.opened();
    playback.found = engine.found();
    if (!engine.playing()) return playback;
    playback.menu_over_the_demo = engine.menu_has_the_keys();
    engine.demo_ends();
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
