// zlib's inflation of one archive member's packed data, its compressed bytes fetched a block at a
// time: a zip member's raw deflate data, a DZip file's zlib stream.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <vector>

#include "core/damaged_demo.h"

namespace archives {

class MemberInflater {
public:
    // `window_bits` as zlib's inflateInit2 takes them: -MAX_WBITS for raw deflate data,
    // MAX_WBITS for a zlib stream.
    explicit MemberInflater(int window_bits) : input_(kInputBlock) {
        if (inflateInit2(&stream_, window_bits) != Z_OK)
            throw core::DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
    }
    // A copy of zlib's state where `other` stands, without the compressed bytes it has fetched
    // and not yet taken (unconsumed() of them): whoever goes on with the copy fetches them again.
    MemberInflater(const MemberInflater& other)
        : ended_(other.ended_), holds_output_(other.holds_output_) {
        if (inflateCopy(&stream_, const_cast<z_stream*>(&other.stream_)) != Z_OK)
            throw core::DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
        stream_.next_in = nullptr;
        stream_.avail_in = 0;
    }
    ~MemberInflater() { inflateEnd(&stream_); }
    MemberInflater& operator=(const MemberInflater&) = delete;

    // The compressed bytes fetched and not yet taken.
    std::size_t unconsumed() const { return stream_.avail_in; }

    // Inflates into `buffer` until it holds something or the stream ends; 0 once it has ended.
    // `refill(buffer, size)` gives the next compressed bytes, 0 when there are none: then the
    // member is cut short. Damaged data is a DamagedDemo.
    template <typename Refill>
    std::size_t read(char* buffer, std::size_t size, Refill refill) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out == size && !ended_) {
            // zlib may still hold output that did not fit the last buffer after it has taken all
            // the input: it gets a chance to give it before more input is fetched.
            if (stream_.avail_in == 0 && !holds_output_) {
                if (input_.empty()) input_.resize(kInputBlock);  // a copy fetches into its own
                const std::size_t got =
                    refill(reinterpret_cast<char*>(input_.data()), input_.size());
                if (got == 0)
                    throw core::DamagedDemo(Z_DATA_ERROR, "the demo in the archive is cut short");
                stream_.next_in = input_.data();
                stream_.avail_in = static_cast<uInt>(got);
            }
            const int result = inflate(&stream_, Z_NO_FLUSH);
            // A full buffer may leave output behind; a call that fills none has given it all.
            holds_output_ = stream_.avail_out == 0;
            if (result == Z_BUF_ERROR) holds_output_ = false;  // no progress was possible
            if (result == Z_STREAM_END) {
                ended_ = true;
            } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
                throw core::DamagedDemo(Z_DATA_ERROR, "the demo in the archive is damaged");
            } else if (result == Z_MEM_ERROR) {
                throw core::DamagedDemo(Z_MEM_ERROR, "there is not enough memory to unpack it");
            }
        }
        return size - stream_.avail_out;
    }

private:
    static constexpr std::size_t kInputBlock = 256 * 1024;
    std::vector<Bytef> input_;
    z_stream stream_{};
    bool ended_ = false;
    bool holds_output_ = false;  // the last call filled the buffer to its end
};

}  // namespace archives
