// Text in the order a person reads a list: names with numbers in them by the numbers' values.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace core {

// Text in the order a person expects: letters without regard to case, and runs of digits by
// their value ("e1m2" before "e1m10"). Less than 0 when `a` comes first, 0 when neither does.
inline int NaturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // ASCII letters alone, as NaturalKey lowers them, whatever the program's locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t end_a = i, end_b = j;
            while (end_a < a.size() && is_digit(a[end_a])) ++end_a;
            while (end_b < b.size() && is_digit(b[end_b])) ++end_b;
            std::string_view run_a = a.substr(i, end_a - i), run_b = b.substr(j, end_b - j);
            while (run_a.size() > 1 && run_a.front() == '0') run_a.remove_prefix(1);
            while (run_b.size() > 1 && run_b.front() == '0') run_b.remove_prefix(1);
            if (run_a.size() != run_b.size()) return run_a.size() < run_b.size() ? -1 : 1;
            if (const int order = run_a.compare(run_b); order != 0) return order;
            i = end_a;
            j = end_b;
            continue;
        }
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[j]));
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const std::size_t rest_a = a.size() - i, rest_b = b.size() - j;
    return rest_a == rest_b ? 0 : rest_a < rest_b ? -1 : 1;
}

inline bool NaturallyBefore(const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; }

// A text whose byte order is NaturallyBefore's order of `text`: letters lowered, and each run of
// digits as a '0', its length (leading zeros aside) and its digits, so that a longer number sorts
// after a shorter one. Sorting by keys compares bytes only.
inline std::string NaturalKey(std::string_view text) {
    std::string key(text.size() + 2 * (text.size() / 2 + 1), '\0');
    std::size_t out = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c < '0' || c > '9') {
            key[out++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        std::size_t first = at;
        while (first + 1 < end && text[first] == '0') ++first;
        // '0' keeps the run's place among other characters: every digit sorts there.
        key[out++] = '0';
        key[out++] = static_cast<char>(std::min<std::size_t>(end - first, 255));
        for (std::size_t i = first; i < end; ++i) key[out++] = text[i];
        at = end;
    }
    key.resize(out);
    return key;
}

}  // namespace core
