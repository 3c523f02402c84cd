// Registry and shell services on Windows.
#include <windows.h>

#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace platform {

std::optional<RegistryValue> registry_read(const std::string& key, const std::string& value) {
    HKEY opened = nullptr;
    // Read access only: a normal user has no write rights under HKEY_LOCAL_MACHINE.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::wide(key).c_str(), 0, KEY_READ, &opened) !=
        ERROR_SUCCESS)
        return std::nullopt;
    char buffer[1024] = {};
    DWORD size = sizeof buffer, type = 0;
    LONG result = RegQueryValueExW(opened, win32::wide(value).c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryValue{type, std::string(buffer, size)};
    // Texts come as UTF-16 and go on as UTF-8, their terminating zero kept as one byte.
    std::wstring text(reinterpret_cast<const wchar_t*>(buffer), size / sizeof(wchar_t));
    const bool terminated = !text.empty() && text.back() == L'\0';
    if (terminated) text.pop_back();
    return RegistryValue{type, win32::narrow(text) + (terminated ? std::string(1, '\0') : "")};
}

void open_url(const std::string& url) {
    ShellExecuteW(GetActiveWindow(), L"open", win32::wide(url).c_str(), L"", L"", SW_SHOWNORMAL);
}

}  // namespace platform
