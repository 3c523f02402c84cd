// Plain and gzip-compressed demos, read the same way.
#include "demos/demo_reader.h"

#include <zlib.h>

#include <functional>
#include <vector>

#include "core/damaged_demo.h"
#include "core/demo_names.h"

namespace demos {

namespace {

// Turns a demo's stored bytes into the bytes the games read. DemoReader opens the stored stream
// and, when the name marks a compressed demo, puts an Inflater between it and the caller;
// otherwise reads go straight to the stored stream. The Inflater pulls blocks through a callback
// and keeps zlib's state and its unread input from one read to the next, so reads only go forward.
constexpr std::size_t kInputBlock = 256 * 1024;

}  // namespace

// zlib's inflation of one gzip file, member after member (as gzip itself joins them), with the
// compressed bytes read from the file (or the archive's member) a block at a time.
class DemoReader::Inflater {
public:
    using Source = std::function<std::size_t(char*, std::size_t)>;
    explicit Inflater(Source source) : source_(std::move(source)), input_(kInputBlock) {
        // Adding 16 to the window bits makes zlib accept a gzip header and trailer only, not a
        // bare zlib stream.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw core::DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
    }
    ~Inflater() { inflateEnd(&stream_); }

    std::size_t read(char* buffer, std::size_t size) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = static_cast<uInt>(size);
        // Stops as soon as some output exists, so a read may return fewer bytes than asked. It
        // goes round again when a step yields none, as for a header or an empty member, because 0
        // must mean the end.
        while (stream_.avail_out == size && !ended_) {
            if (stream_.avail_in == 0 && !refill()) {
                if (!seen_input_) throw core::DamagedDemo(Z_BUF_ERROR, "the file is empty");
                if (member_open_)
                    throw core::DamagedDemo(Z_BUF_ERROR,
                                            "the file ends before its compressed data does");
                ended_ = true;
                break;
            }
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
                    // Resetting keeps next_in and avail_in, so the next member starts at the byte
                    // just tested.
                    inflateReset(&stream_);
                }
            } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
                // A gzip header takes at least 10 bytes: a wrong magic number fails after 2, hence
                // "not a gzip file". The reset clears total_in, so seen_output_ remembers earlier
                // members.
                throw core::DamagedDemo(Z_DATA_ERROR, seen_output_ || stream_.total_in > 10
                                                          ? "its compressed data is damaged"
                                                          : "it is not a gzip file");
            } else if (result == Z_MEM_ERROR) {
                throw core::DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
            }
        }
        const std::size_t produced = size - stream_.avail_out;
        if (produced > 0) seen_output_ = true;
        return produced;
    }

private:
    bool refill() {
        const std::size_t got = source_(reinterpret_cast<char*>(input_.data()), input_.size());
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(got);
        if (got > 0) seen_input_ = true;
        return got > 0;
    }

    Source source_;
    std::vector<Bytef> input_;
    // Zeroed so that zlib uses its own allocator and starts with no input.
    z_stream stream_{};
    bool seen_input_ = false;
    bool seen_output_ = false;
    bool member_open_ = false;
    bool ended_ = false;
};

DemoReader::DemoReader(const DemoSource& source) : stored_(source.stored_bytes()) {
    // The callback holds `this`, which stays valid because a DemoReader cannot be copied or moved.
    if (core::IsCompressedDemo(source.name()))
        inflater_ = std::make_unique<Inflater>(
            [this](char* buffer, std::size_t size) { return stored_->read(buffer, size); });
}

// Defined here, where Inflater is complete, as unique_ptr needs to delete it.
DemoReader::~DemoReader() = default;

std::size_t DemoReader::read(char* buffer, std::size_t size) {
    // With no room for output, the Inflater's loop could never see progress and might not end.
    if (size == 0) return 0;
    return inflater_ ? inflater_->read(buffer, size) : stored_->read(buffer, size);
}

}  // namespace demos
