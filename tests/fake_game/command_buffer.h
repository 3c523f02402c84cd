// The command buffer of the Quake engines, as their Cbuf_Execute reads it: a command ends at a
// line break or at a ';' outside quotes.
#pragma once

#include <algorithm>
#include <string>

// Takes the first command off `buffer`, without its end.
inline std::string take_command(std::string& buffer) {
    std::size_t end = 0;
    bool quoted = false;
    for (; end < buffer.size(); ++end) {
        if (buffer[end] == '"') quoted = !quoted;
        if ((!quoted && buffer[end] == ';') || buffer[end] == '\n') break;
    }
    std::string command = buffer.substr(0, end);
    buffer.erase(0, std::min(end + 1, buffer.size()));
    return command;
}
