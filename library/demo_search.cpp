// Folding text for the search: UTF-8 decoded one character at a time, each mapped by its block.
#include "library/demo_search.h"

#include <cstdint>
#include <string_view>

namespace library {

namespace {

// The plain letters of U+00C0 to U+00FF; a blank keeps the character (× and ÷).
constexpr std::string_view kLatin1Letters =
    "aaaaaaaceeeeiiiidnooooo ouuuuyts"
    "aaaaaaaceeeeiiiidnooooo ouuuuyty";
// The plain letters of U+0100 to U+017F (Latin Extended-A).
constexpr std::string_view kLatinExtendedLetters =
    "aaaaaacccccccc" "dddd" "eeeeeeeeee" "gggggggg" "hhhh" "iiiiiiiiii" "iijj" "kkk" "llllllllll"
    "nnnnnnnnn" "oooooooo" "rrrrrr" "ssssssss" "tttttt" "uuuuuuuuuuuu" "ww" "yyy" "zzzzzz" "s";
static_assert(kLatin1Letters.size() == 64 && kLatinExtendedLetters.size() == 128);

// What next_character gives for a byte that starts no valid sequence.
constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

// The next character of `text` from `at`, which moves past it, or kNoCharacter past one byte.
std::uint32_t next_character(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                     : (lead >> 3) == 30 ? 4 : 0;
    if (length == 1) {
        ++at;
        return lead;
    }
    if (length == 0 || at + length > text.size()) {
        ++at;
        return kNoCharacter;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kNoCharacter;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

void append_character(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string FoldForSearch(const std::string& text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        std::uint32_t code = next_character(text, at);
        if (code == kNoCharacter) {
            folded += text[start];  // a byte that is no character stays as it was
            continue;
        }
        if (code < 0x80) {
            folded += static_cast<char>(code >= 'A' && code <= 'Z' ? code + 32 : code);
            continue;
        }
        if (code >= 0x300 && code <= 0x36F) continue;  // a combining mark
        if (code >= 0xC0 && code <= 0xFF && kLatin1Letters[code - 0xC0] != ' ') {
            folded += kLatin1Letters[code - 0xC0];
            continue;
        }
        if (code >= 0x100 && code <= 0x17F) {
            folded += kLatinExtendedLetters[code - 0x100];
            continue;
        }
        if ((code >= 0x391 && code <= 0x3A9) || (code >= 0x410 && code <= 0x42F))
            code += 32;  // Greek and Russian capitals
        else if (code >= 0x400 && code <= 0x40F)
            code += 80;  // the other Cyrillic capitals
        append_character(folded, code);
    }
    return folded;
}

std::vector<std::string> SearchWords(const std::string& typed) {
    std::vector<std::string> words;
    std::string word;
    for (char c : FoldForSearch(typed) + ' ') {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

bool MatchesEveryWord(const std::string& folded_text, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (folded_text.find(word) == std::string::npos) return false;
    return true;
}

}  // namespace library
