// Text is UTF-8 everywhere inside the program; Windows speaks UTF-16. These conversions are the
// only bridge, used at each system call by platform/win32/, and plain C++ so that they are
// tested natively too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What decode_utf8 gives for a byte that starts no well-formed sequence.
inline constexpr char32_t kReplacement = 0xFFFD;
// The code point that starts at utf8[i] and how many bytes it takes; kReplacement and 1 byte for
// anything that is not a well-formed sequence (overlong forms and values past U+10FFFF included).
std::pair<char32_t, std::size_t> decode_utf8(std::string_view utf8, std::size_t i);
// Appends the UTF-8 form of `code`.
void append_utf8(char32_t code, std::string& out);

// UTF-8 to UTF-16. A byte that starts no valid sequence becomes U+FFFD. The 3-byte form of a lone
// surrogate (which utf16_to_utf8 makes of a Windows name that holds one) turns back into that
// surrogate, so that every name the system gives can be handed back to it.
std::u16string utf8_to_utf16(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate keeps its code in the 3-byte form.
std::string utf16_to_utf8(std::u16string_view utf16);

// The form of a full Windows path that the system accepts beyond 260 characters: "C:\a" becomes
// "\\?\C:\a" and "\\server\share" becomes "\\?\UNC\server\share". The path must already be full
// and use backslashes, because the system takes the prefixed form literally ("." and ".." are
// names then). A path that has the prefix, or is not full, comes back as it is.
std::u16string long_path_form(std::u16string_view full_path);
// The path without the prefix long_path_form adds, as the user sees it in Explorer.
std::u16string without_long_path_prefix(std::u16string_view path);

}  // namespace platform
