// The INI reader behind the settings and mods files: a key of each file (every key is read by the
// same code), and a write that must read back.
#include <string>

#include "games/game_install.h"
#include "fuzz_input_file.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = WriteFuzzInput(data, size, "ini");
    // A value is a part of one line of the file.
    if (platform::ini_read(games::kSettingsSection, "QW-2.2", file).size() > size) __builtin_trap();
    if (platform::ini_read("Quake", "ModDir1", file).size() > size) __builtin_trap();
    platform::ini_write(games::kSettingsSection, "Quake1", "C:\\Quake\\quake.exe", file);
    if (platform::ini_read(games::kSettingsSection, "Quake1", file) != "C:\\Quake\\quake.exe")
        __builtin_trap();
    return 0;
}
