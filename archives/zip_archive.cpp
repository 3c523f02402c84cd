// Reading zip archives, after PKWARE's APPNOTE.TXT (sections 4.3 and 4.5).
#include "archives/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

#include "core/damaged_demo.h"
#include "core/little_endian.h"
#include "core/lower_case.h"
#include "archives/member_inflater.h"

namespace archives {

namespace {

// Finds a zip archive's directory from the end of the file, turns it into a list of members, and
// unpacks one member's bytes forwards or from a chosen offset. ReadZipDirectory checks the bounds
// of the whole list before returning it. A ZipMemberReader then takes one member, locates its data
// through the local header and gives its bytes strictly in order, checking length and checksum at
// the end. ZipMemberBytes adds reading at an offset by passing over the bytes before it.
// MemberCheckpoints shortens that by keeping copies of readers at spaced offsets, under a mutex.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kEncrypted = 1u << 0;
constexpr std::uint16_t kStrongEncryption = 1u << 6;
constexpr std::uint16_t kUtf8Name = 1u << 11;
constexpr std::uint16_t kStored = 0, kDeflated = 8, kAesEncrypted = 99;
// The comment's length is a two-byte field, so the end record starts at most 22 + 65535 = 65557
// bytes before the end of the file.
constexpr std::size_t kEndRecordSize = 22, kMaxComment = 0xffff;
// Bounds the scratch buffer in read_at, however far ahead the wanted offset lies.
constexpr std::size_t kInputBlock = 256 * 1024;

[[noreturn]] void damaged(const std::string& what) { throw core::DamagedDemo(Z_DATA_ERROR, what); }

// Fields read in order from a record held in memory; running past its end is damage.
class Fields {
public:
    explicit Fields(std::string bytes) : bytes_(std::move(bytes)) {}
    // The value is a 64-bit number, so `count` may be at most 8. Callers also use a sum such as 2
    // + 2 to step over neighbouring fields in one go and drop the result.
    std::uint64_t take(int count) {
        if (at_ + count > bytes_.size()) damaged("the archive's directory is damaged");
        const std::uint64_t value = core::LittleEndian(bytes_.data() + at_, count);
        at_ += count;
        return value;
    }
    std::string text(std::size_t count) {
        if (at_ + count > bytes_.size()) damaged("the archive's directory is damaged");
        std::string value = bytes_.substr(at_, count);
        at_ += count;
        return value;
    }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// The string is allocated before the file is read, so a size that comes from the archive must be
// checked against the file first, as find_directory does for the directory's size.
std::string read_exactly(const platform::File& file, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    if (file.read_at(offset, bytes.data(), size) != size) damaged("the archive is cut short");
    return bytes;
}

// Code page 437's upper half, which names without the UTF-8 flag use (APPNOTE, appendix D).
constexpr std::array<char16_t, 128> kCodePage437 = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00a0',
};

std::string from_code_page_437(const std::string& name) {
    std::string utf8;
    for (unsigned char c : name) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
            continue;
        }
        // The table starts at byte 0x80. For example 0x82 is entry 2, U+00E9, and becomes the two
        // bytes C3 A9; 0xB0 is entry 48, U+2591, and becomes the three bytes E2 96 91. Four-byte
        // sequences are not needed, as each entry is a single char16_t.
        const char16_t u = kCodePage437[c - 0x80];
        if (u < 0x800) {
            utf8 += static_cast<char>(0xc0 | u >> 6);
        } else {
            utf8 += static_cast<char>(0xe0 | u >> 12);
            utf8 += static_cast<char>(0x80 | (u >> 6 & 0x3f));
        }
        utf8 += static_cast<char>(0x80 | (u & 0x3f));
    }
    return utf8;
}

// True when `size` bytes from `offset` end at or before `end`, without overflow: the sizes come
// from the archive, any of them up to 2^64 - 1.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t end) {
    return offset <= end && size <= end - offset;
}

// The number of directory records, their total length in bytes and the file offset of the first
// one.
struct DirectoryPlace {
    std::uint64_t entries, size, offset;
};

