// Stands in for a game: writes what it was given and what it found to the report file named by
// REELRUN_FAKE_GAME_LOG, then exits. The tests compare that report with what the game must see.
// With REELRUN_FAKE_GAME_WINDOW_MS set it first shows a window and, that long later, notes the
// splash window's state. With REELRUN_FAKE_GAME_LAUNCHER set it acts as a game's small launcher
// instead: it starts the game proper (a copy of itself) and exits at once; the copy looks at the
// game folder only after a while, as an engine does once it has loaded. With
// REELRUN_FAKE_GAME_RECORDS set it writes a file of its own under that path, relative to its
// folder, as a game recording a demo or saving a picture does. With REELRUN_FAKE_GAME_UNTIL set
// it plays on until the file of that name exists: a test decides when the game ends. A playback
// script of Quake, Hexen II, Quake II or Sin is followed by that game's rules, and the report says
// what the game would play and what it would do at the demo's end; Q2PRO, known by its program's
// name, plays by its own.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>
#include <vector>

#include "fake_game/q2pro_rules.h"
#include "fake_game/quake2_rules.h"
#include "fake_game/quake_rules.h"
#include "fake_game/raw_command_line.h"
#include "test_support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const char* log_path = std::getenv("REELRUN_FAKE_GAME_LOG");
    if (log_path == nullptr) {
        std::cerr << "fake game: REELRUN_FAKE_GAME_LOG is not set\n";
        return 2;
    }
    // A game that cannot start (no display, a missing library) says why and ends at once.
    if (const char* why = std::getenv("REELRUN_FAKE_GAME_FAILS")) {
        std::cout << "fake game starting\n" << std::flush;
        std::cerr << why << "\n";
        return 3;
    }
    std::ofstream log(log_path, std::ios::binary | std::ios::app);
    if (std::getenv("REELRUN_FAKE_GAME_LAUNCHER") != nullptr) {
        start_copy_of_self();
        log << "launcher: started the game and exited\n";
        return 0;
    }
    if (const char* shown = std::getenv("REELRUN_FAKE_GAME_WINDOW_MS")) {
        // A game with a window of its own: the splash must make way for it.
        show_game_window();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(shown)));
        log << "splash once the game's window shows: " << splash_state() << std::endl;
    }
    if (const char* delay = std::getenv("REELRUN_FAKE_GAME_DELAY_MS")) {
        log << "waiting" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    }
    if (const char* until = std::getenv("REELRUN_FAKE_GAME_UNTIL")) {
        log << "waiting" << std::endl;
        // A test that failed half-way never ends the game: it gives up after two minutes.
        for (int i = 0; i < 6000 && !fs::exists(until); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (const char* recorded = std::getenv("REELRUN_FAKE_GAME_RECORDS"))
        std::ofstream(recorded, std::ios::binary) << "recorded by the game";
    log << "exe: " << fs::path(argv[0]).filename().string() << '\n';
    log << "argv:";
    for (int i = 1; i < argc; ++i) log << ' ' << argv[i];
    log << '\n';
    log << "command line: " << raw_command_line() << '\n';
    log << "cwd: " << fs::current_path().string() << '\n';
    log << "splash: " << splash_state() << '\n';
    // Every file of the game folder's data folders, as the game would find them.
    for (const auto& folder : fs::directory_iterator(fs::current_path())) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::recursive_directory_iterator(folder.path())) {
            if (!file.is_regular_file()) continue;
            std::string bytes = testing_support::read_file(file.path());
            log << "file: " << fs::relative(file.path(), fs::current_path()).generic_string()
                << ' ' << bytes.size() << ' ' << testing_support::checksum(bytes) << '\n';
        }
    }
    // DarkPlaces also searches its folder in the home, ahead of the data (FS_AddGameHierarchy,
    // FS_ChooseUserDir: $HOME/.darkplaces/<game folder>): what it would find there.
    // Q2PRO's Unix build searches $HOME/.q2pro the same way (setup_game_paths).
    std::string engine_name = fs::path(argv[0]).filename().string();
    for (char& c : engine_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool q2pro = engine_name.starts_with("q2pro");
    // A build of Q2PRO names its home folder when it is made: Flathub's is the sandbox's
    // /var/data, which REELRUN_FAKE_Q2PRO_HOMEDIR stands for.
    const char* home = std::getenv("HOME");
    const char* q2pro_homedir = std::getenv("REELRUN_FAKE_Q2PRO_HOMEDIR");
    fs::path q2pro_home;
    if (q2pro && q2pro_homedir != nullptr)
        q2pro_home = q2pro_homedir;
    else if (q2pro && !engine_name.ends_with(".exe") && home != nullptr)
        q2pro_home = fs::path(home) / ".q2pro";
    const fs::path engine_home = engine_name.starts_with("darkplaces") && home != nullptr
                                     ? fs::path(home) / ".darkplaces"
                                     : q2pro_home;
    fs::path user_folder;
    if (!engine_home.empty() && fs::is_directory(engine_home)) {
        user_folder = engine_home;
        for (const auto& file : fs::recursive_directory_iterator(user_folder)) {
            if (!file.is_regular_file()) continue;
            std::string bytes = testing_support::read_file(file.path());
            log << "user file: " << fs::relative(file.path(), user_folder).generic_string() << ' '
                << bytes.size() << ' ' << testing_support::checksum(bytes) << '\n';
        }
    }
    // A Quake II or Sin playback configuration: what the real game would play, and whether it
    // would quit at the end.
    for (int i = 1; i + 1 < argc && !q2pro; ++i) {
        const std::string config = argv[i + 1];
        if (std::string(argv[i]) != "+exec" || (config != "dm2_play.cfg" && config != "cin_play.cfg"))
            continue;
        for (const auto& folder : fs::directory_iterator(fs::current_path())) {
            if (!fs::is_regular_file(folder.path() / config)) continue;
            Quake2Playback playback = FollowQuake2Script(
                folder.path(), testing_support::read_file(folder.path() / config));
            log << "quake2 plays: " << folder.path().filename().string() << '/' << playback.opened
                << (playback.found ? " found" : " missing") << '\n';
            log << "quake2 at the end: " << playback.at_the_end << '\n';
        }
    }
    std::string program_name = fs::path(argv[0]).filename().string();
    for (char& c : program_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A Quake or Hexen II playback script: what the real game would play from its start-up on,
    // and what it would do at the demo's end. Hexen II keeps its data in data1 (portals for the
    // mission pack); a mod's folder comes with "-game".
    std::string mod;
    std::vector<std::string> plus_commands;
    bool plays_a_quake_script = false;
    bool in_plus_command = false;  // a "+" command takes the words up to the next '-' or '+'
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-game" && i + 1 < argc) mod = argv[i + 1];
        if (word.starts_with("+")) {
            plus_commands.push_back(word.substr(1));
            in_plus_command = true;
        } else if (word.starts_with("-")) {
            in_plus_command = false;
        } else if (in_plus_command) {
            plus_commands.back() += " " + word;
        }
        if (word == "+exec" && i + 1 < argc && std::string(argv[i + 1]) == "dem_play.cfg")
            plays_a_quake_script = true;
    }
    // The script is in a data folder of the game's, or of the engine's folder in the home.
    std::set<std::string> data_folders;
    for (const fs::path& place : {fs::current_path(), user_folder}) {
        if (place.empty()) continue;
        for (const auto& folder : fs::directory_iterator(place))
            if (fs::is_regular_file(folder.path() / "dem_play.cfg"))
                data_folders.insert(folder.path().filename().string());
    }
    // Q2PRO follows its own rules, from its command line on.
    if (q2pro) {
        const Q2proPlayback playback =
            FollowQ2proStartUp(fs::current_path(), q2pro_home, plus_commands);
        log << "q2pro plays: " << (playback.found ? playback.opened : "nothing")
            << (playback.multiview ? " (multi-view)" : "") << '\n';
        log << "q2pro at the end: " << playback.at_the_end << '\n';
    }
    for (const std::string& name : data_folders) {
        if (!plays_a_quake_script) break;
        // Ironwail follows rules of its own: this stand-in plays it under its name.
        const QuakeFamily family = name == "data1" || name == "portals" ? QuakeFamily::HexenII
                                   : program_name.starts_with("ironwail") ? QuakeFamily::Ironwail
                                                                         : QuakeFamily::Quake;
        QuakePlayback playback =
            FollowQuakeStartUp(family, fs::current_path(), name, mod, plus_commands, user_folder);
        log << "quake plays: " << name << '/' << playback.opened
            << (playback.found ? " found" : " missing") << '\n';
        log << "quake at the end: " << playback.at_the_end << '\n';
        if (playback.menu_over_the_demo) log << "quake menu over the demo\n";
    }
    return 0;
}
