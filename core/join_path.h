// A path inside a folder, as every room builds one.
#pragma once

#include <string>

#include "platform/platform.h"

namespace core {

// `folder` + the system's separator + `name`, without doubling a separator the folder ends with
// (a root such as "E:\\" or "/", or Steam's "/"-spelled folders); `name` alone without a folder.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == platform::separator() || last == '/') return folder + name;
    return folder + platform::separator() + name;
}

}  // namespace core
