// Demo names and the message of a damaged demo.
#include "core/demo_names.h"

#include <string_view>

#include "core/damaged_demo.h"
#include "core/lower_case.h"

namespace core {

namespace {

constexpr std::string_view kCompressedSuffix = ".gz";

bool is_compressible_extension(const std::string& extension) {
    return extension == "dem" || extension == "qwd" || extension == "dm2" || extension == "mvd";
}

// Text of three characters or fewer is taken whole: for a shorter one, size() - 3 would wrap round
// to a huge position and substr would throw.
std::string last_three(const std::string& text) {
    return LowerCase(text.size() > 3 ? text.substr(text.size() - 3) : text);
}

}  // namespace

std::string DamagedDemoMessage(const std::string& path, const DamagedDemo& damage) {
    // The damage's text lands in mid-sentence, so it should not end with a full stop of its own.
    return "Reelrun cannot read the demo " + path + ": " + damage.what() +
           ". Download it again, or unpack it with a program that reports what is wrong.";
}

bool IsCompressedDemo(const std::string& path) {
    const std::string lower = LowerCase(path);
    if (!lower.ends_with(kCompressedSuffix)) return false;
    // "Match.MVD.gz" leaves "match.mvd" here, whose last three characters, "mvd", are accepted.
    return is_compressible_extension(
        last_three(lower.substr(0, lower.size() - kCompressedSuffix.size())));
}

std::string DemoExtension(const std::string& path) {
    // Only a compressed demo loses its suffix: "a.dem.gz" gives "dem", but "a.txt.gz" gives ".gz".
    if (IsCompressedDemo(path))
        return last_three(path.substr(0, path.size() - kCompressedSuffix.size()));
    return last_three(path);
}

bool IsDemoName(const std::string& name) {
    const std::string lower = LowerCase(name);
    if (lower.ends_with("/") || lower.ends_with("\\")) return false;  // a folder
    // Asked before the loop, since no extension there matches a name ending in ".gz".
    if (IsCompressedDemo(lower)) return true;
    for (const char* extension : {".dem", ".qwd", ".mvd", ".dm2", ".cin"})
        if (lower.ends_with(extension)) return true;
    return false;
}

}  // namespace core
