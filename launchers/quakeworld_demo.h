// What the QuakeWorld launcher reads from and writes into a staged QuakeWorld demo.
#pragma once

#include <cstddef>
#include <string>

namespace launchers {

// The server version a QuakeWorld demo records: the value of "*version" in the first line (lines
// end at CR) that holds one ended by a backslash; the last such value of that line counts. Empty
// when there is none. Reads the file as a stream, in constant memory.
std::string ScanQuakeWorldVersion(const std::string& path);

// Incremental form of the scan, for callers that already hold the bytes.
class VersionScanner {
public:
    // Feeds the next bytes; returns true once the version is known (no more bytes are needed).
    bool feed(const char* data, std::size_t size);
    // Ends the input; returns the version, or empty.
    std::string finish();

private:
    void end_line();
    void byte(char c);

    struct Pending {
        int skip;           // bytes still to pass before the value begins (the separator)
        std::string value;  // the value so far, capped
        bool long_value = false;
    };
    Pending pending_[2];
    int pending_count_ = 0;
    int matched_ = 0;  // characters of "*version" matched so far
    bool line_has_value_ = false;
    std::string line_value_;
    bool done_ = false;
    std::string result_;
};

// The 32-byte block that replaces a staged QuakeWorld demo's final message, so that the game
// quits when the demo ends.
inline constexpr std::size_t kLoopBlockSize = 32;
// How many bytes at the demo's end the block covers: the demo's own final message.
inline constexpr std::size_t kLoopBlockCovers = 19;

// Writes the first 32 bytes of `block_path` (blanks where the file is shorter) over the last 19
// bytes of `demo_path`, which ends 13 bytes longer. A demo shorter than 19 bytes is a Failure.
void PatchLoopBlock(const std::string& demo_path, const std::string& block_path);

}  // namespace launchers
