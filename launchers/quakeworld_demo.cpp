// Version scan and loop-block patch of a staged QuakeWorld demo.
#include "launchers/quakeworld_demo.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "demos/demo_reader.h"
#include "platform/platform.h"

namespace launchers {

namespace {

constexpr std::string_view kKey = "*version";
// The games compare the version with "2.20" and "2.21"; a longer value only needs to stay
// recognisably different from them.
constexpr std::size_t kValueCap = 254;
constexpr std::size_t kBlockSize = 256 * 1024;

}  // namespace

bool NeedsQuakeWorld21Client(const std::string& version) {
    // A plain "major.minor" number, nothing else before it.
    const char* begin = version.data();
    const char* end = begin + version.size();
    const char* dot = std::find(begin, end, '.');
    if (dot == begin || dot == end || dot + 1 == end) return false;
    if (!std::all_of(begin, dot, [](char c) { return c >= '0' && c <= '9'; })) return false;
    const char* digits_end = std::find_if(dot + 1, end, [](char c) { return c < '0' || c > '9'; });
    if (digits_end == dot + 1) return false;
    double number = 0;
    if (std::from_chars(begin, digits_end, number).ec != std::errc()) return false;
    return number < 2.2;
}

void VersionScanner::end_line() {
    if (line_has_value_ && !line_value_.empty()) {
        done_ = true;
        result_ = line_value_;
    }
    line_has_value_ = false;
    line_value_.clear();
    pending_count_ = 0;
    matched_ = 0;
}

// One byte of a line. A "*version" starts a pending value after its one separator byte; the next
// backslash ends every pending value whose bytes have begun, and the newest of them counts.
void VersionScanner::byte(char c) {
    if (c == '\\') {
        int started = 0;
        for (int i = 0; i < pending_count_; ++i) {
            if (pending_[i].skip == 0) started = i + 1;
        }
        if (started > 0) {
            const Pending& newest = pending_[started - 1];
            line_has_value_ = true;
            line_value_ = newest.value;
            if (newest.long_value) line_value_ += '+';
            for (int i = started; i < pending_count_; ++i) pending_[i - started] = pending_[i];
            pending_count_ -= started;
        }
        for (int i = 0; i < pending_count_; ++i) --pending_[i].skip;
    } else {
        for (int i = 0; i < pending_count_; ++i) {
            Pending& p = pending_[i];
            if (p.skip > 0) {
                --p.skip;
            } else if (p.value.size() < kValueCap) {
                p.value += c;
            } else {
                p.long_value = true;
            }
        }
    }
    // Two started values would end at the same backslash, where the newer wins: drop the older.
    if (pending_count_ == 2 && pending_[1].skip == 0) {
        pending_[0] = pending_[1];
        pending_count_ = 1;
    }
    if (c == kKey[static_cast<std::size_t>(matched_)]) {
        if (++matched_ == static_cast<int>(kKey.size())) {
            matched_ = 0;
            pending_[pending_count_++] = Pending{1, "", false};
        }
    } else {
        matched_ = c == kKey[0] ? 1 : 0;
    }
}

namespace {

// The places among the 64 bytes at data[0] where "*v" begins (bit k for data[k], data[k + 1]);
// data must hold 65 bytes. The pair is rare in any data, so the scan hardly ever stops.
std::uint64_t KeyStarts(const char* data) {
#if defined(__SSE2__)
    const __m128i star = _mm_set1_epi8('*'), v = _mm_set1_epi8('v');
    auto hits = [&](const char* at) -> std::uint64_t {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(here, star), _mm_cmpeq_epi8(next, v))));
    };
    return hits(data) | hits(data + 16) << 16 | hits(data + 32) << 32 | hits(data + 48) << 48;
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; ++k)
        if (data[k] == '*' && data[k + 1] == 'v') mask |= std::uint64_t{1} << k;
    return mask;
#endif
}

}  // namespace

bool VersionScanner::feed(const char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !done_) {
        if (pending_count_ == 0 && matched_ == 0) {
            if (line_has_value_) {
                // Only the line's end matters now: the value stands unless a later key replaces
                // it, and a key begins with '*'.
                const char* end = static_cast<const char*>(std::memchr(data + i, '\r', size - i));
                const char* star = static_cast<const char*>(std::memchr(data + i, '*', size - i));
                if (star != nullptr && (end == nullptr || star < end)) {
                    i = static_cast<std::size_t>(star - data);
                } else if (end != nullptr) {
                    i = static_cast<std::size_t>(end - data);
                } else {
                    break;
                }
            } else {
                // Nothing started and no value: a line end changes nothing, so skip straight to
                // the next place where the key may begin.
                while (i + 65 <= size) {
                    std::uint64_t mask = KeyStarts(data + i);
                    if (mask != 0) {
                        i += static_cast<std::size_t>(__builtin_ctzll(mask));
                        break;
                    }
                    i += 64;
                }
            }
        }
        char c = data[i++];
        if (c == '\r')
            end_line();
        else
            byte(c);
    }
    return done_;
}

std::string VersionScanner::finish() {
    if (!done_) end_line();
    return result_;
}

std::string ScanQuakeWorldVersion(const demos::DemoSource& demo) {
    demos::DemoReader file(demo);
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    VersionScanner scanner;
    for (;;) {
        std::size_t got = file.read(buffer.get(), kBlockSize);
        if (got == 0 || scanner.feed(buffer.get(), got)) break;
    }
    return scanner.finish();
}

bool PatchLoopBlock(const std::string& demo_path, const std::string& block_path) {
    platform::File demo = platform::File::open_write(demo_path);
    char block[kLoopBlockSize];
    std::memset(block, ' ', sizeof block);
    platform::File::open_read(block_path).read_at(0, block, sizeof block);
    const std::uint64_t length = demo.length();
    if (length < kFinalFrameSize) return false;
    char end[kFinalFrameSize];
    if (demo.read_at(length - kFinalFrameSize, end, sizeof end) != sizeof end) return false;
    if (std::memcmp(end + 4, kFinalFrameAfterTime, sizeof kFinalFrameAfterTime) != 0) return false;
    demo.write_at(length - kLoopBlockCovers, block, sizeof block);
    // On the disk before the journal records the patched bytes.
    demo.flush();
    return true;
}

bool PatchMultiviewEnd(const std::string& demo_path) {
    platform::File demo = platform::File::open_write(demo_path);
    const std::uint64_t length = demo.length();
    if (length < kMultiviewFinalFrameSize) return false;
    char end[kMultiviewFinalFrameSize - 1];
    if (demo.read_at(length - sizeof end, end, sizeof end) != sizeof end) return false;
    if (std::memcmp(end, kMultiviewFinalFrameAfterTime, sizeof end) != 0) return false;
    demo.write_at(length - sizeof end, kMultiviewQuitFrameAfterTime,
                  kMultiviewQuitFrameSize - 1);
    // On the disk before the journal records the patched bytes.
    demo.flush();
    return true;
}

}  // namespace launchers
