// Bytes read from wherever a reader asks: a file, or a member of an archive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace core {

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

}  // namespace core
