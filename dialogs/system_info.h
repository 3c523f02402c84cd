// The About box's "System Info" button: finds the system information tool in the registry and
// starts it, or says that it is unavailable.
#pragma once

#include <string>

namespace dialogs {

inline constexpr const char* kSysInfoUnavailable = "System Information Is Unavailable At This Time";

// Reads one value under HKEY_LOCAL_MACHINE into `KeyVal`: a string as it is stored less one
// terminating zero, a number as "&h" and hexadecimal digits; any other type leaves `KeyVal` as it
// was. False, with `KeyVal` emptied, when the key or value cannot be read. A value that reports a
// size of 0 is a platform::Failure.
bool GetKeyValue(const std::string& KeyName, const std::string& SubKeyRef, std::string& KeyVal);

// Starts the system information tool without waiting for it, or shows kSysInfoUnavailable.
void StartSysInfo();

}  // namespace dialogs
