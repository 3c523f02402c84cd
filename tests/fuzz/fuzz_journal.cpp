// The run journal reader: any text is read or refused whole, and what it reads is written back
// to a text that reads the same.
#include <string>

#include "launchers/run_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto entries = launchers::ParseJournal(text);
    if (!entries) return 0;
    auto again = launchers::ParseJournal(launchers::FormatJournal(*entries));
    if (!again || again->size() != entries->size()) __builtin_trap();
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const auto &a = (*entries)[i], &b = (*again)[i];
        if (a.kind != b.kind || a.path != b.path || a.original != b.original || a.size != b.size ||
            a.checksum != b.checksum || a.checksum_kind != b.checksum_kind)
            __builtin_trap();
    }
    return 0;
}
