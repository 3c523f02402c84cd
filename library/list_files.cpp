// The list files' text: a first line naming the form, then one record per line, fields apart by
// tabs, with backslash, tab and line ends in a field written as \\, \t, \n and \r.
#include "library/list_files.h"

#include <charconv>
#include <cmath>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/platform.h"

namespace library {

namespace {

// The form's number goes up with each new field: a cache of an older form is read afresh.
constexpr std::string_view kCacheHeader = "reelrun demo list 3";
constexpr std::string_view kWatchedHeader = "reelrun watched demos 1";
// No pack holds more demos: a zip's directory is bounded by what its archive reader takes.
constexpr std::size_t kMaxDemosPerFile = 100000;
// Tries for the watched marks' lock, 20 ms apart.
constexpr int kWatchedLockAttempts = 100;

std::string escaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// The parts of `line` between the `at`s, into `parts` (its room kept from line to line).
void split_into(std::string_view line, char at, std::vector<std::string_view>& parts) {
    parts.clear();
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(at, start);
        parts.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

std::optional<std::string> unescaped(std::string_view field) {
    if (field.size() > kMaxFieldBytes) return std::nullopt;
    if (field.find('\\') == std::string_view::npos) return std::string(field);
    std::string out;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] != '\\') {
            out += field[at];
            continue;
        }
        if (++at == field.size()) return std::nullopt;
        switch (field[at]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

std::vector<std::string_view> split(std::string_view line, char at) {
    std::vector<std::string_view> parts;
    split_into(line, at, parts);
    return parts;
}

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The lines after the header `header`; nothing when the text does not begin with it.
std::optional<std::vector<std::string_view>> lines_after(std::string_view text,
                                                         std::string_view header) {
    if (text.size() > kMaxListFileBytes) return std::nullopt;
    std::vector<std::string_view> lines = split(text, '\n');
    if (lines.empty() || lines.front() != header) return std::nullopt;
    lines.erase(lines.begin());
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the last line's end
    return lines;
}

}  // namespace

namespace {

// The records of one file, or nothing when a field of it is longer than the reader takes (such a
// file is read again at the next start, and the others keep their records).
std::optional<std::string> file_records(const LibraryFile& file) {
    bool fits = true;
    auto field = [&](std::string_view text) {
        std::string out = escaped(text);
        if (out.size() > kMaxFieldBytes) fits = false;
        return out;
    };
    std::string text = "F\t" + std::to_string(file.size) + '\t' +
                       std::to_string(file.modified_seconds) + '\t' + field(file.path) + '\n';
    for (const LibraryDemo& demo : file.demos) {
        const core::DemoSummary& s = demo.summary;
        text += "D\t" + std::to_string(demo.member) + '\t' +
                std::to_string(s.seconds < 0 ? -1000 : std::llround(s.seconds * 1000)) + '\t' +
                std::to_string(demo.size) + '\t' + field(demo.name) + '\t' + field(s.game) + '\t' + field(s.map) + '\t' +
                field(s.players) + '\t' + field(s.length) + '\t' + field(s.pov) + '\n';
    }
    if (!fits || file.demos.size() > kMaxDemosPerFile) return std::nullopt;
    return text;
}

// The file a record of "F" and its "D"s describe, or nothing when any of its fields is damaged.
std::optional<LibraryFile> parsed_file(const std::vector<std::vector<std::string_view>>& lines) {
    const std::vector<std::string_view>& head = lines.front();
    if (head.size() != 4) return std::nullopt;
    const auto size = number<std::uint64_t>(head[1]);
    const auto modified = number<std::int64_t>(head[2]);
    auto path = unescaped(head[3]);
    if (!size || !modified || !path || path->empty() || lines.size() - 1 > kMaxDemosPerFile)
        return std::nullopt;
    LibraryFile file{std::move(*path), *size, *modified, {}};
    for (std::size_t at = 1; at < lines.size(); ++at) {
        const std::vector<std::string_view>& fields = lines[at];
        if (fields.size() != 10) return std::nullopt;
        const auto member = number<int>(fields[1]);
        const auto milliseconds = number<long long>(fields[2]);
        const auto demo_size = number<std::uint64_t>(fields[3]);
        if (!member || *member < LibraryDemo::kNoMember || !milliseconds || !demo_size)
            return std::nullopt;
        LibraryDemo demo;
        demo.member = *member;
        demo.size = *demo_size;
        std::string* parts[] = {&demo.name,           &demo.summary.game,   &demo.summary.map,
                                &demo.summary.players, &demo.summary.length, &demo.summary.pov};
        for (std::size_t i = 0; i < 6; ++i) {
            auto field = unescaped(fields[4 + i]);
            if (!field) return std::nullopt;
            *parts[i] = std::move(*field);
        }
        demo.summary.seconds = *milliseconds < 0 ? -1 : *milliseconds / 1000.0;
        file.demos.push_back(std::move(demo));
    }
    return file;
}

// Each file of a cache's text, as the lines of its record (`lines`, each split at its tabs) and
// the record's own text, given to `take` in turn; false when the text's shape is damaged (its
// header, its records' kinds, its end line and its count), whatever `take` was given by then.
template <typename Take>
bool each_cached_file(std::string_view text, Take take) {
    if (text.size() > kMaxListFileBytes || !text.starts_with(kCacheHeader)) return false;
    std::size_t at = kCacheHeader.size();
    if (at == text.size() || text[at] != '\n') return false;
    ++at;
    std::vector<std::vector<std::string_view>> record;
    std::size_t record_start = at, records = 0;
    auto finish_record = [&](std::size_t end) {
        if (!record.empty()) take(record, text.substr(record_start, end - record_start));
        record.clear();
        record_start = end;
    };
    while (at < text.size()) {
        const std::size_t line_end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, line_end - at);
        std::vector<std::string_view> fields = split(line, '\t');
        if (fields[0] == "E") {
            finish_record(at);
            // The last line counts the files: a cache cut short lacks it.
            const auto count = fields.size() == 2 ? number<std::size_t>(fields[1]) : std::nullopt;
            return line_end + 1 >= text.size() && count && *count == records;
        }
        if (fields[0] == "F") {
            finish_record(at);
            ++records;
        } else if (fields[0] != "D" || records == 0 || record.size() > kMaxDemosPerFile) {
            return false;
        }
        record.push_back(std::move(fields));
        at = line_end + 1;
    }
    return false;
}

}  // namespace

std::optional<std::string> FileRecords(const LibraryFile& file) { return file_records(file); }

std::string CacheTextOf(const std::vector<std::string_view>& records) {
    std::size_t length = kCacheHeader.size() + 32;
    for (std::string_view record : records) length += record.size();
    std::string text;
    text.reserve(length);
    text += kCacheHeader;
    text += '\n';
    for (std::string_view record : records) text += record;
    return text + "E\t" + std::to_string(records.size()) + '\n';
}

std::string CacheText(const std::vector<LibraryFile>& files) {
    std::vector<std::string> made;
    for (const LibraryFile& file : files)
        if (auto records = file_records(file)) made.push_back(std::move(*records));
    return CacheTextOf(std::vector<std::string_view>(made.begin(), made.end()));
}

std::vector<LibraryFile> ParseCache(std::string_view text) {
    // Within the text's shape, a file whose record is damaged is left out, and read again.
    std::vector<LibraryFile> files;
    const bool whole = each_cached_file(text, [&](const auto& lines, std::string_view) {
        if (auto file = parsed_file(lines)) files.push_back(std::move(*file));
    });
    return whole ? files : std::vector<LibraryFile>{};
}

std::vector<CachedRecords> CachedRecordsOf(std::string_view text) {
    std::vector<CachedRecords> files;
    const bool whole = each_cached_file(text, [&](const auto& lines, std::string_view records) {
        if (auto file = parsed_file(lines))
            files.push_back({std::move(file->path), file->size, file->modified_seconds, records});
    });
    return whole ? files : std::vector<CachedRecords>{};
}

std::string WatchedKey(const std::string& path, int member, std::uint64_t size,
                       std::int64_t modified_seconds) {
    // One file however its name's letters are spelled, where the system makes no difference.
    std::string name = path;
    if (platform::file_names_ignore_case())
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return escaped(name) + '\t' + std::to_string(member) + '\t' + std::to_string(size) + '\t' +
           std::to_string(modified_seconds);
}

std::string WatchedText(const std::set<std::string>& keys) {
    std::string text = std::string(kWatchedHeader) + '\n';
    for (const std::string& key : keys) text += key + '\n';
    return text;
}

std::set<std::string> ParseWatched(std::string_view text) {
    const auto lines = lines_after(text, kWatchedHeader);
    if (!lines) return {};
    std::set<std::string> keys;
    for (std::string_view line : *lines) {
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() != 4 || !unescaped(fields[0]) || !number<int>(fields[1]) ||
            !number<std::uint64_t>(fields[2]) || !number<std::int64_t>(fields[3]))
            return {};
        keys.emplace(line);
    }
    return keys;
}

