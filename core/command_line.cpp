// Command-line rules.
#include "core/command_line.h"

#include "core/lower_case.h"

#include "platform/platform.h"

namespace core {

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
    if (command_line.size() < kSwitchLength)
        throw platform::Failure(87, "The parameter is incorrect: no demo path follows -mod.");
    return unquoted(command_line.substr(kSwitchLength));
}

bool NamesStagedDemo(const std::string& command_line) {
    // The quotes around a path would hide its name from the test, so they go first.
    std::string text = command_line;
    if (HasModSwitch(text) && text.size() >= kSwitchLength)
        text = text.substr(0, kSwitchLength) + unquoted(text.substr(kSwitchLength));
    else
        text = unquoted(text);
    std::string tail = text.size() > 12 ? text.substr(text.size() - 12) : text;
    tail = tail.substr(0, 8);
    return LowerCase(tail) == "tempdemo";
}

}  // namespace core
