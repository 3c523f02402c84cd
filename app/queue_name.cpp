// The name of a copy's demo queue, from its settings folder's identity.
#include "app/queue_name.h"

#include <cstdint>

#include "platform/platform.h"

namespace app {

std::string QueueName(const std::string& settings_dir) {
    const std::string identity = platform::folder_identity(settings_dir).value_or(settings_dir);
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const unsigned char c : identity) hash = (hash ^ c) * 1099511628211u;
    static const char digits[] = "0123456789abcdef";
    std::string name = "reelrun-";
    for (int shift = 60; shift >= 0; shift -= 4) name += digits[hash >> shift & 0xF];
    return name;
}

}  // namespace app
