// Letter case folding as the program compares names: byte by byte, in the C locale.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace core {

inline std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace core
