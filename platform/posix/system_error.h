// Turns errno into the platform's Failure.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

[[noreturn]] inline void throw_errno(int error = errno) {
    throw Failure(error, std::strerror(error));
}

// The same for a call given `path`: the system's text, then the path it was given.
[[noreturn]] inline void throw_errno_at(const std::string& path, int error = errno) {
    throw Failure(error, std::string(std::strerror(error)) + " (" + path + ")");
}

}  // namespace platform
