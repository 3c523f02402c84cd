// Registry stand-ins on Linux: a registry that tests fill (keys named under "HKCU\\", "HKLM\\" and
// "HKLM32\\" for the registry texts, bare for the About box's reads).
#include <algorithm>
#include <cstdlib>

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

namespace {

// The stand-in registry's name of a key under `root`.
std::string rooted(RegistryRoot root, const std::string& key) {
    switch (root) {
        case RegistryRoot::CurrentUser: return "HKCU\\" + key;
        case RegistryRoot::LocalMachine: return "HKLM\\" + key;
        case RegistryRoot::LocalMachine32: return "HKLM32\\" + key;
    }
    return key;
}

}  // namespace

std::string registry_text(RegistryRoot root, const std::string& key, const std::string& value) {
    auto found = posix::registry().find(rooted(root, key) + "|" + value);
    if (found == posix::registry().end() || found->second.type != 1) return "";
    return found->second.data;
}

std::vector<std::string> registry_subkeys(RegistryRoot root, const std::string& key) {
    const std::string prefix = rooted(root, key) + "\\";
    std::vector<std::string> names;
    for (const auto& [name, ignored] : posix::registry()) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const std::string subkey = rest.substr(0, rest.find_first_of("\\|"));
        if (!subkey.empty() && std::find(names.begin(), names.end(), subkey) == names.end())
            names.push_back(subkey);
    }
    return names;
}

std::string environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? "" : value;
}

std::vector<std::string> fixed_drive_roots() { return {}; }

}  // namespace platform
