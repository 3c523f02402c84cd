// Numbers as the archive and demo formats store them: little-endian, unaligned.
#pragma once

#include <cstdint>

namespace core {

// The `count`-byte little-endian number at `bytes`.
inline std::uint64_t LittleEndian(const char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

}  // namespace core
