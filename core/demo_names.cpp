// Demo names and the message of a damaged demo.
#include "core/demo_names.h"

#include <string_view>

#include "core/damaged_demo.h"
#include "core/lower_case.h"

namespace core {

namespace {

// Judges files by name alone, without opening them, on lowered text so that letter case does not
// matter. IsCompressedDemo looks beneath the gzip suffix, and both DemoExtension and IsDemoName
// build on its answer.
constexpr std::string_view kCompressedSuffix = ".gz";

// Expects lower case without the dot; "cin" is absent, so "intro.cin.gz" does not count as a
// compressed demo.
bool is_compressible_extension(const std::string& extension) {
    return extension == "dem" || extension == "qwd" || extension == "dm2" || extension == "mvd" ||
           extension == "mvd2";
}

// The extension as the detector reads it: the last three characters, or "mvd2" for the one
// extension of four.
std::string extension_of(const std::string& text) {
    const std::string lower = LowerCase(text);
    // Must come before the three-character cut, which would turn "a.mvd2" into "vd2".
    if (lower.ends_with(".mvd2")) return "mvd2";
    // Text of three characters or fewer is returned whole, which keeps the subtraction from
    // wrapping below zero.
    return lower.size() > 3 ? lower.substr(lower.size() - 3) : lower;
}

}  // namespace

std::string DamagedDemoMessage(const std::string& path, const DamagedDemo& damage) {
    return "Reelrun cannot read the demo " + path + ": " + damage.what() +
           ". Download it again, or unpack it with a program that reports what is wrong.";
}

bool IsCompressedDemo(const std::string& path) {
    const std::string lower = LowerCase(path);
    if (!lower.ends_with(kCompressedSuffix)) return false;
    // "Match.MVD.gz" becomes "match.mvd", whose extension "mvd" is accepted.
    return is_compressible_extension(
        extension_of(lower.substr(0, lower.size() - kCompressedSuffix.size())));
}

std::string DemoExtension(const std::string& path) {
    if (IsCompressedDemo(path))
        return extension_of(path.substr(0, path.size() - kCompressedSuffix.size()));
    return extension_of(path);
}

bool IsDemoName(const std::string& name) {
    const std::string lower = LowerCase(name);
    if (lower.ends_with("/") || lower.ends_with("\\")) return false;  // a folder
    // The endings below lack ".gz", so compressed names are settled here.
    if (IsCompressedDemo(lower)) return true;
    for (const char* extension : {".dem", ".qwd", ".mvd", ".mvd2", ".dm2", ".cin"})
        if (lower.ends_with(extension)) return true;
    return false;
}

bool IsStagedDemoName(const std::string& name) {
    const std::string lower = LowerCase(name);
    // The whole name must match: "tempdemo.dem.gz" or a leading folder gives false.
    for (const char* extension : {"dem", "qwd", "mvd", "mvd2", "dm2", "cin"})
        if (lower == std::string("tempdemo.") + extension) return true;
    return false;
}

}  // namespace core
