// A demo's bytes as the games read them: a plain demo as it is, one compressed with gzip
// ("match.mvd.gz", as servers and archives keep them) as it was before compression, inflated as
// it is read, in constant memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "archives/byte_range.h"
#include "core/damaged_demo.h"
#include "demos/demo_source.h"

namespace demos {

// Reads a demo from its start, inflating a compressed one.
class DemoReader {
public:
    // The demo of `source` from its start; an archive's member that cannot be read is a
    // DamagedDemo.
    explicit DemoReader(const DemoSource& source);
    ~DemoReader();
    DemoReader(const DemoReader&) = delete;
    DemoReader& operator=(const DemoReader&) = delete;

    // Reads the next up to `size` bytes of the demo; 0 at its end. Compressed data that is
    // damaged, cut short or missing is a DamagedDemo.
    std::size_t read(char* buffer, std::size_t size);

private:
    class Inflater;
    std::unique_ptr<archives::ByteStream> stored_;
    std::unique_ptr<Inflater> inflater_;  // none for a plain demo
};

}  // namespace demos
