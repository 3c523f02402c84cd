// The QuakeWorld version scan, fed whole and in pieces (the answers must agree), and the end block
// patch of a staged copy: patched only over the standard final frame, otherwise not touched.
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "launchers/quakeworld_demo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    launchers::VersionScanner whole;
    whole.feed(bytes, size);
    const std::string version = whole.finish();

    // The first byte chooses where the input is cut in two.
    launchers::VersionScanner pieces;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    if (!pieces.feed(bytes, cut)) pieces.feed(bytes + cut, size - cut);
    if (pieces.finish() != version) __builtin_trap();

    const std::string demo = WriteFuzzInput(data, size, "qwd");
    static const std::string block = [] {
        const std::string path = FuzzInputPath("bin");
        std::ofstream(path, std::ios::binary) << std::string(32, '\x01');
        return path;
    }();
    const bool patched = launchers::PatchLoopBlock(demo, block);
    std::ifstream in(demo, std::ios::binary | std::ios::ate);
    const std::size_t length = static_cast<std::size_t>(in.tellg());
    // Patched: 13 bytes longer; left alone: not one byte changed.
    if (length != size + (patched ? 13 : 0)) __builtin_trap();
    if (!patched) {
        std::string after(size, '\0');
        in.seekg(0);
        in.read(after.data(), static_cast<std::streamsize>(size));
        if (std::memcmp(after.data(), bytes, size) != 0) __builtin_trap();
    }
    return 0;
}
