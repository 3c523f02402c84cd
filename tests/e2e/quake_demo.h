// A Quake demo as a client records it, much shortened, for the Windows tests and pictures: the CD
// track line, then blocks of a length, the view angles and a message: the server info naming the
// map and the level, the players' names, a frame's time each tenth of a second, and the
// disconnect at the end.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "zip_builder.h"

namespace e2e {

inline std::string quake_demo(const std::string& map, const std::string& title,
                              const std::vector<std::string>& players, int tenths) {
    auto block = [](const std::string& message) {
        std::string out;
        testing_support::put(out, message.size(), 4);
        return out + std::string(12, '\0') + message;
    };
    auto text = [](const std::string& s) { return s + '\0'; };
    std::string serverinfo = "\x0b";
    testing_support::put(serverinfo, 15, 4);
    serverinfo += std::string("\x08\x00", 2) + text(title) + text("maps/" + map + ".bsp") +
                  text("progs/player.mdl") + '\0' + '\0';
    std::string names;
    for (std::size_t slot = 0; slot < players.size(); ++slot)
        names += "\x0d" + std::string(1, static_cast<char>(slot)) + text(players[slot]);
    std::string demo = "-1\n" + block(serverinfo) + block(names);
    for (int frame = 1; frame <= tenths; ++frame) {
        std::string message = "\x07";
        const float time = static_cast<float>(frame) / 10;
        char bytes[4];
        std::memcpy(bytes, &time, 4);
        message.append(bytes, 4);
        demo += block(message);
    }
    return demo + block("\x02");
}

}  // namespace e2e
