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
class DzipMemberReader;
class RandomAccessBytes;

// Reads a demo from its start, inflating a compressed one.
class DemoReader {
public:
    // Opens the file; one that cannot be opened is a platform::Failure. With a `member`, the
    // demo is that member of the zip or DZip archive `path` (a name from its directory, or for
    // a DZip archive inside a zip "<its name>/<the demo's name>"); an archive or member that
    // cannot be read is a DamagedDemo.
    explicit DemoReader(const std::string& path, const std::string& member = "");
    ~DemoReader();
    DemoReader(const DemoReader&) = delete;
    DemoReader& operator=(const DemoReader&) = delete;

    // Reads the next up to `size` bytes of the demo; 0 at its end. Compressed data that is
    // damaged, cut short or missing is a DamagedDemo.
    std::size_t read(char* buffer, std::size_t size);

private:
    void open_zip_member(const std::string& member);
    void open_dzip_member(std::unique_ptr<RandomAccessBytes> archive, const std::string& name);
    // The next bytes of the file or of the archive's member.
    std::size_t read_stored(char* buffer, std::size_t size);

    class Inflater;
    platform::File file_;
    std::unique_ptr<ZipMemberReader> zip_member_;  // a demo in a zip archive
    std::unique_ptr<RandomAccessBytes> dzip_archive_;  // the DZip archive a demo is in
    std::unique_ptr<DzipMemberReader> dzip_member_;
    std::unique_ptr<Inflater> inflater_;  // none for a plain demo
};

}  // namespace core
