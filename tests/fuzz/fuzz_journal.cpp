// The run journal reader: any text is read or refused whole, and what it reads is written back
// to a text that reads the same.
#include <string>

#include "launchers/run_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto journal = launchers::ParseJournal(text);
    if (!journal) return 0;
    auto again = launchers::ParseJournal(launchers::FormatJournal(journal->entries, journal->game_folders));
    if (!again || again->entries.size() != journal->entries.size() ||
        again->game_folders != journal->game_folders)
        __builtin_trap();
    for (std::size_t i = 0; i < journal->entries.size(); ++i) {
        const auto &a = journal->entries[i], &b = again->entries[i];
        if (a.kind != b.kind || a.path != b.path || a.original != b.original || a.size != b.size ||
            a.checksum != b.checksum || a.checksum_kind != b.checksum_kind)
            __builtin_trap();
    }
    // Every change lies in some game folder, whose claim a replay takes.
    if (!journal->entries.empty() && launchers::GameFoldersOf(*journal).empty()) __builtin_trap();
    return 0;
}
