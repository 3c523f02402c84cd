// Detection over a file's bytes. The first byte chooses the name the file is read under: one of
// the extensions read for their content, plain or gzip-compressed; the rest is the file. The
// answer must be what a plain reference scan gives: at each position in turn, each signature of
// the extension in table order (for a Quake II multi-view demo, its fixed start; for Valve's
// demos, their magic). A compressed file either reads whole or is reported damaged, and
// gives what its inflated bytes give as a plain file.
#include <string>
#include <string_view>

#include "demos/demo_reader.h"
#include "core/damaged_demo.h"
#include "demos/detect.h"
#include "fuzz_input_file.h"

namespace {

std::string inflated(const std::string& path) {
    demos::DemoReader reader{demos::DemoSource(path)};
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; (got = reader.read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    return bytes;
}

// The reference: Valve's magics at the start of a ".dem", else the signature table and the first
// position at which one of the extension's signatures begins.
std::string reference_type(std::string_view bytes, const std::string& extension) {
    if (extension == "dem" && bytes.starts_with(std::string_view("HL2DEMO\0", 8))) return "SOURCE";
    if (extension == "dem" && bytes.starts_with(std::string_view("HLDEMO\0", 7))) return "HL";
    struct Row {
        const char* extension;
        std::string_view signature;
        const char* type;
    };
    static const Row kRows[] = {
        {"dem", "models/", "H2"},         {"dem", "progs/", "Q1"},
        {"qwd", "models/", "HW"},         {"qwd", "progs/", "QW"},
        {"dm2", "environment/", "SIN"},   {"dm2", "sprites/", "SIN"},
        {"dm2", "world/", "Q2"},          {"dm2", "models/weapons", "Q2"},
        {"dm2", "models/objects", "Q2"},  {"dm2", "models/items", "Q2"},
    };
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (const Row& row : kRows)
            if (row.extension == extension && bytes.substr(at).starts_with(row.signature))
                return row.type;
    return "";
}

// A Quake II multi-view demo's start: the magic, a first message's length not zero, the server
// data (its low five bits) and protocol 37.
bool begins_as_quake2_multiview(std::string_view bytes) {
    if (bytes.size() < 11 || !bytes.starts_with("MVD2") || (bytes[4] == 0 && bytes[5] == 0) ||
        (static_cast<unsigned char>(bytes[6]) & 0x1f) != 4)
        return false;
    return bytes.substr(7, 4) == std::string_view("\x25\0\0\0", 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kExtensions[] = {"dem", "qwd", "dm2", "mvd", "mvd2"};
    const std::string extension = kExtensions[(data[0] & 7) % 5];
    const bool compressed = data[0] & 8;
    const std::string path =
        WriteFuzzInput(data + 1, size - 1, compressed ? extension + ".gz" : extension);
    std::string type;
    try {
        type = demos::DetectDemoType(demos::DemoSource(path));
    } catch (const core::DamagedDemo&) {
        if (!compressed) __builtin_trap();
        return 0;
    }
    if (!type.empty() && type != "Q1" && type != "H2" && type != "QW" && type != "HW" &&
        type != "Q2" && type != "SIN" && type != "MVD" && type != "MVD2" && type != "HL" &&
        type != "SOURCE")
        __builtin_trap();
    if (type == "MVD" && extension != "mvd") __builtin_trap();
    const std::string_view bytes{reinterpret_cast<const char*>(data + 1), size - 1};
    if (!compressed && extension == "mvd2" &&
        (type == "MVD2") != begins_as_quake2_multiview(bytes))
        __builtin_trap();
    if (!compressed && extension != "mvd" && extension != "mvd2" &&
        type != reference_type(bytes, extension))
        __builtin_trap();
    if (compressed) {
        std::string plain;
        try {
            plain = inflated(path);
        } catch (const core::DamagedDemo&) {
            return 0;  // damaged after the point detection read up to
        }
        const std::string plain_path = FuzzInputPath(extension);
        WriteFuzzInput(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), extension);
        if (demos::DetectDemoType(demos::DemoSource(plain_path)) != type) __builtin_trap();
    }
    return 0;
}
