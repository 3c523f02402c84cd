// What a list shows of a demo, one text per column: the chooser's columns, the window between two
// demos and the console's lines.
#pragma once

#include <string>

namespace core {

struct DemoSummary {
    std::string game;     // "Quake"; or why the demo cannot be read ("cannot be read: ...")
    std::string map = {};      // "e1m1 (the Slipgate Complex)", with "+ 3 more levels" after it
    std::string players = {};  // "Wizard and Ranger"
    std::string length = {};   // "1:05"
    double seconds = -1;  // the length, for ordering; negative when not known
    std::string pov = {};  // whose view it shows, where one player recorded it: "Ranger"
};

// The summary in one line: "Quake, e1m1 (the Slipgate Complex), Ranger, 1:05", leaving out what
// is not known.
inline std::string SummaryLine(const DemoSummary& summary) {
    std::string line = summary.game;
    for (const std::string* part : {&summary.map, &summary.players, &summary.length})
        if (!part->empty()) line += (line.empty() ? "" : ", ") + *part;
    return line;
}

}  // namespace core
