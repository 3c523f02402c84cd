// File names as the games on Windows find them.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>

// A file of the data folder named without regard to letter case, as on Windows.
inline bool exists_ignoring_case(const std::filesystem::path& folder,
                                 const std::filesystem::path& relative) {
    std::filesystem::path at = folder;
    for (const auto& part : relative) {
        bool found = false;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(at, ignored)) {
            std::string a = entry.path().filename().string(), b = part.string();
            if (std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) ==
                           std::tolower(static_cast<unsigned char>(y));
                })) {
                at = entry.path();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return std::filesystem::is_regular_file(at);
}

