// Command-line rules.
#include "app/command_line.h"

#include "core/lower_case.h"

#include "platform/platform.h"

namespace app {

namespace {

constexpr std::size_t kSwitchLength = 5;  // "-mod" and the separating character

std::string unquoted(const std::string& path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        return path.substr(1, path.size() - 2);
    return path;
}

}  // namespace

bool HasModSwitch(const std::string& command_line) { return command_line.rfind("-mod", 0) == 0; }

std::string DemoPath(const std::string& command_line) {
    if (!HasModSwitch(command_line)) return unquoted(command_line);
    // The "-mod" shortcut started without a demo dropped on it: no demo.
    if (command_line.size() < kSwitchLength) return "";
    return unquoted(command_line.substr(kSwitchLength));
}

bool NamesStagedDemo(const std::string& command_line) {
    const std::string path = DemoPath(command_line);
    // Only the file name counts, so that a user's own "mytempdemo.dem" or a folder called
    // "tempdemo" is played as usual.
    const std::string name = core::LowerCase(path.substr(path.find_last_of("\\/") + 1));
    for (const char* extension : {"dem", "qwd", "mvd", "dm2", "cin"}) {
        if (name == std::string("tempdemo.") + extension) return true;
    }
    return false;
}

}  // namespace app
