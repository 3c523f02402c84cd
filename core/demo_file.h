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

class ZipMemberReader;

// Reads a demo from its start, inflating a compressed one.
class DemoReader {
public:
    // Opens the file; one that cannot be opened is a platform::Failure. With a `member`, the
    // demo is that member of the zip archive `path` (a name from its directory); an archive or
    // member that cannot be read is a DamagedDemo.
    explicit DemoReader(const std::string& path, const std::string& member = "");
    ~DemoReader();
    DemoReader(const DemoReader&) = delete;
    DemoReader& operator=(const DemoReader&) = delete;

    // Reads the next up to `size` bytes of the demo; 0 at its end. Compressed data that is
    // damaged, cut short or missing is a DamagedDemo.
    std::size_t read(char* buffer, std::size_t size);

private:
    // The next bytes of the file or of the archive's member.
    std::size_t read_stored(char* buffer, std::size_t size);

    class Inflater;
    platform::File file_;
    std::unique_ptr<ZipMemberReader> member_;  // a demo in an archive
    std::unique_ptr<Inflater> inflater_;  // none for a plain demo
};

}  // namespace core
