// gzip files for the tests, made with zlib as gzip(1) makes them.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace testing_support {

// `bytes` deflated by zlib at its best compression (or `level`), wrapped as `window_bits` says:
// 16 + MAX_WBITS a gzip member, -MAX_WBITS raw deflate (as zip archives hold it).
inline std::string deflated(const std::string& bytes, int window_bits,
                            int level = Z_BEST_COMPRESSION) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    return out;
}

// `bytes` as one gzip member.
inline std::string gzip(const std::string& bytes, int level = Z_BEST_COMPRESSION) {
    return deflated(bytes, 16 + MAX_WBITS, level);
}

}  // namespace testing_support
