// Plain and gzip-compressed demos, read the same way.
#include "core/demo_file.h"

#include <zlib.h>

#include <functional>
#include <vector>

#include "core/dzip_archive.h"
#include "core/lower_case.h"
#include "core/zip_archive.h"

namespace core {

namespace {

// Gives one demo's bytes, whatever holds them. The constructor settles the source once: the file
// itself, a zip member, or a DZip member, whose archive may itself lie in a zip. If the demo's
// name marks it as compressed, an Inflater is laid over that source and pulls its input back
// through read_stored. Reads then only go forward, a short count being normal and 0 meaning the
// end, while damage is thrown as DamagedDemo.
constexpr std::string_view kCompressedSuffix = ".gz";
constexpr std::size_t kInputBlock = 256 * 1024;

bool is_compressible_extension(const std::string& extension) {
    return extension == "dem" || extension == "qwd" || extension == "dm2" || extension == "mvd";
}

std::string last_three(const std::string& text) {
    return LowerCase(text.size() > 3 ? text.substr(text.size() - 3) : text);
}

}  // namespace

std::string DamagedDemoMessage(const std::string& path, const DamagedDemo& damage) {
    return "Reelrun cannot read the demo " + path + ": " + damage.what() +
           ". Download it again, or unpack it with a program that reports what is wrong.";
}

bool IsCompressedDemo(const std::string& path) {
    const std::string lower = LowerCase(path);
    if (!lower.ends_with(kCompressedSuffix)) return false;
    // "Run.DEM.gz" is lowered to "run.dem.gz", loses three characters to become "run.dem" and
    // passes as "dem"; "notes.txt.gz" yields "txt" and fails.
    return is_compressible_extension(last_three(lower.substr(0, lower.size() - kCompressedSuffix.size())));
}

std::string DemoExtension(const std::string& path) {
    if (IsCompressedDemo(path)) return last_three(path.substr(0, path.size() - kCompressedSuffix.size()));
    return last_three(path);
}

// zlib's inflation of one gzip file, member after member (as gzip itself joins them), with the
// compressed bytes read from the file (or the archive's member) a block at a time.
class DemoReader::Inflater {
public:
    using Source = std::function<std::size_t(char*, std::size_t)>;
    explicit Inflater(Source source) : source_(std::move(source)), input_(kInputBlock) {
        // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so it checks
        // the checksum and length too.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
    }
    ~Inflater() { inflateEnd(&stream_); }

    std::size_t read(char* buffer, std::size_t size) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = static_cast<uInt>(size);
        // Goes round until at least one byte is out, since a call to inflate may use up input,
        // such as a header, and produce nothing. Returning 0 then would look like the end of the
        // demo.
        while (stream_.avail_out == size && !ended_) {
            if (stream_.avail_in == 0 && !refill()) {
                if (!seen_input_) throw DamagedDemo(Z_BUF_ERROR, "the file is empty");
                if (member_open_)
                    throw DamagedDemo(Z_BUF_ERROR, "the file ends before its compressed data does");
                ended_ = true;
                break;
            }
            // Set before inflate runs, so input that stops anywhere inside a member is reported as
            // cut short instead of passing for a normal end.
            member_open_ = true;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                member_open_ = false;
                // Another member may follow; anything else after the data is ignored, as gzip
                // ignores it.
                if (stream_.avail_in == 0 && !refill()) {
                    ended_ = true;
                } else if (stream_.avail_in >= 1 && stream_.next_in[0] != 0x1f) {
                    ended_ = true;
                } else {
                    // Keeps the unread input in place but sets total_in back to 0.
                    inflateReset(&stream_);
                }
            } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
                // A gzip header has at least 10 bytes, so a failure within them, before any
                // output, means another kind of file. seen_output_ covers later members, whose
                // total_in starts again from 0.
                throw DamagedDemo(Z_DATA_ERROR, seen_output_ || stream_.total_in > 10
                                                    ? "its compressed data is damaged"
                                                    : "it is not a gzip file");
            } else if (result == Z_MEM_ERROR) {
                throw DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
            }
        }
        const std::size_t produced = size - stream_.avail_out;
        if (produced > 0) seen_output_ = true;
        return produced;
    }

private:
    bool refill() {
        // Overwrites the block, so it may be called only once avail_in is 0.
        const std::size_t got = source_(reinterpret_cast<char*>(input_.data()), input_.size());
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(got);
        if (got > 0) seen_input_ = true;
        return got > 0;
    }

    Source source_;
    std::vector<Bytef> input_;
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own;
    // avail_in at 0 makes the first read refill.
    z_stream stream_{};
    bool seen_input_ = false;
    bool seen_output_ = false;
    bool member_open_ = false;
    bool ended_ = false;
};

DemoReader::DemoReader(const std::string& path, const std::string& member)
    : file_(platform::File::open_read(path)) {
    if (!member.empty()) {
        if (IsDzipArchive(path))
            open_dzip_member(std::make_unique<FileBytes>(file_), member);
        else
            open_zip_member(member);
    }
    // Judged by the demo's own name: for a member, the archive's extension plays no part.
    if (IsCompressedDemo(member.empty() ? path : member))
        inflater_ = std::make_unique<Inflater>(
            [this](char* buffer, std::size_t size) { return read_stored(buffer, size); });
}

void DemoReader::open_zip_member(const std::string& member) {
    const std::vector<ZipMember> directory = ReadZipDirectory(file_);
    // The first member of that name, as the list of demos offered it.
    for (const ZipMember& entry : directory) {
        if (entry.name != member) continue;
        zip_member_ = std::make_unique<ZipMemberReader>(file_, entry);
        return;
    }
    for (const ZipMember& entry : directory) {
        // Reached only when no entry has the full name. For the entry "runs.dz" and the member
        // "runs.dz/a.dem", the cut at 7 + 1 leaves "a.dem" to look up inside it.
        if (!IsDzipArchive(entry.name) || !member.starts_with(entry.name + "/")) continue;
        open_dzip_member(std::make_unique<ZipMemberBytes>(file_, entry),
                         member.substr(entry.name.size() + 1));
        return;
    }
    throw DamagedDemo(Z_DATA_ERROR, "the archive no longer holds " + member);
}

void DemoReader::open_dzip_member(std::unique_ptr<RandomAccessBytes> archive,
                                  const std::string& name) {
    // Moved into the field first, so the bytes given to the member reader still exist after this
    // method returns.
    dzip_archive_ = std::move(archive);
    for (const DzipEntry& entry : ReadDzipDirectory(*dzip_archive_)) {
        if (entry.name != name) continue;
        dzip_member_ = std::make_unique<DzipMemberReader>(*dzip_archive_, entry);
        return;
    }
    throw DamagedDemo(Z_DATA_ERROR, "the archive no longer holds " + name);
}

// Defined here because deleting an Inflater needs its complete type.
DemoReader::~DemoReader() = default;

std::size_t DemoReader::read_stored(char* buffer, std::size_t size) {
    // A DZip archive in a zip sets only dzip_member_, so at most one of the two readers exists.
    if (dzip_member_) return dzip_member_->read(buffer, size);
    return zip_member_ ? zip_member_->read(buffer, size) : file_.read(buffer, size);
}

std::size_t DemoReader::read(char* buffer, std::size_t size) {
    // Answered here because a size of 0 would keep the Inflater's loop condition true without any
    // progress.
    if (size == 0) return 0;
    return inflater_ ? inflater_->read(buffer, size) : read_stored(buffer, size);
}

}  // namespace core
