// A demo's bytes as the games read them: a plain demo as it is, one compressed with gzip
// ("match.mvd.gz", as servers and archives keep them) as it was before compression, inflated as
// it is read, in constant memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace core {

// A compressed demo that cannot be read to its end: empty, damaged or cut short. Carries zlib's
// error number and a one-line description of what is wrong.
class DamagedDemo : public platform::Failure {
public:
    using Failure::Failure;
};

// The message for a demo that cannot be read: names the file and says what is wrong.
std::string DamagedDemoMessage(const std::string& path, const DamagedDemo& damage);

// True when `path` ends in ".gz" (any letter case) after one of the demo extensions that are
// kept compressed: "dem", "qwd", "dm2" or "mvd".
bool IsCompressedDemo(const std::string& path);

// The demo's extension as the detector reads it, in lower case: the path's last three characters,
// or for a compressed demo the three before ".gz".
std::string DemoExtension(const std::string& path);

// Reads a demo from its start, inflating a compressed one.
class DemoReader {
public:
    // Opens the file; one that cannot be opened is a platform::Failure.
    explicit DemoReader(const std::string& path);
    ~DemoReader();
    DemoReader(const DemoReader&) = delete;
    DemoReader& operator=(const DemoReader&) = delete;

    // Reads the next up to `size` bytes of the demo; 0 at its end. Compressed data that is
    // damaged, cut short or missing is a DamagedDemo.
    std::size_t read(char* buffer, std::size_t size);

private:
    class Inflater;
    platform::File file_;
    std::unique_ptr<Inflater> inflater_;  // none for a plain demo
};

}  // namespace core
