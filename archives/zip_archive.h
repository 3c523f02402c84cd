// Zip archives as players download them: the directory of members, and one member's bytes as they
// were before packing, read straight from the archive (stored or deflated, with or without a data
// descriptor, zip64 sizes and offsets), their checksum checked at the end. Layout after PKWARE's
// APPNOTE.TXT.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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
    ZipMemberReader& operator=(const ZipMemberReader&) = delete;

    // The next up to `size` bytes of the member; 0 at its end.
    std::size_t read(char* buffer, std::size_t size) override;
    // A reader that goes on from where this one stands, on its own.
    std::unique_ptr<ZipMemberReader> copy() const;

private:
    ZipMemberReader(const ZipMemberReader& other);
    void finish();

    ZipMember member_;
    ByteRange<const platform::File> packed_;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
    bool ended_ = false;
    std::unique_ptr<MemberInflater> inflater_;  // deflated members only
};

// Places in a member's bytes to go on reading from, kept while it is read: an earlier offset then
// starts at the nearest one before it instead of the member's start. A DZip archive in a zip is
// read at its end (its directory) first, then at each demo it holds. At most kMostPerMember places
// per member, at least kLeastSpacing apart, and at most `places_left` (shared by an archive's
// members) in all: each holds zlib's state and window, about 40 KiB.
class MemberCheckpoints {
public:
    static constexpr std::uint64_t kMostPerMember = 16;
    static constexpr std::uint64_t kLeastSpacing = 1 << 20;

    MemberCheckpoints(std::uint64_t member_size, std::atomic<int>& places_left)
        : spacing_(std::max(kLeastSpacing, member_size / kMostPerMember)),
          places_left_(places_left) {}
    ~MemberCheckpoints() { places_left_ += static_cast<int>(kept_.size()); }
    MemberCheckpoints(const MemberCheckpoints&) = delete;
    MemberCheckpoints& operator=(const MemberCheckpoints&) = delete;
    // Offsets at multiples of it are kept.
    std::uint64_t spacing() const { return spacing_; }
    // A reader at the greatest kept offset not past `offset`, and that offset; none when that
    // offset is below `least`.
    std::pair<std::unique_ptr<ZipMemberReader>, std::uint64_t> nearest(std::uint64_t offset,
                                                                       std::uint64_t least) const;
    // Keeps a copy of `reader`, which stands at `offset`, unless that offset is kept already.
    void keep(std::uint64_t offset, const ZipMemberReader& reader);

private:
    std::uint64_t spacing_;
    std::atomic<int>& places_left_;
    mutable std::mutex mutex_;  // the chooser's reader and the program's may share an archive
    std::map<std::uint64_t, std::unique_ptr<ZipMemberReader>> kept_;
};

// A member's bytes read from any offset: on from where the last read ended, or for an earlier
// offset from the member's start again, or from the nearest place before it that `checkpoints`
// kept.
class ZipMemberBytes : public RandomAccessBytes {
public:
    ZipMemberBytes(const platform::File& archive, const ZipMember& member,
                   MemberCheckpoints* checkpoints = nullptr)
        : archive_(archive), member_(member), checkpoints_(checkpoints) {}
    std::uint64_t length() const override { return member_.size; }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override;
    // How many bytes this reader has inflated, those passed over included.
    std::uint64_t inflated() const { return inflated_; }

private:
    void start_before(std::uint64_t offset);

    const platform::File& archive_;
    ZipMember member_;
    MemberCheckpoints* checkpoints_;
    std::unique_ptr<ZipMemberReader> reader_;
    std::uint64_t position_ = 0;
    std::uint64_t inflated_ = 0;
};

}  // namespace archives
