// INI files on Windows: the system's own profile functions.
#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/win32/system_error.h"

namespace platform {

std::string ini_read(const std::string& section, const std::string& key, const std::string& file) {
    // A buffer of 255 characters: a value comes back whole up to 254 characters.
    char buffer[255];
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer,
                                       file.c_str());
    return std::string(buffer, n);
}

void ini_write(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file) {
    fault_point();
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()))
        throw_last_error();
}

}  // namespace platform
