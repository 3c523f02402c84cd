// DZip archives and the packed form of their Quake demos. The first byte picks: 0, the rest is an
// archive: a directory or a DamagedDemo, and each file reads whole (never longer than the
// directory says) or is refused with a DamagedDemo; 1, the rest is a demo's packed form, fed to
// the decoder as the archive reader feeds it: each piece decodes or is a DamagedDemo.
#include <algorithm>
#include <string>
#include <vector>

#include "archives/archive.h"
#include "core/damaged_demo.h"
#include "demos/demo_reader.h"
#include "archives/dzip_archive.h"
#include "archives/dzip_demo.h"
#include "fuzz_input_file.h"

namespace {

void read_archive(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteFuzzInput(data, size, "dz");
    const platform::File archive = platform::File::open_read(path);
    archives::FileBytes bytes(archive);
    std::vector<archives::DzipEntry> entries;
    try {
        entries = archives::ReadDzipDirectory(bytes);
        archives::Archive{path};
    } catch (const core::DamagedDemo&) {
        return;
    }
    for (std::size_t i = 0; i < entries.size() && i < 4; ++i) {
        try {
            archives::DzipMemberReader reader(bytes, entries[i]);
            std::uint64_t length = 0;
            char buffer[4096];
            for (std::size_t got; (got = reader.read(buffer, sizeof buffer)) > 0;) {
                length += got;
                if (length > entries[i].size) __builtin_trap();
            }
        } catch (const core::DamagedDemo&) {
        }
    }
}

void decode_packed_form(const std::uint8_t* data, std::size_t size) {
    archives::DzipDemoDecoder decoder;
    std::vector<std::uint8_t> demo;
    try {
        for (std::size_t at = 0; at < size;) {
            const std::size_t window = std::min(size - at, archives::DzipDemoDecoder::kLongestPiece);
            const std::size_t used = decoder.decode(std::span(data + at, window), demo);
            if (used == 0 || used > window) __builtin_trap();
            at += used;
            demo.clear();
        }
    } catch (const core::DamagedDemo&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] == 0)
        read_archive(data + 1, size - 1);
    else
        decode_packed_form(data + 1, size - 1);
    return 0;
}
