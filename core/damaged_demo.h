// The failure of a demo that cannot be read to its end: thrown by the archive readers and the
// gzip reader alike, and shown with the demo's name.
#pragma once

#include <string>

#include "platform/platform.h"

namespace core {

// A demo (or the archive it is in) that cannot be read: empty, damaged or cut short. Carries
// zlib's error number and a one-line description of what is wrong.
class DamagedDemo : public platform::Failure {
public:
    using Failure::Failure;
};

// The message for a demo that cannot be read: names the file and says what is wrong.
std::string DamagedDemoMessage(const std::string& path, const DamagedDemo& damage);

}  // namespace core