std::string ReadListFile(const std::string& path) {
    try {
        if (!platform::file_exists(path)) return "";
        const platform::File file = platform::File::open_read(path);
        const std::uint64_t length = file.length();
        if (length > kMaxListFileBytes) return "";
        std::string text(static_cast<std::size_t>(length), '\0');
        text.resize(file.read_at(0, text.data(), text.size()));
        return text;
    } catch (const platform::Failure&) {
        return "";
    }
}

void MarkWatched(const std::string& cache_folder, const std::string& key) {
    const std::string path = cache_folder + platform::separator() + kWatchedFileName;
    try {
        // Read, changed and written by one start at a time: two demos that end together both
        // keep their marks. A holder that never lets go costs this mark only.
        auto take_lock = [&]() -> std::optional<platform::ProcessLock> {
            for (int attempt = 0; attempt < kWatchedLockAttempts; ++attempt) {
                if (auto lock = platform::ProcessLock::try_acquire(path + ".lock")) return lock;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return std::nullopt;
        };
        const auto held = take_lock();
        if (!held) return;
        std::set<std::string> keys = ParseWatched(ReadListFile(path));
        if (!keys.insert(key).second) return;
        platform::write_file_atomically(path, WatchedText(keys));
    } catch (const platform::Failure&) {
    }
}

}  // namespace library
