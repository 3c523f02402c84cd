// Reading DZip archives. The layout, as DZip 2 and 3 write it: a 12-byte header ("DZ", the major
// and minor version, the directory's offset, the number of entries), each file's packed data,
// then the directory: per entry eight 32-bit fields around two 16-bit ones, and the name.
#include "archives/dzip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "archives/dzip_demo.h"
#include "archives/member_inflater.h"
#include "core/damaged_demo.h"
#include "core/little_endian.h"
#include "core/lower_case.h"

namespace archives {

namespace {

constexpr std::size_t kHeaderSize = 12, kEntrySize = 32, kLongestName = 257;
constexpr unsigned kNewestVersion = 3;

// How DZip packed an entry.
enum EntryType : std::uint32_t {
    kNormal = 0,
    kText = 2,
    kPak = 3,
    kDzip = 4,
    kDemo = 5,
    kNehahraDemo = 6,
    kFolder = 7,
    kStored = 8,
};

[[noreturn]] void damaged(const std::string& what) { throw core::DamagedDemo(Z_DATA_ERROR, what); }

std::uint32_t little_endian32(const char* bytes) {
    return static_cast<std::uint32_t>(core::LittleEndian(bytes, 4));
}

std::uint16_t little_endian16(const char* bytes) {
    return static_cast<std::uint16_t>(core::LittleEndian(bytes, 2));
}

bool is_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Names as DZip stored them: UTF-8 where it ran on Linux, the Windows code page (read as
// Latin-1) where it ran on Windows, folders separated by either slash.
std::string name_in_utf8(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (is_utf8(name)) return name;
    std::string utf8;
    for (unsigned char c : name) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xc0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return utf8;
}

void read_exactly(RandomAccessBytes& archive, std::uint64_t offset, char* buffer,
                  std::size_t size) {
    if (archive.read_at(offset, buffer, size) != size) damaged("the archive is cut short");
}

}  // namespace

bool IsDzipArchive(const std::string& path) { return core::LowerCase(path).ends_with(".dz"); }

std::vector<DzipEntry> ReadDzipDirectory(RandomAccessBytes& archive) {
    const std::uint64_t length = archive.length();
    std::array<char, kHeaderSize> header{};
    if (length < kHeaderSize || archive.read_at(0, header.data(), kHeaderSize) != kHeaderSize ||
        header[0] != 'D' || header[1] != 'Z')
        damaged("it is not a DZip archive");
    const auto major = static_cast<unsigned char>(header[2]);
    if (major == 1) damaged("it was made by DZip 1, whose archives Reelrun cannot read");
    if (major > kNewestVersion)
        damaged("it was made by a newer DZip (version " + std::to_string(major) +
                ") than Reelrun knows");
    const std::uint32_t directory_offset = little_endian32(header.data() + 4);
    const std::uint32_t count = little_endian32(header.data() + 8);
    if (directory_offset >= length || static_cast<std::uint64_t>(count) * kEntrySize > length)
        damaged("the archive's directory is missing or damaged");

    std::vector<DzipEntry> entries;
    std::uint64_t at = directory_offset;
    for (std::uint32_t i = 0; i < count;) {
        std::array<char, kEntrySize> fields{};
        read_exactly(archive, at, fields.data(), kEntrySize);
        const std::uint16_t name_length = little_endian16(fields.data() + 12);
        if (name_length > kLongestName) damaged("the archive's directory is damaged");
        std::string name(name_length, '\0');
        read_exactly(archive, at + kEntrySize, name.data(), name_length);
        at += kEntrySize + name_length;
        name.resize(std::strlen(name.c_str()));
        DzipEntry entry{name_in_utf8(name),
                        little_endian32(fields.data() + 20),
                        little_endian32(fields.data()),
                        little_endian32(fields.data() + 4),
                        little_endian32(fields.data() + 8),
                        little_endian32(fields.data() + 28),
                        little_endian32(fields.data() + 16)};
        // A pak's entry is followed by one for each file inside it, which are passed over.
        const std::uint16_t files_inside = little_endian16(fields.data() + 14);
        for (std::uint32_t skipped = 0; skipped < files_inside && i + 1 + skipped < count;
             ++skipped) {
            read_exactly(archive, at, fields.data(), kEntrySize);
            const std::uint16_t inner_name = little_endian16(fields.data() + 12);
            if (inner_name > kLongestName) damaged("the archive's directory is damaged");
            at += kEntrySize + inner_name;
        }
        i += 1u + files_inside;
        if (entry.type != kFolder && entry.type != kPak) entries.push_back(std::move(entry));
    }
    return entries;
}

// zlib's inflation of the entry, and for a demo the window of its packed form that the demo is
// rebuilt from.
class DzipMemberReader::Unpacker {
public:
    explicit Unpacker(bool demo) : inflater_(MAX_WBITS) {
        if (demo) {
            decoder_ = std::make_unique<DzipDemoDecoder>();
            window_.resize(2 * DzipDemoDecoder::kLongestPiece);
        }
    }

