// The command-line rules, against what they promise: the demo path is the command line less the
// "-mod" switch and the character after it, less one pair of surrounding quotes; the staged-demo
// test looks at the path's file name alone. Demos given together: with no file there, the one path;
// with every word a file, the words, none empty and none holding a quote or a blank it was split at.
#include <cctype>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

std::string without_quotes(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

bool is_staged_name(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* extension : {"dem", "qwd", "mvd", "mvd2", "dm2", "cin"})
        if (name == std::string("tempdemo.") + extension) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string command_line(reinterpret_cast<const char*>(data), size);
    const bool mod = command_line.size() >= 4 && command_line.compare(0, 4, "-mod") == 0;
    if (app::HasModSwitch(command_line) != mod) __builtin_trap();
    const std::string after_switch =
        !mod ? command_line : command_line.size() < 5 ? "" : command_line.substr(5);
    const std::string path = app::DemoPath(command_line);
    if (path != without_quotes(after_switch)) __builtin_trap();
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (app::NamesStagedDemo(command_line) != is_staged_name(name)) __builtin_trap();

    const std::vector<std::string> none = app::DemoPaths(command_line, [](const std::string&) { return false; });
    if (path.empty() ? !none.empty() : none != std::vector<std::string>{path}) __builtin_trap();
    const std::vector<std::string> each =
        app::DemoPaths(command_line, [&](const std::string& word) { return word != path; });
    for (const std::string& word : each)
        if (each.size() > 1 && (word.empty() || word.find('"') != std::string::npos))
            __builtin_trap();
    return 0;
}
