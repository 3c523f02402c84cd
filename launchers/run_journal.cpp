// Writing, reading and replaying run journals.
#include "launchers/run_journal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/platform.h"

namespace launchers {

namespace {

constexpr std::string_view kHeader = "reelrun journal 3";
constexpr std::string_view kFirstHeader = "reelrun journal 1";
constexpr std::string_view kSecondHeader = "reelrun journal 2";
constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::size_t kBlockSize = 256 * 1024;

std::string hex(std::uint64_t value) {
    char text[17];
    auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

bool parse_number(std::string_view text, std::uint64_t& value, int base) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

std::string read_whole(const std::string& path) {
    platform::File file = platform::File::open_read(path);
    std::string text(static_cast<std::size_t>(file.length()), '\0');
    text.resize(file.read(text.data(), text.size()));
    return text;
}

// What became of one change on replay.
struct Undone {
    std::optional<std::string> left;  // a line for the user when the change is left as it is
    bool try_again = false;           // the system refused (a file in use, no access): next time
};

// Undoes one change if it is still ours to undo. A change the user has made their own since is
// left for good; one the system refused now may be undone at a later start.
Undone undo(const JournalEntry& entry) {
    try {
        if (entry.kind == JournalEntry::Kind::MadeFolder) {
            // A folder that holds anything now (a file changed since, something the game or the
            // user put there) stays; the lines for such files say why.
            if (platform::directory_exists(entry.path)) platform::remove_empty_directory(entry.path);
            return {};
        }
        if (!platform::file_exists(entry.path)) return {};  // never made, or gone
        if (entry.kind == JournalEntry::Kind::Copying) {
            // Cut off while copying: whatever is there is this run's (a file of the user's
            // under that name was set aside before the copy began).
            platform::delete_file(entry.path);
        } else if (entry.kind == JournalEntry::Kind::Created) {
            if (FingerprintOf(entry.path, entry.checksum_kind) !=
                Fingerprint{entry.size, entry.checksum})
                return {entry.path + " (changed since Reelrun put it there)"};
            platform::delete_file(entry.path);
        } else {
            if (platform::file_exists(entry.original))
                return {entry.path + " (its own name " + entry.original + " is taken)"};
            platform::rename_file(entry.path, entry.original);
        }
        return {};
    } catch (const platform::Failure& failure) {
        return {entry.path + " (" + failure.what() + "; Reelrun tries again at its next start)",
                true};
    }
}

}  // namespace

namespace {
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
}  // namespace

FingerprintBuilder::FingerprintBuilder(ChecksumKind kind)
    : kind_(kind), lanes_{kFnvOffset, kFnvOffset ^ 1, kFnvOffset ^ 2, kFnvOffset ^ 3} {}

void FingerprintBuilder::mix(const unsigned char* block) {
    for (int lane = 0; lane < 4; ++lane) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = (word << 8) | block[lane * 8 + k];  // little-endian
        lanes_[lane] = (lanes_[lane] ^ word) * kFnvPrime;
    }
}

void FingerprintBuilder::add(const char* bytes, std::size_t count) {
    size_ += count;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    if (kind_ == ChecksumKind::ByteWise) {
        std::uint64_t hash = lanes_[0];
        for (std::size_t i = 0; i < count; ++i) hash = (hash ^ data[i]) * kFnvPrime;
        lanes_[0] = hash;
        return;
    }
    while (count > 0 && (pending_size_ > 0 || count < sizeof pending_)) {
        const std::size_t take = std::min(count, sizeof pending_ - pending_size_);
        std::memcpy(pending_ + pending_size_, data, take);
        pending_size_ += take, data += take, count -= take;
        if (pending_size_ < sizeof pending_) return;
        mix(pending_);
        pending_size_ = 0;
    }
    for (; count >= sizeof pending_; data += sizeof pending_, count -= sizeof pending_) mix(data);
    std::memcpy(pending_, data, count);
    pending_size_ = count;
}

Fingerprint FingerprintBuilder::result() const {
    if (kind_ == ChecksumKind::ByteWise) return {size_, lanes_[0]};
    std::uint64_t hash = kFnvOffset;
    const auto byte = [&](unsigned char c) { hash = (hash ^ c) * kFnvPrime; };
    for (std::uint64_t lane : lanes_)
        for (int k = 0; k < 8; ++k) byte(static_cast<unsigned char>(lane >> (8 * k)));
    for (std::size_t i = 0; i < pending_size_; ++i) byte(pending_[i]);
    for (int k = 0; k < 8; ++k) byte(static_cast<unsigned char>(size_ >> (8 * k)));
    return {size_, hash};
}

Fingerprint FingerprintOf(const std::string& path, ChecksumKind kind) {
    platform::File file = platform::File::open_read(path);
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    FingerprintBuilder print(kind);
    for (;;) {
        const std::size_t got = file.read(buffer.get(), kBlockSize);
        if (got == 0) return print.result();
        print.add(buffer.get(), got);
    }
}

std::string FormatJournal(const std::vector<JournalEntry>& entries) {
    std::string text(kHeader);
    text += '\n';
    for (const JournalEntry& entry : entries) {
        switch (entry.kind) {
            case JournalEntry::Kind::Created:
                text += entry.checksum_kind == ChecksumKind::Lanes ? "created\t" : "created-fnv1a\t";
                text += std::to_string(entry.size) + '\t' + hex(entry.checksum) + '\t' + entry.path +
                        '\n';
                break;
            case JournalEntry::Kind::Renamed:
                text += "renamed\t" + entry.path + '\t' + entry.original + '\n';
                break;
            case JournalEntry::Kind::Copying:
                text += "copying\t" + entry.path + '\n';
                break;
            case JournalEntry::Kind::MadeFolder:
                text += "made-folder\t" + entry.path + '\n';
                break;
        }
    }
    return text;
}

std::optional<std::vector<JournalEntry>> ParseJournal(std::string_view text) {
    std::vector<std::string_view> lines = split(text, '\n');
    // Every line ends in a line feed, so the last piece is empty; without it the text is cut.
    const std::string_view header = lines.front();
    if (lines.size() < 2 || (header != kHeader && header != kSecondHeader && header != kFirstHeader) ||
        !lines.back().empty())
        return std::nullopt;
    const bool first_format = header == kFirstHeader;
    std::vector<JournalEntry> entries;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string_view> fields = split(lines[i], '\t');
        JournalEntry entry;
        if (fields.size() == 4 &&
            (fields[0] == "created" || (fields[0] == "created-fnv1a" && !first_format))) {
            // The first format's checksums are byte-wise ones.
            if (first_format || fields[0] == "created-fnv1a")
                entry.checksum_kind = ChecksumKind::ByteWise;
            if (!parse_number(fields[1], entry.size, 10) ||
                !parse_number(fields[2], entry.checksum, 16) || fields[3].empty())
                return std::nullopt;
            entry.path = fields[3];
        } else if (fields.size() == 2 && fields[0] == "copying" && !first_format) {
            if (fields[1].empty()) return std::nullopt;
            entry.kind = JournalEntry::Kind::Copying;
            entry.path = fields[1];
        } else if (fields.size() == 2 && fields[0] == "made-folder" && header == kHeader) {
            if (fields[1].empty()) return std::nullopt;
            entry.kind = JournalEntry::Kind::MadeFolder;
            entry.path = fields[1];
        } else if (fields.size() == 3 && fields[0] == "renamed") {
            if (fields[1].empty() || fields[2].empty()) return std::nullopt;
            entry.kind = JournalEntry::Kind::Renamed;
            entry.path = fields[1];
            entry.original = fields[2];
        } else {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string JournalFolder(const std::string& program_dir) {
    return program_dir + platform::separator() + "journal";
}

std::string JournalPath(const std::string& folder, const std::string& name) {
    return folder + platform::separator() + name + std::string(kJournalSuffix);
}

std::string ClaimPath(const std::string& folder, const std::string& name) {
    return folder + platform::separator() + name + ".lock";
}

std::vector<std::string> ReplayJournal(const std::string& path) {
    if (!platform::file_exists(path)) return {};
    std::vector<std::string> left;
    std::optional<std::vector<JournalEntry>> entries = ParseJournal(read_whole(path));
    if (!entries) {
        left.push_back(path + " (a record Reelrun cannot read; nothing was changed)");
        platform::delete_file(path);
        return left;
    }
    std::vector<JournalEntry> kept;
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
        Undone undone = undo(*entry);
        if (undone.left) left.push_back(*undone.left);
        if (undone.try_again) kept.insert(kept.begin(), *entry);
    }
    if (kept.empty())
        platform::delete_file(path);
    else
        platform::write_file_atomically(path, FormatJournal(kept));
    return left;
}

std::string LeftBehindMessage(const std::vector<std::string>& left) {
    if (left.empty()) return "";
    std::string message =
        "Reelrun found files in a game's folder from a run that was cut off, and put back what "
        "it could. It left these as they are:";
    for (const std::string& line : left) message += "\r" + line;
    return message;
}

std::string RecoverInterruptedRuns(const std::string& program_dir) {
    const std::string folder = JournalFolder(program_dir);
    std::vector<std::string> left;
    for (const std::string& file : platform::files_ending_with(folder, std::string(kJournalSuffix))) {
        const std::string name = file.substr(0, file.size() - kJournalSuffix.size());
        // Held by a running instance: its run is not over, whatever the journal says.
        auto claim = platform::ProcessLock::try_acquire(ClaimPath(folder, name));
        if (!claim) continue;
        for (std::string& line : ReplayJournal(JournalPath(folder, name)))
            left.push_back(std::move(line));
    }
    return LeftBehindMessage(left);
}

}  // namespace launchers
