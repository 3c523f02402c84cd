// What one start of the program knows about the demo it was given and the games it may use: the
// state the launchers share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "demos/demo_source.h"
#include "games/settings.h"

namespace launchers {

class Session : public games::Settings {
public:
    explicit Session(platform::ProgramFolders folders) : Settings(std::move(folders)) {}
    explicit Session(const std::string& folder) : Settings(folder) {}

    std::string demo_path;  // from the command line, without its quotes
    // The demo, opened once for the whole run: the file `demo_path`, or the demo chosen in the
    // archive `demo_path`.
    std::optional<demos::DemoSource> demo;
    std::string demo_type;           // the demo type code, "NoDemo" without a demo
    std::string game_dir;            // the mod chosen, or read from a Quake II or Sin demo
    std::string mod_argument;        // " -game " + game_dir, or empty
    std::string quakeworld_version;  // the version a QuakeWorld demo records
    // True once the game played the demo and ended.
    bool game_played = false;
    // How long the game ran, from its start until it and every program it started had ended.
    double game_seconds = -1;
    // The lines about earlier runs' leftovers already shown to the user in this start.
    std::vector<std::string> leftovers_reported;
};

}  // namespace launchers