DirectoryPlace find_directory(const platform::File& archive) {
    const std::uint64_t length = archive.length();
    if (length < kEndRecordSize) damaged("it is not a zip archive, or it is cut short");
    const std::uint64_t tail_size = std::min<std::uint64_t>(length, kEndRecordSize + kMaxComment);
    const std::string tail = read_exactly(archive, length - tail_size, tail_size);
    // The end record is the last one whose comment reaches exactly to the end of the file.
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (core::LittleEndian(tail.data() + at, 4) != kEndOfDirectory) continue;
        // With a comment of 5 bytes and a tail of 100, only a signature at 73 passes, since 73 +
        // 22 + 5 = 100. A signature that merely turns up inside the comment is normally rejected
        // here.
        if (at + kEndRecordSize + core::LittleEndian(tail.data() + at + 20, 2) != tail.size()) continue;
        DirectoryPlace place{core::LittleEndian(tail.data() + at + 10, 2),
                             core::LittleEndian(tail.data() + at + 12, 4),
                             core::LittleEndian(tail.data() + at + 16, 4)};
        const std::uint64_t record = length - tail_size + at;
        // A field filled with ones says that the real value is in the zip64 record. An ordinary
        // archive may also hold exactly 65535 entries; it has no locator, so the values already
        // read are kept.
        const bool zip64 = place.entries == 0xffff || place.size == 0xffffffff ||
                           place.offset == 0xffffffff;
        // Keeps record - 20 from wrapping below zero.
        if (zip64 && record >= 20) {
            // The zip64 locator just before the end record points to the zip64 end record.
            const std::string locator = read_exactly(archive, record - 20, 20);
            if (core::LittleEndian(locator.data(), 4) == kZip64Locator) {
                const std::uint64_t at = core::LittleEndian(locator.data() + 8, 8);
                const std::string end = read_exactly(archive, at, 56);
                if (core::LittleEndian(end.data(), 4) != kZip64EndOfDirectory)
                    damaged("the archive's directory is damaged");
                place.entries = core::LittleEndian(end.data() + 32, 8);
                place.size = core::LittleEndian(end.data() + 40, 8);
                place.offset = core::LittleEndian(end.data() + 48, 8);
            }
        }
        // The directory must end before the end record. This also limits place.size to the file's
        // length before ReadZipDirectory allocates that much.
        if (!fits(place.offset, place.size, record)) damaged("the archive's directory is damaged");
        return place;
    }
    damaged("it is not a zip archive, or it is cut short");
}

// Each member takes at least its local header and its packed data, one after the other, before
// the directory. Members that share their data (a few kilobytes declaring gigabytes, each read
// from the start) or lie outside the archive are refused before anything is read.
void refuse_overlaps(const std::vector<ZipMember>& members, std::uint64_t directory) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> taken;  // first byte, length
    for (const ZipMember& member : members) {
        // A stored member is read by its unpacked size, so that is the length that has to be free
        // of overlaps.
        const std::uint64_t packed = member.method == kStored ? member.size : member.packed_size;
        // Makes 30 + packed below free of overflow. With the directory at 100, up to 70 packed
        // bytes are allowed; with the directory below 30 only 0 passes here, and the fits() check
        // then refuses the header itself.
        if (packed > directory - std::min<std::uint64_t>(directory, 30))
            damaged("the archive's directory is damaged: a member lies outside the archive");
        taken.emplace_back(member.header_offset, 30 + packed);
    }
    std::sort(taken.begin(), taken.end());
    std::uint64_t free_from = 0;
    for (const auto& [first, length] : taken) {
        // After sorting, comparing with the end of the previous member is enough. A member at 0
        // with 100 packed bytes occupies up to 130, so one starting at 120 is refused, while one
        // at 140 leaves a gap, which is allowed. Two entries with the same header offset also
        // fail, since each length is at least 30.
        if (first < free_from)
            damaged("the archive's directory is damaged: its members overlap");
        if (!fits(first, length, directory))
            damaged("the archive's directory is damaged: a member lies outside the archive");
        free_from = first + length;
    }
}

}  // namespace

// Goes by the name alone; the contents are first looked at by find_directory.
bool IsZipArchive(const std::string& path) { return core::LowerCase(path).ends_with(".zip"); }

std::vector<ZipMember> ReadZipDirectory(const platform::File& archive) {
    const DirectoryPlace place = find_directory(archive);
    Fields directory(read_exactly(archive, place.offset, place.size));
    std::vector<ZipMember> members;
    // The count comes from the archive and may be enormous, so nothing is reserved for it. A count
    // larger than the directory ends in the damage thrown by take() when the bytes run out.
    for (std::uint64_t n = 0; n < place.entries; ++n) {
        if (directory.take(4) != kCentralHeader) damaged("the archive's directory is damaged");
        ZipMember member;
        directory.take(2 + 2);  // made by, needed to extract
        member.flags = static_cast<std::uint16_t>(directory.take(2));
        member.method = static_cast<std::uint16_t>(directory.take(2));
        directory.take(2 + 2);  // time, date
        member.crc = static_cast<std::uint32_t>(directory.take(4));
        member.packed_size = directory.take(4);
        member.size = directory.take(4);
        // The three lengths are read in this order because declarators in one declaration are
        // evaluated from left to right; arguments of a single call would not promise that.
        const std::size_t name_length = directory.take(2), extra_length = directory.take(2),
                          comment_length = directory.take(2);
        directory.take(2 + 2 + 4);  // disk, internal and external attributes
        member.header_offset = directory.take(4);
        const std::string name = directory.text(name_length);
        member.name = (member.flags & kUtf8Name) ? name : from_code_page_437(name);
        Fields extra(directory.text(extra_length));
        // Fewer than 4 bytes cannot hold an id and a size, so such a remainder is ignored.
        while (extra.left() >= 4) {
            const std::uint64_t id = extra.take(2), size = extra.take(2);
            // Each extra field gets its own reader. Its values cannot run into the next field, and
            // the loop moves on by the declared size however much of it is used.
            Fields field(extra.text(size));
            if (id != kZip64Extra) continue;
            // Only the values too large for their header field are here, in this order.
            if (member.size == 0xffffffff) member.size = field.take(8);
            if (member.packed_size == 0xffffffff) member.packed_size = field.take(8);
            if (member.header_offset == 0xffffffff) member.header_offset = field.take(8);
        }
        // Not kept, but it must be taken so that the next record's signature is at the reading
        // position.
        directory.text(comment_length);
        members.push_back(member);
    }
    // Done once the zip64 values are in place, as the 32-bit ones may be only markers.
    refuse_overlaps(members, place.offset);
    return members;
}

