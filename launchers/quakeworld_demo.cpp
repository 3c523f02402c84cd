// Version scan and loop-block patch of a staged QuakeWorld demo.
#include "launchers/quakeworld_demo.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace launchers {

namespace {

constexpr std::string_view kKey = "*version";
// The games compare the version with "2.20" and "2.21"; a longer value only needs to stay
// recognisably different from them.
constexpr std::size_t kValueCap = 254;
constexpr std::size_t kBlockSize = 256 * 1024;

}  // namespace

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

bool VersionScanner::feed(const char* data, std::size_t size) {
    std::size_t i = 0;
    const char* cr = nullptr;  // the next CR at or after i, found once per line
    while (i < size && !done_) {
        if (pending_count_ == 0 && matched_ == 0) {
            // Nothing started: skip ahead to the next line end or the next possible key.
            if (cr == nullptr || cr < data + i) {
                cr = static_cast<const char*>(std::memchr(data + i, '\r', size - i));
                if (cr == nullptr) cr = data + size;
            }
            const char* star = static_cast<const char*>(std::memchr(data + i, '*', cr - (data + i)));
            const char* next = star != nullptr ? star : cr;
            i = static_cast<std::size_t>(next - data);
            if (i >= size) break;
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

std::string ScanQuakeWorldVersion(const std::string& path) {
    platform::File file = platform::File::open_read(path);
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    VersionScanner scanner;
    for (;;) {
        std::size_t got = file.read(buffer.get(), kBlockSize);
        if (got == 0 || scanner.feed(buffer.get(), got)) break;
    }
    return scanner.finish();
}

void PatchLoopBlock(const std::string& demo_path, const std::string& block_path) {
    platform::File demo = platform::File::open_write(demo_path);
    char block[kLoopBlockSize];
    std::memset(block, ' ', sizeof block);
    platform::File::open_read(block_path).read_at(0, block, sizeof block);
    const std::uint64_t length = demo.length();
    if (length < kLoopBlockCovers)
        throw platform::Failure(131,
                                "An attempt was made to move the file pointer before the "
                                "beginning of the file.");
    demo.write_at(length - kLoopBlockCovers, block, sizeof block);
}

}  // namespace launchers
