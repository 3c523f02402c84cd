// Listing and opening the demos of zip and DZip archives.
#include "archives/archive.h"

#include <zlib.h>

#include "core/damaged_demo.h"
#include "core/demo_names.h"

namespace archives {

namespace {

// A DZip archive holds zlib's output, which deflate shrinks little more: a .dz member of a zip that
// unpacks to many times its packed size is damaged or made to hold the reader up, as reading its
// directory (at its end) inflates all of it, about 3 s for each MiB of a zip packed 1000 to 1.
constexpr std::uint64_t kMostDzipInflation = 8;
constexpr std::uint64_t kLeastDzipSizeChecked = 1 << 20;

void refuse_inflated_dzip(const ZipMember& member) {
    if (member.size <= kLeastDzipSizeChecked ||
        member.size / kMostDzipInflation <= member.packed_size)
        return;
    throw core::DamagedDemo(Z_DATA_ERROR, "it unpacks to " + std::to_string(member.size >> 20) +
                                              " MiB from " +
                                              std::to_string((member.packed_size + 1023) >> 10) +
                                              " KiB, as no DZip archive does: it is damaged or "
                                              "crafted");
}

void refuse_unsafe(const std::string& name) {
    if (IsUnsafeMemberName(name))
        throw core::DamagedDemo(Z_DATA_ERROR, "the archive names a demo outside its own folders (" +
                                                  name +
                                                  "), as only a damaged or malicious archive does");
}

// A file of a DZip archive, read from the bytes it owns: the archive file itself, or the member of
// a zip that the DZip archive is.
template <typename Bytes>
class DzipFile : public ByteStream {
public:
    template <typename... Source>
    DzipFile(const DzipEntry& entry, const Source&... source)
        : bytes_(source...), reader_(bytes_, entry) {}
    std::size_t read(char* buffer, std::size_t size) override { return reader_.read(buffer, size); }

private:
    Bytes bytes_;
    DzipMemberReader reader_;
};

}  // namespace

bool IsDemoArchive(const std::string& path) { return IsZipArchive(path) || IsDzipArchive(path); }

Archive::Archive(const std::string& path) : path_(path), file_(platform::File::open_read(path)) {
    if (IsDzipArchive(path)) {
        FileBytes bytes(file_);
        dzip_entries_ = ReadDzipDirectory(bytes);
        add_dzip_demos(dzip_entries_, "", 0, false);
        return;
    }
    zip_members_ = ReadZipDirectory(file_);
    for (std::size_t n = 0; n < zip_members_.size(); ++n) {
        const ZipMember& member = zip_members_[n];
        if (IsDzipArchive(member.name)) {
            refuse_unsafe(member.name);
            // One DZip archive that cannot be read leaves the zip's other demos to play.
            try {
                refuse_inflated_dzip(member);
                auto& checkpoints = inner_dzip_checkpoints_[n];
                checkpoints = std::make_unique<MemberCheckpoints>(member.size,
                                                                  checkpoint_places_left_);
                ZipMemberBytes bytes(file_, member, checkpoints.get());
                inner_dzip_entries_[n] = ReadDzipDirectory(bytes);
            } catch (const core::DamagedDemo& damage) {
                inner_dzip_checkpoints_.erase(n);
                demos_.push_back({member.name, n, std::nullopt, damage.what()});
                continue;
            }
            add_dzip_demos(inner_dzip_entries_[n], member.name + "/", n, true);
            continue;
        }
        if (!core::IsDemoName(member.name)) continue;
        refuse_unsafe(member.name);
        demos_.push_back({member.name, n, std::nullopt, {}, member.size});
    }
}

Archive::~Archive() = default;

void Archive::add_dzip_demos(const std::vector<DzipEntry>& entries, const std::string& prefix,
                             std::size_t entry, bool inside_zip) {
    for (std::size_t n = 0; n < entries.size(); ++n) {
        if (!core::IsDemoName(entries[n].name)) continue;
        refuse_unsafe(entries[n].name);
        if (inside_zip)
            demos_.push_back({prefix + entries[n].name, entry, n, {}, entries[n].size});
        else
            demos_.push_back({entries[n].name, n, std::nullopt, {}, entries[n].size});
    }
}

std::unique_ptr<ByteStream> Archive::open(const ArchiveDemo& demo) const {
    if (!demo.unreadable.empty())
        throw core::DamagedDemo(Z_DATA_ERROR, demo.name + " in it cannot be read: " + demo.unreadable);
    if (!zip_members_.empty() && demo.inner_entry) {
        const auto inner = inner_dzip_entries_.find(demo.entry);
        if (inner == inner_dzip_entries_.end() || *demo.inner_entry >= inner->second.size())
            throw core::DamagedDemo(Z_DATA_ERROR, "the archive no longer holds " + demo.name);
        return std::make_unique<DzipFile<ZipMemberBytes>>(
            inner->second[*demo.inner_entry], file_, zip_members_[demo.entry],
            inner_dzip_checkpoints_.at(demo.entry).get());
    }
    if (!zip_members_.empty() && demo.entry < zip_members_.size())
        return std::make_unique<ZipMemberReader>(file_, zip_members_[demo.entry]);
    if (demo.entry < dzip_entries_.size())
        return std::make_unique<DzipFile<FileBytes>>(dzip_entries_[demo.entry], file_);
    throw core::DamagedDemo(Z_DATA_ERROR, "the archive no longer holds " + demo.name);
}

}  // namespace archives
