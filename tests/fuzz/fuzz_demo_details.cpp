// A demo's details from any bytes: the first byte picks the demo type, the rest is the demo. The
// reader gives what it found, never fails on a demo's contents, and what it gives is printable.
#include <string>

#include "demos/demo_details.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kTypes[] = {"Q1", "H2", "QW", "HW", "MVD", "Q2", "SIN", "CIN", "MVD2"};
    static const char* const kExtensions[] = {"dem", "dem", "qwd", "qwd", "mvd",
                                              "dm2", "dm2", "cin", "mvd2"};
    const std::size_t pick = data[0] % 9;
    const std::string path = WriteFuzzInput(data + 1, size - 1, kExtensions[pick]);
    const demos::DemoDetails details = demos::ReadDemoDetails(demos::DemoSource(path), kTypes[pick]);
    if (details.game.empty() || details.seconds < -1 || details.more_levels < 0) __builtin_trap();
    for (const std::string& player : details.players)
        for (unsigned char c : player)
            if (c < ' ' || c >= 0x7f) __builtin_trap();
    if (details.pov.size() > demos::kMaxPlayerNameBytes) __builtin_trap();
    for (unsigned char c : details.pov)
        if (c < ' ' || c >= 0x7f) __builtin_trap();
    demos::DescribeDemo(details);
    return 0;
}
