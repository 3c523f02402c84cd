// The program's UTF-8 text as the wide (UTF-16) text that every system call here takes, and back.
#pragma once

#include <windows.h>

#include <string>

#include "platform/utf16.h"

namespace platform::win32 {

inline std::wstring wide(const std::string& utf8) {
    const std::u16string text = utf8_to_utf16(utf8);
    return std::wstring(text.begin(), text.end());
}

inline std::string narrow(std::wstring_view text) {
    return utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

// A path as the file functions take it: made full, and in the long form once it is near the
// 260-character limit, which older Windows versions keep even for a long-path-aware program.
// 248 is the lower limit that CreateDirectoryW sets (room for an 8.3 file name inside).
inline std::wstring system_path(const std::string& path) {
    std::wstring given = wide(path);
    if (given.size() < 248) return given;
    DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return given;
    std::wstring full(needed, L'\0');
    DWORD n = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (n == 0 || n >= needed) return given;
    full.resize(n);
    const std::u16string prefixed = long_path_form(std::u16string(full.begin(), full.end()));
    return std::wstring(prefixed.begin(), prefixed.end());
}

}  // namespace platform::win32
