// Folding text for the search: UTF-8 decoded one character at a time, each mapped by its block.
#include "library/demo_search.h"

#include <cstdint>
#include <string_view>

#include "platform/utf16.h"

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

}  // namespace

std::string FoldForSearch(const std::string& text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Plain ASCII, most of every list, lowered without decoding.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            const char c = text[at++];
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            continue;
        }
        auto [decoded, length] = platform::decode_utf8(text, at);
        char32_t code = decoded;
        if (code == platform::kReplacement && length == 1) {
            folded += text[at++];  // a byte that is no character stays as it was
            continue;
        }
        at += length;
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
        platform::append_utf8(code, folded);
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
