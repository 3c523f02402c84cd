// Zip archives as players download them: the directory of members, and one member's bytes as they
// were before packing, read straight from the archive (stored or deflated, with or without a data
// descriptor, zip64 sizes and offsets), their checksum checked at the end. Layout after PKWARE's
// APPNOTE.TXT.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/damaged_demo.h"
#include "archives/byte_range.h"
#include "platform/platform.h"

namespace archives {

class MemberInflater;

struct ZipMember {
    std::string name;  // as stored, in UTF-8 (names without the UTF-8 flag are read as code page 437)
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t header_offset = 0;  // of the member's local header
};

// True when the path ends in ".zip", any letter case.
bool IsZipArchive(const std::string& path);

// The archive's members, in the order of its directory. An archive whose directory cannot be
// found or read is a DamagedDemo naming what is wrong.
std::vector<ZipMember> ReadZipDirectory(const platform::File& archive);

// True when the member's name could lead out of a folder it was unpacked into: an absolute path,
// a drive, or a ".." part.
bool IsUnsafeMemberName(const std::string& name);

// Reads one member from its start, in constant memory. A member that is encrypted or packed with
// another method than stored or deflate, or whose data is damaged, cut short or does not match
// its checksum and size, is a DamagedDemo.
class ZipMemberReader : public ByteStream {
public:
    ZipMemberReader(const platform::File& archive, const ZipMember& member);
    ~ZipMemberReader();
    ZipMemberReader(const ZipMemberReader&) = delete;
    ZipMemberReader& operator=(const ZipMemberReader&) = delete;

    // The next up to `size` bytes of the member; 0 at its end.
    std::size_t read(char* buffer, std::size_t size) override;

private:
    void finish();

    ZipMember member_;
    ByteRange<const platform::File> packed_;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
    bool ended_ = false;
    std::unique_ptr<MemberInflater> inflater_;  // deflated members only
};

// A member's bytes read from any offset: on from where the last read ended, or from the member's
// start again for an earlier offset. A DZip archive in a zip is read so: its header, its directory
// at its end, then the file played.
class ZipMemberBytes : public RandomAccessBytes {
public:
    ZipMemberBytes(const platform::File& archive, const ZipMember& member)
        : archive_(archive), member_(member) {}
    std::uint64_t length() const override { return member_.size; }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override;

private:
    const platform::File& archive_;
    ZipMember member_;
    std::unique_ptr<ZipMemberReader> reader_;
    std::uint64_t position_ = 0;
};

}  // namespace archives