// True for an absolute path, for a second character that is a colon, as in a drive letter, and for
// a ".." between separators. Both slashes count as separators on every platform: "a/..\b" is
// caught, while "a..b" is not, because only a whole part is compared.
bool IsUnsafeMemberName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    std::size_t start = 0;
    // `start` may equal the length, after a trailing slash; substr then gives an empty part and
    // the loop ends.
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part == "..") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

ZipMemberReader::ZipMemberReader(const platform::File& archive, const ZipMember& member)
    : member_(member), packed_(archive, 0, 0) {
    // Refused when the member is opened and not when the directory is listed, so an archive can
    // hold such members beside ones that are read.
    if ((member.flags & (kEncrypted | kStrongEncryption)) || member.method == kAesEncrypted)
        throw core::DamagedDemo(Z_DATA_ERROR,
                          "the demo " + member.name +
                              " in the archive is encrypted, and Reelrun cannot unpack it: unpack "
                              "it with the archive's password first");
    if (member.method != kStored && member.method != kDeflated)
        throw core::DamagedDemo(Z_DATA_ERROR, "the demo " + member.name +
                                            " in the archive is packed with a method Reelrun does "
                                            "not know (" + std::to_string(member.method) +
                                            "): unpack it with your archive program first");
    const std::string header = read_exactly(archive, member.header_offset, 30);
    if (core::LittleEndian(header.data(), 4) != kLocalHeader) damaged("the archive is damaged");
    // The local header's own name and extra field lengths: its extra field may differ from the
    // directory's.
    const std::uint64_t name_length = core::LittleEndian(header.data() + 26, 2),
                        extra_length = core::LittleEndian(header.data() + 28, 2);
    // The header was read whole, so its end lies within the archive.
    const std::uint64_t data = member.header_offset + 30 + name_length + extra_length;
    const std::uint64_t packed_size = member.method == kStored ? member.size : member.packed_size;
    // Storing changes nothing, so the two sizes must agree; otherwise it would be unclear where
    // the data ends.
    if (member.method == kStored && member.packed_size != member.size)
        damaged("the archive's directory is damaged");
    if (!fits(data, packed_size, archive.length())) damaged("the archive is cut short");
    // Replaces the empty range from the initializer list, since the data's start is known only
    // after the local header has been read.
    packed_ = ByteRange<const platform::File>(archive, data, packed_size);
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    // A stored member leaves inflater_ null, and read() and the copy constructor tell the two
    // kinds apart by that.
    if (member.method == kDeflated) inflater_ = std::make_unique<MemberInflater>(-MAX_WBITS);
}

// Defined here, where MemberInflater is complete, as its unique_ptr needs in order to delete it.
ZipMemberReader::~ZipMemberReader() = default;

ZipMemberReader::ZipMemberReader(const ZipMemberReader& other)
    : member_(other.member_),
      packed_(other.packed_),
      produced_(other.produced_),
      crc_(other.crc_),
      ended_(other.ended_) {
    // The copied inflater starts without input. If the other has fetched 1000 bytes and inflated
    // 400 of them, packed_ goes back by 600; without that the copy would skip those bytes. A
    // stored member has nothing fetched ahead.
    if (other.inflater_) {
        inflater_ = std::make_unique<MemberInflater>(*other.inflater_);
        // The copy fetches again what the other had fetched and not yet inflated.
        packed_.step_back(other.inflater_->unconsumed());
    }
}

std::unique_ptr<ZipMemberReader> ZipMemberReader::copy() const {
    return std::unique_ptr<ZipMemberReader>(new ZipMemberReader(*this));
}

