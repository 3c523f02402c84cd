// UTF-8 and UTF-16 conversions, and the long form of Windows paths.
#include "platform/utf16.h"

namespace platform {

// The index must be below utf8.size(), because the lead byte is read unchecked. Every failure
// takes just 1 byte, so a caller's loop moves on and tries the next byte as a new lead.
std::pair<char32_t, std::size_t> decode_utf8(std::string_view utf8, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0, smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    // Keeps the loop below from reading past the end: a final E2 82 gives two replacements, one
    // for each byte.
    if (i + length > utf8.size()) return {kReplacement, 1};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {kReplacement, 1};
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, and is refused as overlong. Surrogate codes pass here, and
    // utf8_to_utf16 relies on that.
    if (code < smallest || code > 0x10FFFF) return {kReplacement, 1};
    return {code, length};
}

// The code is not checked, so the caller keeps it within 0x10FFFF. A surrogate takes the 3-byte
// branch like its neighbours.
void append_utf8(char32_t code, std::string& out) {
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

namespace {

bool starts_with(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto [code, length] = decode_utf8(utf8, i);
        i += length;
        if (code < 0x10000) {
            // A lone surrogate's 3-byte form passes as the surrogate it stands for.
            out += static_cast<char16_t>(code);
        } else {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (code >> 10));
            out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    // Only a starting size, since one unit can become three bytes.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        // Only a high surrogate directly followed by a low one is joined; any other unit goes
        // through by itself.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(code, out);
    }
    return out;
}

std::u16string long_path_form(std::u16string_view full_path) {
    // Tested first, because a prefixed path also starts with two backslashes and would pass for a
    // share below.
    if (starts_with(full_path, u"\\\\?\\")) return std::u16string(full_path);
    if (full_path.size() >= 3 && is_letter(full_path[0]) && full_path[1] == u':' &&
        full_path[2] == u'\\')
        return u"\\\\?\\" + std::u16string(full_path);
    // The dot test leaves device paths such as "\\.\pipe" as they are.
    if (starts_with(full_path, u"\\\\") && full_path.size() > 2 && full_path[2] != u'.')
        return u"\\\\?\\UNC\\" + std::u16string(full_path.substr(2));
    return std::u16string(full_path);
}

std::u16string without_long_path_prefix(std::u16string_view path) {
    // The longer prefix goes first: the shorter one matches too and would leave
    // "UNC\server\share".
    if (starts_with(path, u"\\\\?\\UNC\\")) return u"\\\\" + std::u16string(path.substr(8));
    if (starts_with(path, u"\\\\?\\")) return std::u16string(path.substr(4));
    return std::u16string(path);
}

}  // namespace platform
