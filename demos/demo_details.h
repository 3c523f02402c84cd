// What a demo shows, read from its first messages and its frames' times, for the player to tell
// demos apart: the game, the map (its file name and the level's title where the demo carries it),
// the players where the format names them, and how long it plays.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/damaged_demo.h"
#include "core/demo_summary.h"
#include "demos/demo_source.h"

namespace demos {

// The names a demo's details keep, and how long each may be: a server's recording across
// hundreds of levels meets many, a crafted demo endless ones.
inline constexpr std::size_t kMaxPlayers = 32;
inline constexpr std::size_t kMaxPlayerNameBytes = 32;

struct DemoDetails {
    std::string game;   // "Quake", "QuakeWorld", ...; empty when the type cannot be told
    std::string map;    // "e1m1"; empty when not found
    std::string title;  // "the Slipgate Complex"; empty when not found
    std::vector<std::string> players;  // each once, in the order met; kMaxPlayers at most
    bool more_players = false;          // names past kMaxPlayers were met and left out
    // Whose view the demo shows: the player who recorded it, where the demo names them (a
    // Quake, QuakeWorld or Quake II client's demo); empty for a server's multi-view demo.
    std::string pov;
    double seconds = -1;  // how long it plays, over all its levels; negative when not known
    // The levels after the first, for a demo of several (a whole episode's speedrun, a server's
    // recording across map changes): `map` and `title` are the first level's.
    int more_levels = 0;
    // The game folder the demo was recorded in, where its format names it beside the levels (a
    // Quake II multi-view demo's first level); empty for the base game.
    std::string game_folder;
};

// Reads the details of the demo of the demo type `type` (as DetectDemoType gives it). Reads the
// whole demo in constant memory; a demo that cannot be read at all is a platform::Failure or
// DamagedDemo, one whose messages are cut short or not understood gives what was found before.
// Once `stop` is requested the reading ends within the next 64 KiB, with what was found so far.
DemoDetails ReadDemoDetails(const DemoSource& demo, const std::string& type,
                            std::stop_token stop = {});

// What a list shows of the details, by column.
core::DemoSummary SummariseDemo(const DemoDetails& details);
// The same in one line: "Quake, e1m1 (the Slipgate Complex), Ranger, 1:05".
std::string DescribeDemo(const DemoDetails& details);

// The chooser's summary of a demo of an archive: what it shows, or "cannot be read: " and why as
// its game. Never throws, so that a worker thread may call it; stops early as ReadDemoDetails does.
core::DemoSummary DescribeArchiveDemo(const std::shared_ptr<const archives::Archive>& archive,
                                      const archives::ArchiveDemo& member,
                                      std::stop_token stop = {});

// The same for a demo file; an archive says that it holds demos to choose from.
core::DemoSummary DescribeDemoFile(const std::string& path, std::stop_token stop = {});
// The same for the demo at `place` among the demos of the archive at `path`.
core::DemoSummary DescribeArchiveMember(const std::string& path, std::size_t place,
                                        std::stop_token stop = {});

// "m:ss" (or "h:mm:ss") of a length in seconds, rounded down.
std::string MinutesAndSeconds(double seconds);

}  // namespace demos
