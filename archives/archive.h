// The demos in the archives players download: zip packs of matches and releases (often with a
// text file), DZip archives of speedruns (a co-op run's holds each player's view). An archive is
// opened once for a run: its file stays open and its directory (with those of the DZip archives
// inside a zip) is read once, whichever step reads its demos after.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archives/byte_range.h"
#include "archives/dzip_archive.h"
#include "archives/zip_archive.h"
#include "core/damaged_demo.h"
#include "platform/platform.h"

namespace archives {

// True when the path names a zip or a DZip archive by its extension.
bool IsDemoArchive(const std::string& path);

inline constexpr const char* kNoDemoInArchiveMessage = "This archive holds no demo Reelrun knows.";

// One demo of an archive, known by its place in the archive's directory (and for a demo of a
// DZip archive inside a zip, by its place in that archive's directory too): two members of one
// name stay two demos.
struct ArchiveDemo {
    std::string name;  // the member's name; "<the .dz's name>/<the demo's name>" inside a zip
    std::size_t entry = 0;
    std::optional<std::size_t> inner_entry;  // in the DZip archive that `entry` is
    // Why it cannot be read, for a DZip archive inside a zip that cannot be read itself: listed
    // with the zip's other demos, it says so when it is read.
    std::string unreadable = {};
    std::uint64_t size = 0;  // the demo's own bytes, unpacked
};

class Archive {
public:
    // Opens the zip or DZip archive `path` (by its extension) and reads its directory. One that
    // cannot be opened is a platform::Failure; a damaged archive, or a demo whose name leads out
    // of the folder it would be unpacked into, is a DamagedDemo that says so.
    explicit Archive(const std::string& path);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const std::string& path() const { return path_; }
    // The members that are demos by their names, in the archive's order; a DZip archive inside a
    // zip gives its demos, or itself as unreadable.
    const std::vector<ArchiveDemo>& demos() const { return demos_; }
    // Reads one of its demos from its start; the archive outlives the stream. A member that
    // cannot be read is a DamagedDemo.
    std::unique_ptr<ByteStream> open(const ArchiveDemo& demo) const;

private:
    void add_dzip_demos(const std::vector<DzipEntry>& entries, const std::string& prefix,
                        std::size_t entry, bool inside_zip);

    std::string path_;
    platform::File file_;
    std::vector<ZipMember> zip_members_;                                // of a zip
    std::vector<DzipEntry> dzip_entries_;                               // of a DZip archive itself
    std::map<std::size_t, std::vector<DzipEntry>> inner_dzip_entries_;  // by the zip's member
    // Where their reading may go on from, so that no demo inflates its DZip archive from its start.
    std::atomic<int> checkpoint_places_left_{256};
    std::map<std::size_t, std::unique_ptr<MemberCheckpoints>> inner_dzip_checkpoints_;
    std::vector<ArchiveDemo> demos_;
};

}  // namespace archives
