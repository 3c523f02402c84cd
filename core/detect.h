// Which game recorded a demo: decided by the path's last three characters and, for the three
// extensions that several games share, by the first game-specific path prefix in the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The scan's read size: large enough that the per-block work vanishes beside the reading, small
// enough to stay in the processor's cache while it is searched.
inline constexpr std::size_t kDetectBlockSize = 128 * 1024;

// The demo type code ("Q1", "H2", "QW", "HW", "Q2", "SIN", "CIN"), or empty when the type cannot be
// told. An empty path gives empty and reads nothing. A file that cannot be read is a
// platform::Failure.
std::string DetectDemoType(const std::string& path);

// The type code of the signature of `extension` ("dem", "qwd" or "dm2") that begins at the lowest
// position of the file, or empty. Streams the file in large blocks: memory use does not grow with
// the file's size.
std::string ScanForSignature(const std::string& path, std::string_view extension);

}  // namespace core
