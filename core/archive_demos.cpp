// Finding the demos in a zip archive.
#include "core/archive_demos.h"

#include <zlib.h>

#include "core/demo_file.h"
#include "core/lower_case.h"
#include "core/zip_archive.h"

namespace core {

bool IsDemoName(const std::string& name) {
    const std::string lower = LowerCase(name);
    if (lower.ends_with("/") || lower.ends_with("\\")) return false;  // a folder
    if (IsCompressedDemo(lower)) return true;
    for (const char* extension : {".dem", ".qwd", ".mvd", ".dm2", ".cin"})
        if (lower.ends_with(extension)) return true;
    return false;
}

std::vector<std::string> DemosInArchive(const std::string& archive_path) {
    std::vector<std::string> demos;
    for (const ZipMember& member : ReadZipDirectory(platform::File::open_read(archive_path))) {
        if (!IsDemoName(member.name)) continue;
        if (IsUnsafeMemberName(member.name))
            throw DamagedDemo(Z_DATA_ERROR, "the archive names a demo outside its own folders (" +
                                                member.name + "), as only a damaged or "
                                                "malicious archive does");
        demos.push_back(member.name);
    }
    return demos;
}

}  // namespace core
