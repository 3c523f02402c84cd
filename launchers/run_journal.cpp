// Writing, reading and replaying run journals.
#include "launchers/run_journal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "core/join_path.h"
#include "core/lower_case.h"
#include "platform/platform.h"

namespace launchers {

bool FileOfChangeIsThere(const JournalEntry& entry) {
    return entry.kind == JournalEntry::Kind::Renamed ? platform::name_taken(entry.path)
                                                     : platform::file_exists(entry.path);
}

std::string SandboxLinkOnTheWay(const std::string& path) {
    const std::string home = platform::user_home();
    if (home.empty()) return "";
    const std::string apps = core::JoinPath(core::JoinPath(home, ".var"), "app");
    if (!path.starts_with(apps + platform::separator())) return "";
    return platform::first_link_below(apps, path);
}

namespace {

constexpr std::string_view kHeader = "reelrun journal 4";
constexpr std::string_view kFirstHeader = "reelrun journal 1";
constexpr std::string_view kSecondHeader = "reelrun journal 2";
constexpr std::string_view kThirdHeader = "reelrun journal 3";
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
    // The folder of a staged file may have become a link since (the app's own doing): what it
    // leads to now is not this run's.
    const std::string folder = entry.path.substr(0, entry.path.find_last_of(platform::separator()));
    const std::string link = SandboxLinkOnTheWay(entry.kind == JournalEntry::Kind::MadeFolder ? entry.path : folder);
    if (!link.empty())
        return {entry.path + " (reached through " + link +
                ", which is a link now: Reelrun changed nothing there)"};
    try {
        if (entry.kind == JournalEntry::Kind::MadeFolder) {
            // A folder that holds anything now (a file changed since, something the game or the
            // user put there) stays; the lines for such files say why.
            if (platform::directory_exists(entry.path)) platform::remove_empty_directory(entry.path);
            return {};
        }
        if (!FileOfChangeIsThere(entry)) return {};  // never made, or gone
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
            if (platform::name_taken(entry.original))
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

std::string FormatJournal(const std::vector<JournalEntry>& entries,
                          const std::vector<std::string>& game_folders) {
    std::string text(kHeader);
    text += '\n';
    for (const std::string& folder : game_folders) text += "game-folder\t" + folder + '\n';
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

std::optional<Journal> ParseJournal(std::string_view text) {
    std::vector<std::string_view> lines = split(text, '\n');
    // Every line ends in a line feed, so the last piece is empty; without it the text is cut.
    const std::string_view header = lines.front();
    const bool known = header == kHeader || header == kThirdHeader || header == kSecondHeader ||
                       header == kFirstHeader;
    if (lines.size() < 2 || !known || !lines.back().empty()) return std::nullopt;
    const bool first_format = header == kFirstHeader;
    const bool has_folders = header == kHeader || header == kThirdHeader;
    Journal journal;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string_view> fields = split(lines[i], '\t');
        JournalEntry entry;
        if (fields.size() == 2 && fields[0] == "game-folder" && header == kHeader) {
            // Named before every change.
            if (fields[1].empty() || !journal.entries.empty()) return std::nullopt;
            journal.game_folders.emplace_back(fields[1]);
            continue;
        }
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
        } else if (fields.size() == 2 && fields[0] == "made-folder" && has_folders) {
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
        journal.entries.push_back(std::move(entry));
    }
    return journal;
}

namespace {

// The game folder that a change at `path` lies in: the parent of the data folder the launchers
// stage in ("id1", "baseq2", ... : the file itself, a "demos" or "video" folder in it, or a file
// there); the change's own folder when the path passes through none.
std::string game_folder_of(const std::string& path) {
    const char* separators = platform::separator() == '\\' ? "\\/" : "/";
    std::string folder = path;
    for (int up = 0; up < 3; ++up) {
        const std::size_t cut = folder.find_last_of(separators);
        if (cut == std::string::npos) break;
        const std::string name = core::LowerCase(folder.substr(cut + 1));
        folder.erase(cut);
        for (const char* data_folder : {"id1", "data1", "portals", "baseq2", "base"}) {
            if (name != data_folder) continue;
            // A game at a root keeps the root's separator.
            if (folder.empty() || folder.ends_with(':')) folder += platform::separator();
            return folder;
        }
    }
    const std::size_t cut = path.find_last_of(separators);
    return cut == std::string::npos ? path : path.substr(0, cut == 0 ? 1 : cut);
}

}  // namespace

std::vector<std::string> GameFoldersOf(const Journal& journal) {
    if (!journal.game_folders.empty()) return journal.game_folders;
    std::vector<std::string> folders;
    for (const JournalEntry& entry : journal.entries) {
        std::string folder = game_folder_of(entry.path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    return folders;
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

Replayed ReplayEntries(const std::vector<JournalEntry>& entries) {
    Replayed replayed;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        Undone undone = undo(*entry);
        if (undone.left) replayed.left.push_back(*undone.left);
        if (undone.try_again) replayed.kept.insert(replayed.kept.begin(), *entry);
    }
    return replayed;
}

namespace {

// Replays the journal at `path`, already read as `journal`; keeps what is left to try again.
Replayed replay(const std::string& path, const Journal& journal) {
    Replayed replayed = ReplayEntries(journal.entries);
    if (replayed.kept.empty())
        platform::delete_file(path);
    else
        platform::write_file_atomically(path, FormatJournal(replayed.kept, journal.game_folders));
    return replayed;
}

// The journal at `path`, or nothing when it cannot be read as one: then it is deleted, and
// `left` says so.
std::optional<Journal> read_journal(const std::string& path, std::vector<std::string>& left) {
    std::optional<Journal> journal = ParseJournal(read_whole(path));
    if (!journal) {
        left.push_back(path + " (a record Reelrun cannot read; nothing was changed)");
        platform::delete_file(path);
    }
    return journal;
}

// The claims a replay of `journal` needs beyond those the caller holds: this program's claim on
// its game (unless it is `own_name`) and the claim on each of its game folders that is there
// (but the one `held_folder` names). Nothing while another process holds any of them.
std::optional<std::vector<platform::ProcessLock>> claims_for_replay(
    const std::string& journal_folder, const std::string& name, const Journal& journal,
    const std::string& own_name = "", const std::string& held_folder = "") {
    std::vector<platform::ProcessLock> claims;
    if (name != own_name) {
        auto claim = platform::ProcessLock::try_acquire(ClaimPath(journal_folder, name));
        if (!claim) return std::nullopt;
        claims.push_back(std::move(*claim));
    }
    for (const std::string& folder : GameFoldersOf(journal)) {
        // A folder that is gone holds nothing to put right, and no run plays in it.
        const std::optional<std::string> identity = platform::folder_identity(folder);
        if (!identity || *identity == held_folder) continue;
        auto claim = platform::ProcessLock::try_acquire_folder(folder);
        if (!claim) return std::nullopt;
        claims.push_back(std::move(*claim));
    }
    return claims;
}

// The names of the games that have a journal in `journal_folder`.
std::vector<std::string> journal_names(const std::string& journal_folder) {
    std::vector<std::string> names;
    for (const std::string& file :
         platform::files_ending_with(journal_folder, std::string(kJournalSuffix)))
        names.push_back(file.substr(0, file.size() - kJournalSuffix.size()));
    return names;
}

}  // namespace

std::vector<std::string> ReplayJournal(const std::string& path) {
    if (!platform::file_exists(path)) return {};
    std::vector<std::string> left;
    const std::optional<Journal> journal = read_journal(path, left);
    if (!journal) return left;
    return replay(path, *journal).left;
}

std::string LeftBehindMessage(const std::vector<std::string>& left) {
    if (left.empty()) return "";
    std::string message =
        "Reelrun found files in a game's folder from a run that was cut off, and put back what "
        "it could. It left these as they are:";
    for (const std::string& line : left) message += "\r" + line;
    return message;
}

std::vector<std::string> RecoverInterruptedRuns(const std::string& program_dir) {
    const std::string folder = JournalFolder(program_dir);
    std::vector<std::string> left;
    for (const std::string& name : journal_names(folder)) {
        // Held by a running instance: its run is not over, whatever the journal says.
        auto claim = platform::ProcessLock::try_acquire(ClaimPath(folder, name));
        if (!claim) continue;
        const std::string path = JournalPath(folder, name);
        const std::optional<Journal> journal = read_journal(path, left);
        if (!journal) continue;
        // A game that plays in one of its folders (a run of another game there, or of another
        // copy of Reelrun) may be using files under the same names: they are that run's now.
        const auto folder_claims = claims_for_replay(folder, name, *journal, name);
        if (!folder_claims) continue;
        for (std::string& line : replay(path, *journal).left) left.push_back(std::move(line));
    }
    return left;
}

EarlierRuns ReplayJournalsInFolder(const std::string& journal_folder,
                                   const std::string& folder_identity, const std::string& own_name) {
    EarlierRuns earlier;
    for (const std::string& name : journal_names(journal_folder)) {
        const std::string path = JournalPath(journal_folder, name);
        // An unreadable journal of another game is left to that game's own claim, at the next
        // start.
        const std::optional<Journal> journal = name == own_name ? read_journal(path, earlier.left)
                                                                : ParseJournal(read_whole(path));
        if (!journal) continue;
        const std::vector<std::string> folders = GameFoldersOf(*journal);
        const bool in_this_folder =
            std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
                return platform::folder_identity(folder) == folder_identity;
            });
        if (!in_this_folder && name != own_name) continue;
        const auto claims = claims_for_replay(journal_folder, name, *journal, own_name,
                                              folder_identity);
        if (!claims) {
            if (name == own_name) earlier.own_held = true;
            continue;
        }
        Replayed replayed = replay(path, *journal);
        for (std::string& line : replayed.left) earlier.left.push_back(std::move(line));
        if (replayed.kept.empty()) continue;
        earlier.kept.insert(earlier.kept.end(), replayed.kept.begin(), replayed.kept.end());
        for (const std::string& folder : folders)
            if (std::find(earlier.game_folders.begin(), earlier.game_folders.end(), folder) ==
                earlier.game_folders.end())
                earlier.game_folders.push_back(folder);
        if (name != own_name) earlier.journals.push_back(path);
    }
    return earlier;
}

}  // namespace launchers
