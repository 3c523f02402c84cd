// The command-line rules: the -mod switch, the quotes, the staged-demo test.
#include <string>

#include "core/command_line.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string command_line(reinterpret_cast<const char*>(data), size);
    const bool mod = core::HasModSwitch(command_line);
    try {
        const std::string path = core::DemoPath(command_line);
        if (path.size() > command_line.size()) __builtin_trap();
    } catch (const platform::Failure&) {
        // "-mod" with nothing after it: reported to the user.
        if (!mod) __builtin_trap();
    }
    core::NamesStagedDemo(command_line);
    return 0;
}
