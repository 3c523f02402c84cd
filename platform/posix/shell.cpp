// Registry and shell stand-ins on Linux: a registry that tests fill, and a browser that only
// writes the address into the desktop journal.
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace platform {

namespace posix {
std::map<std::string, RegistryValue>& registry() {
    static std::map<std::string, RegistryValue> values;
    return values;
}
}  // namespace posix

std::optional<RegistryValue> registry_read(const std::string& key, const std::string& value) {
    auto found = posix::registry().find(key + "|" + value);
    if (found == posix::registry().end()) return std::nullopt;
    return found->second;
}

void open_url(const std::string& url) { posix::desktop_journal().push_back("open " + url); }

}  // namespace platform