    // Fills `buffer` from the zlib stream; a stream that ends before is cut short.
    template <typename Refill>
    void inflate_into(std::uint8_t* buffer, std::size_t size, Refill refill) {
        for (std::size_t filled = 0; filled < size;) {
            const std::size_t got =
                inflater_.read(reinterpret_cast<char*>(buffer) + filled, size - filled, refill);
            if (got == 0) damaged("the demo in the archive is cut short");
            filled += got;
        }
    }

    bool is_demo() const { return decoder_ != nullptr; }

    // The demo's next bytes, rebuilt a piece at a time from a window of the packed form that
    // holds each piece whole.
    template <typename Refill>
    std::size_t demo_bytes(char* buffer, std::size_t size, std::uint64_t& packed_form_left,
                           Refill refill) {
        while (demo_at_ == demo_.size()) {
            if (packed_form_left == 0 && window_begin_ == window_end_) return 0;
            demo_.clear();
            demo_at_ = 0;
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
                DzipDemoDecoder::kLongestPiece, window_end_ - window_begin_ + packed_form_left));
            if (window_end_ - window_begin_ < wanted) {
                if (window_.size() - window_begin_ < wanted) {
                    std::memmove(window_.data(), window_.data() + window_begin_,
                                 window_end_ - window_begin_);
                    window_end_ -= window_begin_;
                    window_begin_ = 0;
                }
                const auto more = static_cast<std::size_t>(
                    std::min<std::uint64_t>(window_.size() - window_end_, packed_form_left));
                inflate_into(window_.data() + window_end_, more, refill);
                window_end_ += more;
                packed_form_left -= more;
            }
            window_begin_ += decoder_->decode(
                std::span(window_.data() + window_begin_, window_end_ - window_begin_), demo_);
        }
        const std::size_t count = std::min(size, demo_.size() - demo_at_);
        std::memcpy(buffer, demo_.data() + demo_at_, count);
        demo_at_ += count;
        return count;
    }

private:
    MemberInflater inflater_;
    std::unique_ptr<DzipDemoDecoder> decoder_;
    std::vector<std::uint8_t> window_;
    std::size_t window_begin_ = 0, window_end_ = 0;
    std::vector<std::uint8_t> demo_;  // rebuilt, not yet read
    std::size_t demo_at_ = 0;
};

DzipMemberReader::DzipMemberReader(RandomAccessBytes& archive, const DzipEntry& entry)
    : entry_(entry), packed_(archive, entry.offset, entry.packed_size) {
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    switch (entry.type) {
        case kStored:
            packed_ = ByteRange<RandomAccessBytes>(archive, entry.offset, entry.size);
            unpacked_left_ = entry.size;
            break;
        case kNormal:
        case kText:
        case kDzip:
        case kDemo:
        case kNehahraDemo:
            unpacked_left_ = entry.packed_form_size;
            unpacker_ =
                std::make_unique<Unpacker>(entry.type == kDemo || entry.type == kNehahraDemo);
            break;
        default:
            damaged(entry.name + " in the archive is packed in a way Reelrun does not know");
    }
    if (packed_.end() > archive.length()) damaged("the archive is cut short");
}

DzipMemberReader::~DzipMemberReader() = default;

std::size_t DzipMemberReader::produce(char* buffer, std::size_t size) {
    const auto refill = [this](char* in, std::size_t n) { return packed_.read(in, n); };
    if (!unpacker_) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, unpacked_left_));
        const std::size_t got = packed_.read(buffer, wanted);
        if (got < wanted) damaged("the archive is cut short");
        unpacked_left_ -= got;
        return got;
    }
    if (unpacker_->is_demo()) return unpacker_->demo_bytes(buffer, size, unpacked_left_, refill);
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, unpacked_left_));
    unpacker_->inflate_into(reinterpret_cast<std::uint8_t*>(buffer), wanted, refill);
    unpacked_left_ -= wanted;
    return wanted;
}

std::size_t DzipMemberReader::read(char* buffer, std::size_t size) {
    if (size == 0 || ended_) return 0;
    // A demo is rebuilt a frame at a time: the buffer is filled from as many as it takes.
    std::size_t got = 0;
    while (got < size) {
        const std::size_t more = produce(buffer + got, size - got);
        if (more == 0) break;
        got += more;
    }
    // Rebuilding a demo writes more than it reads: damage could make it write without end.
    produced_ += got;
    if (produced_ > entry_.size)
        damaged("the demo " + entry_.name +
                " in the archive is damaged: it is longer than its size");
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
    if (got == 0) {
        ended_ = true;
        // DZip's checksum is CRC-32 without its final inversion.
        if ((crc_ ^ 0xffffffffu) != entry_.checksum)
            damaged("the demo " + entry_.name +
                    " in the archive is damaged: its checksum does not match");
    }
    return got;
}

}  // namespace archives
