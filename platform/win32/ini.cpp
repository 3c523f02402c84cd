// INI files on Windows: the system's own profile functions, in their wide form. A file in the
// ANSI form (the system's code page) is read and kept as it is until a value arrives that the
// code page cannot hold; the file then moves to the Unicode form (UTF-16LE after a byte-order
// mark), which the profile functions keep from then on.
#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

using win32::wide;

// True when the system's code page holds every character of `text` as it is.
bool code_page_holds(const std::wstring& text) {
    if (text.empty()) return true;
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0, nullptr, &lost);
    return n > 0 && !lost;
}

// True when the bytes begin with the UTF-16LE byte-order mark, the profile functions' Unicode form.
bool unicode_form(const std::string& bytes) { return bytes.starts_with("\xFF\xFE"); }

std::string read_whole(const std::string& path) {
    File file = File::open_read(path);
    std::string bytes(file.length(), '\0');
    bytes.resize(file.read_at(0, bytes.data(), bytes.size()));
    return bytes;
}

// Rewrites an ANSI-form file (or makes a new one) in the Unicode form, every line kept.
void move_to_unicode_form(const std::string& path) {
    std::string ansi;
    if (file_exists(path)) ansi = read_whole(path);
    if (unicode_form(ansi)) return;
    std::wstring text;
    if (!ansi.empty()) {
        const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                          nullptr, 0);
        if (n <= 0) throw_last_error();
        text.resize(static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), n);
    }
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    write_file_atomically(path, bytes);
}

}  // namespace

std::string ini_read(const std::string& section, const std::string& key, const std::string& file) {
    const std::wstring wide_section = wide(section), wide_key = wide(key);
    const std::wstring path = win32::system_path(file);
    // A value that fills the buffer may have been cut: read again with a larger one.
    for (DWORD size = 512;; size *= 2) {
        std::wstring buffer(size, L'\0');
        const DWORD n = GetPrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), L"",
                                                 buffer.data(), size, path.c_str());
        if (n + 1 < size || size >= (1u << 20)) return win32::narrow(buffer.substr(0, n));
    }
}

void ini_write(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file) {
    fault_point();
    // The profile functions write a line break as it stands: the entry would end there.
    if (value.find_first_of("\r\n") != std::string::npos || key.find_first_of("\r\n") != std::string::npos)
        throw Failure(ERROR_INVALID_PARAMETER, "A setting cannot hold a line break (" + key + ")");
    const std::wstring wide_section = wide(section), wide_key = wide(key), wide_value = wide(value);
    if (!code_page_holds(wide_section) || !code_page_holds(wide_key) ||
        !code_page_holds(wide_value))
        move_to_unicode_form(file);
    if (!WritePrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), wide_value.c_str(),
                                    win32::system_path(file).c_str()))
        throw_last_error();
}

}  // namespace platform
