// Registry and shell services on Windows.
#include <windows.h>

#include <shellapi.h>

#include "platform/platform.h"

namespace platform {

std::optional<RegistryValue> registry_read(const std::string& key, const std::string& value) {
    HKEY opened = nullptr;
    // Read access only: a normal user has no write rights under HKEY_LOCAL_MACHINE.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[1024] = {};
    DWORD size = sizeof buffer, type = 0;
    LONG result = RegQueryValueExA(opened, value.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return RegistryValue{type, std::string(buffer, size)};
}

void open_url(const std::string& url) {
    ShellExecuteA(GetActiveWindow(), "open", url.c_str(), "", "", SW_SHOWNORMAL);
}

}  // namespace platform
