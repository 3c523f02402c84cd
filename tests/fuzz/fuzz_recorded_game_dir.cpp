// The game folder recorded in a Quake II or Sin demo.
#include <string>

#include "fuzz_input_file.h"
#include "core/dir_name.h"
#include "launchers/recorded_game_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = launchers::ReadRecordedGameDir(WriteFuzzInput(data, size, "dm2"));
    // Whatever it gives goes on the game's command line: a plain name or nothing.
    if (dir.size() > 8 || (!dir.empty() && !core::IsPlainDirName(dir))) __builtin_trap();
    return 0;
}
