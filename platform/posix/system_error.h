// Turns errno into the platform's Failure.
#pragma once

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace platform {

[[noreturn]] inline void throw_errno(int error = errno) {
    throw Failure(error, std::strerror(error));
}

}  // namespace platform
