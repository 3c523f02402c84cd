// Reading the recorded game directory.
#include "launchers/recorded_game_dir.h"

#include "core/dir_name.h"

#include <algorithm>
#include <cctype>

#include "platform/platform.h"

namespace launchers {

namespace {
constexpr std::uint64_t kOffset = 14;  // byte 15, counted from 1
constexpr std::size_t kWindow = 9;
}  // namespace

std::string ReadRecordedGameDir(const std::string& demo_path) {
    // Bytes past the end of a short file read as blanks, which never end the name.
    std::string window(kWindow, ' ');
    platform::File::open_read(demo_path).read_at(kOffset, window.data(), kWindow);
    if (window[0] == '\0') return "";
    std::size_t end = window.find('\0', 1);
    if (end == std::string::npos) return "";
    std::string name = window.substr(0, end);
    return core::IsPlainDirName(name) ? name : "";
}

}  // namespace launchers
