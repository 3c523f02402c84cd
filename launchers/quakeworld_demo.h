// What the QuakeWorld launcher reads from and writes into a staged QuakeWorld demo.
#pragma once

#include <cstddef>
#include <string>

#include "demos/demo_source.h"

namespace launchers {

// The server version a QuakeWorld demo records: the value of "*version" in the first line (lines
// end at CR) that holds one ended by a backslash; the last such value of that line counts. Empty
// when there is none. Reads the demo (inflated when compressed) as a stream, in constant memory.
std::string ScanQuakeWorldVersion(const demos::DemoSource& demo);

// True when a server older than version 2.20 recorded the demo ("2.00" to "2.1x"), which only the
// 1997 QuakeWorld 2.1 client plays. Every other version (2.20, 2.21, today's servers and clients
// such as "2.30" or "MVDSV 0.36") and a demo without one go to the 2.2 client, for which today's
// clients stand in.
bool NeedsQuakeWorld21Client(const std::string& version);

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

// The 32-byte block that replaces the end of a staged QuakeWorld demo's final frame, so that the
// game quits when the demo ends.
inline constexpr std::size_t kLoopBlockSize = 32;
// How many bytes at the demo's end the block covers: the final frame from its length field on.
inline constexpr std::size_t kLoopBlockCovers = 19;

// The frame a QuakeWorld client writes last when it stops recording: the time (4 bytes, any), the
// frame type 1 (a network message follows), the message's length 15 (4 bytes), and the message:
// -1 (out of band), svc_disconnect (2) and "EndOfDemo" with its zero byte.
inline constexpr std::size_t kFinalFrameSize = 24;
inline constexpr char kFinalFrameAfterTime[] =
    "\x01\x0f\x00\x00\x00\xff\xff\xff\xff\x02"
    "EndOfDemo";
static_assert(sizeof kFinalFrameAfterTime == kFinalFrameSize - 4, "the zero byte ends the text");

// Writes the first 32 bytes of `block_path` (blanks where the file is shorter) over the last 19
// bytes of `demo_path`, which ends 13 bytes longer, when the demo ends with the standard final
// frame; returns whether it did. Any other end (a demo cut short, or one whose client ends its
// recordings differently) is left alone: the block's length field would otherwise land on bytes
// that are not one, and the demo could no longer be played. A missing block file is a Failure.
bool PatchLoopBlock(const std::string& demo_path, const std::string& block_path);

// The frame a multi-view demo's server writes last when it stops recording: the milliseconds since
// the frame before (1 byte, any), the type 6 (to every viewer), the message's length 11 (4 bytes)
// and the message: svc_disconnect (2) and "EndOfDemo" with its zero byte.
inline constexpr std::size_t kMultiviewFinalFrameSize = 17;
inline constexpr char kMultiviewFinalFrameAfterTime[] =
    "\x06\x0b\x00\x00\x00\x02"
    "EndOfDemo";
static_assert(sizeof kMultiviewFinalFrameAfterTime == kMultiviewFinalFrameSize - 1,
              "the zero byte ends the text");

// What replaces that frame after its time: the same type, then a message that stuffs "quit" before
// the same disconnect. The client runs the stuffed text as it runs a server's (ezQuake's
// CL_ParseStufftext), so it quits when the demo is over, without a trigger that the player may
// have set for themselves. The demo ends 7 bytes longer.
inline constexpr std::size_t kMultiviewQuitFrameSize = 24;
inline constexpr char kMultiviewQuitFrameAfterTime[] =
    "\x06\x12\x00\x00\x00\x09quit\n\x00\x02"
    "EndOfDemo";
static_assert(sizeof kMultiviewQuitFrameAfterTime == kMultiviewQuitFrameSize - 1,
              "the zero byte ends the text");

// Writes the quitting frame over the staged multi-view demo's final frame when the demo ends with
// the standard one; returns whether it did. Any other end is left alone, as for PatchLoopBlock.
bool PatchMultiviewEnd(const std::string& demo_path);

}  // namespace launchers
