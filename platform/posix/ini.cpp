// INI files on Linux, following the rules of the Windows profile functions
// (GetPrivateProfileStringW and WritePrivateProfileStringW) on bytes taken as they are: names
// match without regard to case, blanks around names and values are dropped, one pair of matching
// quotes around a value is removed, the first of repeated keys counts, lines end in CR LF or LF,
// and a value comes back whole.
#include <strings.h>

#include <fstream>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/posix/system_error.h"

namespace platform {

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool same_name(const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::vector<std::string> read_lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line, or nothing.
bool section_name(const std::string& line, std::string& name) {
    std::string t = trim(line);
    if (t.empty() || t.front() != '[') return false;
    std::size_t close = t.find(']');
    name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Splits a "key=value" line; comment lines and lines without '=' are no keys.
bool key_line(const std::string& line, std::string& key, std::string& value) {
    std::string t = trim(line);
    if (t.empty() || t.front() == ';') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

}  // namespace

std::string ini_read(const std::string& section, const std::string& key, const std::string& file) {
    bool inside = false;
    for (const std::string& line : read_lines(file)) {
        std::string name, k, v;
        if (section_name(line, name)) {
            inside = same_name(name, section);
        } else if (inside && key_line(line, k, v) && same_name(k, key)) {
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return "";
}

void ini_write(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file) {
    fault_point();
    // A line break would end the entry there and add lines of its own to the file.
    if (value.find_first_of("\r\n") != std::string::npos || key.find_first_of("\r\n") != std::string::npos)
        throw Failure(EINVAL, "A setting cannot hold a line break (" + key + ")");
    std::vector<std::string> lines = read_lines(file);
    std::string entry = key + "=" + value;
    bool inside = false;
    std::size_t insert_at = std::string::npos;  // after the section's last non-blank line
    bool written = false;
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        std::string name, k, v;
        if (section_name(lines[i], name)) {
            if (inside) break;
            inside = same_name(name, section);
            if (inside) insert_at = i + 1;
        } else if (inside) {
            if (key_line(lines[i], k, v) && same_name(k, key)) {
                lines[i] = entry;
                written = true;
            } else if (!trim(lines[i]).empty()) {
                insert_at = i + 1;
            }
        }
    }
    if (!written) {
        if (insert_at == std::string::npos) {
            lines.push_back("[" + section + "]");
            insert_at = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
    }
    // A new file renamed over the old: a crash or a full disk leaves the old settings whole.
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    write_file_atomically(file, text);
}

}  // namespace platform
