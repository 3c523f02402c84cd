// Zip archives for the tests, written after PKWARE's APPNOTE.TXT as archivers write them: each
// member stored or deflated, its sizes in the local header or in a data descriptor after the data,
// in 32-bit fields or in the zip64 extra field with the zip64 end records.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gzip.h"

namespace testing_support {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool deflate = true;
    bool descriptor = false;     // sizes and checksum after the data (flag bit 3)
    bool zip64 = false;          // sizes and offset in the zip64 extra field
    std::uint16_t extra_flags = 0;  // e.g. 1: encrypted
    std::uint16_t method = 0xffff;  // another method than the one `deflate` picks
    int level = Z_BEST_COMPRESSION;  // of deflate
    // Deflated elsewhere (`bytes` stays empty): the packed data, and the member's size and CRC.
    std::string packed{};
    std::uint64_t packed_size = 0;
    std::uint32_t packed_crc = 0;
};

// A deflated member of `prefix`, then `megabytes` MiB of zeros, then `suffix`, made in moments
// whatever its size: each MiB of zeros deflated after a full flush is the same block of packed
// bytes.
inline ZipEntry zeros_after(const std::string& name, const std::string& prefix,
                            std::uint64_t megabytes, const std::string& suffix = "") {
    auto flushed = [](z_stream& stream, const std::string& in, int flush) {
        std::string out(in.size() + 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::string mebibyte(1 << 20, '\0');
    const std::string head = flushed(stream, prefix, Z_FULL_FLUSH);
    const std::string block = flushed(stream, mebibyte, Z_FULL_FLUSH);
    const std::string tail = flushed(stream, suffix, Z_FINISH);
    deflateEnd(&stream);
    ZipEntry entry{name, ""};
    entry.packed = head;
    entry.packed.reserve(head.size() + block.size() * megabytes + tail.size());
    for (std::uint64_t i = 0; i < megabytes; ++i) entry.packed += block;
    entry.packed += tail;
    entry.packed_size = prefix.size() + megabytes * mebibyte.size() + suffix.size();
    const uLong zeros_crc = crc32(0, reinterpret_cast<const Bytef*>(mebibyte.data()),
                                  static_cast<uInt>(mebibyte.size()));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(prefix.data()),
                      static_cast<uInt>(prefix.size()));
    for (std::uint64_t i = 0; i < megabytes; ++i)
        crc = crc32_combine(crc, zeros_crc, static_cast<z_off_t>(mebibyte.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(suffix.data()),
                static_cast<uInt>(suffix.size()));
    entry.packed_crc = static_cast<std::uint32_t>(crc);
    entry.zip64 = entry.packed_size > 0xffffffffu;
    return entry;
}

inline void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

// With `start`, the archive's offsets count from there: written at `start` of a file, it is the
// end of a larger archive (a sparse file stands for the rest).
inline std::string zip(const std::vector<ZipEntry>& entries, const std::string& comment = "",
                       std::uint64_t start = 0) {
    std::string archive, directory;
    bool any_zip64 = false;
    for (const ZipEntry& e : entries) {
        const bool prepacked = !e.packed.empty();
        const std::string data = prepacked ? e.packed
                                 : e.deflate ? deflated(e.bytes, -MAX_WBITS, e.level)
                                             : e.bytes;
        const std::uint16_t method = e.method != 0xffff ? e.method : (e.deflate ? 8 : 0);
        const std::uint32_t crc = prepacked ? e.packed_crc : static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        const std::uint64_t member_size = prepacked ? e.packed_size : e.bytes.size();
        const std::uint16_t flags = static_cast<std::uint16_t>((e.descriptor ? 8 : 0) | e.extra_flags | 0x800);
        const std::uint64_t offset = start + archive.size();
        any_zip64 |= e.zip64;
        std::string local_extra;
        if (e.zip64) {
            put(local_extra, 1, 2);
            put(local_extra, 16, 2);
            put(local_extra, e.descriptor ? 0 : member_size, 8);
            put(local_extra, e.descriptor ? 0 : data.size(), 8);
        }
        // The fields both headers share, from the version needed to the extra field's length.
        auto shared_fields = [&](std::string& out, std::uint32_t checksum, std::uint64_t packed,
                                 std::uint64_t size, std::size_t extra_size) {
            put(out, e.zip64 ? 45 : 20, 2);
            put(out, flags, 2);
            put(out, method, 2);
            put(out, 0, 2);     // time
            put(out, 0x21, 2);  // date: 1 January 1980
            put(out, checksum, 4);
            put(out, e.zip64 ? 0xffffffff : packed, 4);
            put(out, e.zip64 ? 0xffffffff : size, 4);
            put(out, e.name.size(), 2);
            put(out, extra_size, 2);
        };
        put(archive, 0x04034b50, 4);
        if (e.descriptor)
            shared_fields(archive, 0, 0, 0, local_extra.size());
        else
            shared_fields(archive, crc, data.size(), member_size, local_extra.size());
        archive += e.name + local_extra + data;
        if (e.descriptor) {
            put(archive, 0x08074b50, 4);
            put(archive, crc, 4);
            put(archive, data.size(), e.zip64 ? 8 : 4);
            put(archive, member_size, e.zip64 ? 8 : 4);
        }
        std::string central_extra;
        if (e.zip64) {
            put(central_extra, 1, 2);
            put(central_extra, 24, 2);
            put(central_extra, member_size, 8);
            put(central_extra, data.size(), 8);
            put(central_extra, offset, 8);
        }
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);  // made by
        shared_fields(directory, crc, data.size(), member_size, central_extra.size());
        put(directory, 0, 2 + 2 + 2);
        put(directory, 0, 4);
        put(directory, e.zip64 ? 0xffffffff : offset, 4);
        directory += e.name + central_extra;
    }
    const std::uint64_t directory_offset = start + archive.size();
    archive += directory;
    if (any_zip64) {
        const std::uint64_t record = start + archive.size();
        put(archive, 0x06064b50, 4);
        put(archive, 44, 8);
        put(archive, 45, 2);
        put(archive, 45, 2);
        put(archive, 0, 4 + 4);
        put(archive, entries.size(), 8);
        put(archive, entries.size(), 8);
        put(archive, directory.size(), 8);
        put(archive, directory_offset, 8);
        put(archive, 0x07064b50, 4);
        put(archive, 0, 4);
        put(archive, record, 8);
        put(archive, 1, 4);
    }
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2 + 2);
    put(archive, any_zip64 ? 0xffff : entries.size(), 2);
    put(archive, any_zip64 ? 0xffff : entries.size(), 2);
    put(archive, any_zip64 ? 0xffffffff : directory.size(), 4);
    put(archive, any_zip64 ? 0xffffffff : directory_offset, 4);
    put(archive, comment.size(), 2);
    return archive + comment;
}

}  // namespace testing_support
