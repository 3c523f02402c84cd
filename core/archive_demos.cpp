// Finding the demos in zip and DZip archives.
#include "core/archive_demos.h"

#include <zlib.h>

#include "core/demo_file.h"
#include "core/dzip_archive.h"
#include "core/lower_case.h"
#include "core/zip_archive.h"

namespace core {

// Turns an archive into a list of demo names: a member's name is tested by its extension, then
// refused if it leads out of a folder, and only then added. A DZip archive inside a zip is read in
// place through ZipMemberBytes, its directory walked the same way and its demos joined to the
// member's name with a slash. DemoReader splits such names at the same slash, so the two must
// change together.
bool IsDemoName(const std::string& name) {
    const std::string lower = LowerCase(name);
    if (lower.ends_with("/") || lower.ends_with("\\")) return false;  // a folder
    if (IsCompressedDemo(lower)) return true;
    for (const char* extension : {".dem", ".qwd", ".mvd", ".dm2", ".cin"})
        if (lower.ends_with(extension)) return true;
    return false;
}

bool IsDemoArchive(const std::string& path) { return IsZipArchive(path) || IsDzipArchive(path); }

namespace {

void refuse_unsafe(const std::string& name) {
    if (IsUnsafeMemberName(name))
        throw DamagedDemo(Z_DATA_ERROR, "the archive names a demo outside its own folders (" +
                                            name +
                                            "), as only a damaged or malicious archive does");
}

void add_dzip_demos(RandomAccessBytes& archive, const std::string& prefix,
                    std::vector<std::string>& demos) {
    for (const DzipEntry& entry : ReadDzipDirectory(archive)) {
        // The extension test comes first, so a badly named file that is no demo does not make the
        // whole archive fail.
        if (!IsDemoName(entry.name)) continue;
        refuse_unsafe(entry.name);
        demos.push_back(prefix + entry.name);
    }
}

}  // namespace

std::vector<std::string> DemosInArchive(const std::string& archive_path) {
    const platform::File archive = platform::File::open_read(archive_path);
    std::vector<std::string> demos;
    if (IsDzipArchive(archive_path)) {
        FileBytes bytes(archive);
        add_dzip_demos(bytes, "", demos);
        return demos;
    }
    for (const ZipMember& member : ReadZipDirectory(archive)) {
        if (IsDzipArchive(member.name)) {
            // Checked even if the DZip archive turns out to hold no demo, as its name becomes the
            // front part of every name added from it.
            refuse_unsafe(member.name);
            ZipMemberBytes bytes(archive, member);
            add_dzip_demos(bytes, member.name + "/", demos);
            continue;
        }
        if (!IsDemoName(member.name)) continue;
        refuse_unsafe(member.name);
        demos.push_back(member.name);
    }
    return demos;
}

}  // namespace core
