// The stores' own files, read as their formats define them.
#include "games/store_files.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/lower_case.h"

namespace games {

namespace {

// Blocks nested deeper than any store writes them are taken for damage (and never exhaust the
// stack).
constexpr int kDeepestBlock = 32;

// Recursive descent over one cursor: next() cuts a token and moves `at_` past it, and read_block()
// pairs tokens into entries, calling itself for each nested block. The reader only views the text,
// so the caller's buffer must outlive it.
class KeyValuesReader {
public:
    explicit KeyValuesReader(std::string_view text) : text_(text) {}

    // The entries up to the end of the text (depth 0) or to the closing brace.
    bool read_block(std::vector<KeyValue>& entries, int depth) {
        for (;;) {
            Token key = next();
            // The depth tells a proper end from damage: text running out inside a block means a
            // missing brace, and a closing brace at depth 0 has no block to close.
            if (key.kind == Token::End) return depth == 0;
            if (key.kind == Token::Close) return depth > 0;
            if (key.kind != Token::Text) return false;
            KeyValue entry;
            entry.key = std::move(key.text);
            Token value = next();
            if (value.kind == Token::Text) {
                entry.value = std::move(value.text);
            } else if (value.kind == Token::Open) {
                // The top level is depth 0, so 32 nested blocks are read and a 33rd fails the
                // whole text.
                if (depth + 1 > kDeepestBlock) return false;
                entry.is_block = true;
                if (!read_block(entry.block, depth + 1)) return false;
            } else {
                return false;
            }
            // Must come before the next key is read, or next() would return "[$WIN32]" as an
            // unquoted key and shift every later pair. The condition is not evaluated: the entry
            // is kept whatever it says.
            skip_condition();
            entries.push_back(std::move(entry));
        }
    }

private:
    // `text` is filled only for Text, and may be empty there (""). Bad marks a quoted string with
    // no closing quote.
    struct Token {
        enum Kind { Text, Open, Close, End, Bad } kind;
        std::string text;
    };

    void skip_blanks_and_comments() {
        for (;;) {
            while (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) <= ' ') ++at_;
            // `at_` never passes the text's size, and substr() at exactly the size gives an empty
            // view, so the end of the text returns here too.
            if (text_.substr(at_, 2) != "//") return;
            while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        }
    }

    // A platform condition after a value ("[$WIN32]"), which Valve's reader also allows.
    void skip_condition() {
        skip_blanks_and_comments();
        if (at_ >= text_.size() || text_[at_] != '[') return;
        const std::size_t end = text_.find(']', at_);
        // A bracket that is never closed swallows the rest of the text: at depth 0 that reads as a
        // normal end, inside a block as a failure.
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
    }

    Token next() {
        skip_blanks_and_comments();
        if (at_ >= text_.size()) return {Token::End, {}};
        const char c = text_[at_];
        if (c == '{') return ++at_, Token{Token::Open, {}};
        if (c == '}') return ++at_, Token{Token::Close, {}};
        std::string text;
        if (c == '"') {
            for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
                char d = text_[at_];
                // An escaped quote is added to the text instead of ending it, and "D:\\Games" in
                // the file becomes D:\Games. An escape other than \n or \t yields the character
                // itself.
                if (d == '\\' && at_ + 1 < text_.size()) {
                    const char escaped = text_[++at_];
                    d = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                }
                text += d;
            }
            if (at_ >= text_.size()) return {Token::Bad, {}};  // cut short
            ++at_;
            return {Token::Text, std::move(text)};
        }
        // The first character is already known to be no blank, brace or quote, so a word takes at
        // least one character and the cursor always advances.
        while (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) > ' ' &&
               text_[at_] != '{' && text_[at_] != '}' && text_[at_] != '"')
            text += text_[at_++];
        return {Token::Text, std::move(text)};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool is_number(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first top-level block of a KeyValues text named `name`.
std::optional<KeyValue> top_block(std::string_view text, std::string_view name) {
    // The whole text must parse: damage after the wanted block loses that block too. The entry is
    // returned as a copy because the list dies here.
    const std::optional<std::vector<KeyValue>> entries = ParseKeyValues(text);
    if (!entries) return std::nullopt;
    for (const KeyValue& entry : *entries)
        if (entry.is_block && core::LowerCase(entry.key) == core::LowerCase(std::string(name))) return entry;
    return std::nullopt;
}

}  // namespace

// Ignores letter case, and the first of duplicate keys wins. The pointer leads into `block`, so it
// is good only while this entry lives unchanged.
const KeyValue* KeyValue::find(std::string_view wanted) const {
    const std::string lower = core::LowerCase(std::string(wanted));
    for (const KeyValue& entry : block)
        if (core::LowerCase(entry.key) == lower) return &entry;
    return nullptr;
}

// All or nothing: entries read before an error are dropped with it.
std::optional<std::vector<KeyValue>> ParseKeyValues(std::string_view text) {
    std::vector<KeyValue> entries;
    KeyValuesReader reader(text);
    if (!reader.read_block(entries, 0)) return std::nullopt;
    return entries;
}

std::vector<std::string> SteamLibraryFolders(std::string_view vdf) {
    std::vector<std::string> folders;
    const std::optional<KeyValue> libraries = top_block(vdf, "libraryfolders");
    if (!libraries) return folders;
    for (const KeyValue& entry : libraries->block) {
        // Libraries have numbers as keys, in either of two layouts: "1" "D:\\Games", or "1" {
        // "path" "D:\\Games" }. Both give D:\Games.
        if (!is_number(entry.key)) continue;  // "TimeNextStatsReport", "contentstatsid", ...
        if (!entry.is_block) {
            if (!entry.value.empty()) folders.push_back(entry.value);
        } else if (const KeyValue* path = entry.find("path"); path && !path->is_block &&
                                                              !path->value.empty()) {
            folders.push_back(path->value);
        }
    }
    return folders;
}

// Returns a bare folder name, or "" when the manifest is damaged or lacks a usable one: "Quake"
// passes, "..\Quake" does not.
std::string SteamInstallDir(std::string_view acf) {
    const std::optional<KeyValue> app = top_block(acf, "AppState");
    if (!app) return "";
    const KeyValue* dir = app->find("installdir");
    if (dir == nullptr || dir->is_block) return "";
    const std::string& name = dir->value;
    // One folder inside steamapps\common, never a way out of it.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/:") != std::string::npos)
        return "";
    return name;
}

std::string EpicInstallLocation(std::string_view manifest) {
    // The `false` turns off exceptions, so malformed JSON comes back as a discarded value. The
    // type checks below matter likewise, since get() throws on a value that is no string.
    const nlohmann::json item = nlohmann::json::parse(manifest, nullptr, false);
    if (item.is_discarded() || !item.is_object()) return "";
    const auto location = item.find("InstallLocation");
    if (location == item.end() || !location->is_string()) return "";
    return location->get<std::string>();
}

}  // namespace games
