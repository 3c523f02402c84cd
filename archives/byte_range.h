// Bytes read from wherever a reader asks: a file, or a member of an archive, in order or from any
// offset.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace archives {

// Bytes read in order from their start: a demo file, an archive's member as it was before packing.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // The next up to `size` bytes; 0 at the end.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Bytes that can be read from any offset: a file, or a member of a zip archive.
class RandomAccessBytes {
public:
    virtual ~RandomAccessBytes() = default;
    virtual std::uint64_t length() const = 0;
    // Reads up to `size` bytes from `offset`; fewer only at the end.
    virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) = 0;
};

// A file's bytes.
class FileBytes : public RandomAccessBytes {
public:
    explicit FileBytes(const platform::File& file) : file_(file) {}
    std::uint64_t length() const override { return file_.length(); }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        return file_.read_at(offset, buffer, size);
    }

private:
    const platform::File& file_;
};

// A stretch of bytes read in order from its start, such as an archive member's packed data:
// `Source` is anything with read_at (a platform::File, RandomAccessBytes).
template <typename Source>
class ByteRange {
public:
    ByteRange(Source& source, std::uint64_t offset, std::uint64_t length)
        : source_(&source), next_(offset), left_(length) {}
    // The next up to `size` bytes; fewer only where the source ends, none after the range.
    std::size_t read(char* buffer, std::size_t size) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
        if (wanted == 0) return 0;
        const std::size_t got = source_->read_at(next_, buffer, wanted);
        next_ += got;
        left_ -= got;
        return got;
    }
    std::uint64_t end() const { return next_ + left_; }
    // Goes back over the last `count` bytes read, to read them again.
    void step_back(std::uint64_t count) {
        next_ -= count;
        left_ += count;
    }

private:
    Source* source_;
    std::uint64_t next_;
    std::uint64_t left_;
};

}  // namespace archives
