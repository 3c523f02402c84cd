// Finding and starting the system information tool.
#include "dialogs/system_info.h"

#include <cstdio>

#include "platform/platform.h"

namespace dialogs {

namespace {
constexpr unsigned long kString = 1;  // REG_SZ
constexpr unsigned long kNumber = 4;  // REG_DWORD
}  // namespace

bool GetKeyValue(const std::string& KeyName, const std::string& SubKeyRef, std::string& KeyVal) {
    std::optional<platform::RegistryValue> value = platform::registry_read(KeyName, SubKeyRef);
    if (!value) {
        KeyVal.clear();
        return false;
    }
    const std::string& data = value->data;
    if (data.empty()) throw platform::Failure(87, "The parameter is incorrect: an empty registry value.");
    // One terminating zero is dropped.
    const std::string cut = data.back() == '\0' ? data.substr(0, data.size() - 1) : data;
    if (value->type == kString) {
        KeyVal = cut;
    } else if (value->type == kNumber) {
        // The bytes from the last to the first, each as hexadecimal digits without leading zeros.
        for (auto it = cut.rbegin(); it != cut.rend(); ++it) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned char>(*it));
            KeyVal += digits;
        }
        KeyVal = "&h" + KeyVal;
    }
    return true;
}

void StartSysInfo() {
    try {
        std::string path;
        if (GetKeyValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
            platform::start_program(path);
            return;
        }
        if (GetKeyValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", path)) {
            const std::string tool = path + platform::separator() + "MSINFO32.EXE";
            if (platform::file_exists(tool)) {
                platform::start_program(tool);
                return;
            }
        }
    } catch (const platform::Failure&) {
        // Whatever failed, the user hears the one message below.
    }
    platform::show_message(kSysInfoUnavailable);
}

}  // namespace dialogs
