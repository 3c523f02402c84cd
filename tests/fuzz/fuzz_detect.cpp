// Detection over a file's bytes. The first byte chooses the extension the file is read under (the
// three that are read for signatures); the rest is the file.
#include <string>

#include "core/detect.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kExtensions[] = {"dem", "qwd", "dm2"};
    const std::string type =
        core::DetectDemoType(WriteFuzzInput(data + 1, size - 1, kExtensions[data[0] % 3]));
    if (!type.empty() && type != "Q1" && type != "H2" && type != "QW" && type != "HW" &&
        type != "Q2" && type != "SIN")
        __builtin_trap();
    return 0;
}
