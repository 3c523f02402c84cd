// Quake demos as DZip packs them: before zlib sees a demo, DZip rewrites each frame into a compact
// form (entities and the player's state as differences from the frame before, times as
// differences, sounds relative to their entity). This rebuilds the demo, byte for byte, from that
// form, a frame at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace archives {

namespace dzip_packed {
class DemoRebuilder;
}

class DzipDemoDecoder {
public:
    // The longest piece `decode` needs whole: a run of the demo kept as it was (DZip keeps the
    // rest of a demo so once it stops understanding it) is at most this long.
    static constexpr std::size_t kLongestPiece = 131072;

    DzipDemoDecoder();
    ~DzipDemoDecoder();
    DzipDemoDecoder(const DzipDemoDecoder&) = delete;
    DzipDemoDecoder& operator=(const DzipDemoDecoder&) = delete;

    // Decodes the next piece of the packed form at the start of `packed`: the demo's first line,
    // one frame, or a run kept as it was. `packed` holds at least kLongestPiece bytes, or all
    // that are left. Appends the demo's bytes to `demo` and returns how many packed bytes the
    // piece took. A piece that does not make sense is a DamagedDemo.
    std::size_t decode(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& demo);

private:
    std::unique_ptr<dzip_packed::DemoRebuilder> rebuilder_;
};

}  // namespace archives
