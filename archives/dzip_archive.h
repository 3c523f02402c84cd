// DZip archives (".dz"), as speedrun demos are published: the directory of files, and one file's
// bytes as they were before packing, read straight from the archive in constant memory and
// checked against the checksum DZip kept of each. A Quake demo comes back from DZip's own packed
// form (core/dzip_demo.h); other files are zlib streams or stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/damaged_demo.h"
#include "archives/byte_range.h"

namespace archives {

struct DzipEntry {
    std::string name;          // in UTF-8, folders separated by '/'
    std::uint32_t type = 0;    // how DZip packed it
    std::uint32_t offset = 0;  // of the packed data
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t packed_form_size = 0;  // what zlib unpacks to
    std::uint32_t checksum = 0;          // CRC-32 of the file, without the final inversion
};

// True when the path ends in ".dz", any letter case.
bool IsDzipArchive(const std::string& path);

// The archive's files, in its order: not its folders, nor the files of a pak inside it. A file
// that is not a DZip archive, one that Reelrun cannot read (made by DZip 1, or by a DZip newer
// than it knows) and a damaged directory are DamagedDemos saying so.
std::vector<DzipEntry> ReadDzipDirectory(RandomAccessBytes& archive);

// Reads one file of the archive from its start. A file packed in a way Reelrun does not know,
// damaged or cut short, or whose bytes do not match DZip's checksum, is a DamagedDemo.
class DzipMemberReader : public ByteStream {
public:
    DzipMemberReader(RandomAccessBytes& archive, const DzipEntry& entry);
    ~DzipMemberReader();
    DzipMemberReader(const DzipMemberReader&) = delete;
    DzipMemberReader& operator=(const DzipMemberReader&) = delete;

    // The next up to `size` bytes of the file; 0 at its end.
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::size_t produce(char* buffer, std::size_t size);

    DzipEntry entry_;
    ByteRange<RandomAccessBytes> packed_;
    std::uint64_t unpacked_left_ = 0;  // of the zlib stream, or of a stored file
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
    bool ended_ = false;
    class Unpacker;
    std::unique_ptr<Unpacker> unpacker_;  // none for a stored file
};

}  // namespace archives