std::size_t ZipMemberReader::read(char* buffer, std::size_t size) {
    // An empty request must not go further: its 0 bytes would look like the end of the member and
    // make finish() report damage.
    if (size == 0 || ended_) return 0;
    std::size_t got;
    if (inflater_) {
        got = inflater_->read(buffer, size,
                              [this](char* in, std::size_t n) { return packed_.read(in, n); });
    } else {
        got = packed_.read(buffer, size);
        if (got == 0 && produced_ < member_.size) damaged("the demo in the archive is cut short");
    }
    produced_ += got;
    // The bytes are already in `buffer` when this or finish() throws, so the caller must not use
    // them after an exception.
    if (produced_ > member_.size)
        damaged("the demo in the archive is damaged: it is longer than its size");
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
    // Checking as soon as the last byte is out makes a wrong checksum fail the call that delivers
    // it, even if the caller never reads again. An empty member is checked on its first read,
    // through got == 0.
    if (got == 0 || produced_ == member_.size) finish();
    return got;
}

void ZipMemberReader::finish() {
    if (ended_) return;
    ended_ = true;
    if (produced_ != member_.size || crc_ != member_.crc)
        damaged("the demo in the archive is damaged: its checksum does not match");
}

std::pair<std::unique_ptr<ZipMemberReader>, std::uint64_t> MemberCheckpoints::nearest(
    std::uint64_t offset, std::uint64_t least) const {
    std::lock_guard lock(mutex_);
    // upper_bound gives the first place past `offset`, so the one before it is the nearest at or
    // below. With places at 100 and 200, an offset of 200 finds 200 and an offset of 199 finds
    // 100.
    auto after = kept_.upper_bound(offset);
    if (after == kept_.begin()) return {nullptr, 0};
    --after;
    if (after->first < least) return {nullptr, 0};
    // The caller gets a copy and reads on with that; the kept reader stays at its place for later
    // calls.
    return {after->second->copy(), after->first};
}

void MemberCheckpoints::keep(std::uint64_t offset, const ZipMemberReader& reader) {
    std::lock_guard lock(mutex_);
    // Tested before a place is taken from places_left_, so a duplicate or a full list costs none.
    if (kept_.count(offset) != 0 || kept_.size() >= kMostPerMember) return;
    // fetch_sub returns the value before the subtraction: 1 means that the last place was just
    // taken, 0 or less that there was none, and the subtraction is undone.
    if (places_left_.fetch_sub(1) <= 0) {
        places_left_.fetch_add(1);
        return;
    }
    kept_.emplace(offset, reader.copy());
}

void ZipMemberBytes::start_before(std::uint64_t offset) {
    // A reader only moves forwards, so the present one is of use only if it has not passed
    // `offset`.
    const bool goes_on = reader_ && position_ <= offset;
    if (checkpoints_) {
        // Going on, only a place past where this reader stands saves inflating.
        auto [reader, at] = checkpoints_->nearest(offset, goes_on ? position_ + 1 : 0);
        if (reader) {
            reader_ = std::move(reader);
            position_ = at;
            return;
        }
    }
    if (!goes_on) {
        reader_ = std::make_unique<ZipMemberReader>(archive_, member_);
        position_ = 0;
    }
}

std::size_t ZipMemberBytes::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
    start_before(offset);
    // Empty when the reader already stands at `offset`; the loop below is then skipped.
    std::vector<char> passed_over(std::min<std::uint64_t>(offset - position_, kInputBlock));
    while (position_ < offset) {
        // Passing over stops at each multiple of the spacing, where a place is kept.
        std::uint64_t stop = offset;
        // With a spacing of 100, position 250 stops at 300, and position 300 at 400, so each round
        // moves forward. A read may give less than asked for, hence the separate test below that a
        // multiple was really reached.
        if (checkpoints_) stop = std::min(stop, (position_ / checkpoints_->spacing() + 1) *
                                                    checkpoints_->spacing());
        const auto wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(stop - position_, passed_over.size()));
        const std::size_t got = reader_->read(passed_over.data(), wanted);
        // The member ends before `offset`, so there is nothing to give.
        if (got == 0) return 0;
        position_ += got;
        inflated_ += got;
        if (checkpoints_ && position_ % checkpoints_->spacing() == 0)
            checkpoints_->keep(position_, *reader_);
    }
    std::size_t filled = 0;
    // One read may fill only part of the buffer, so it is repeated until the buffer is full or the
    // member ends. A result below `size` therefore means the end. No places are kept along this
    // stretch.
    while (filled < size) {
        const std::size_t got = reader_->read(buffer + filled, size - filled);
        if (got == 0) break;
        filled += got;
    }
    position_ += filled;
    // Counts the bytes passed over as well as those delivered, so it shows the whole work done and
    // not only what callers received.
    inflated_ += filled;
    return filled;
}

}  // namespace archives
