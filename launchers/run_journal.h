// The record on disk of what a launch has changed in game folders, kept up to date while it runs,
// so that a run cut off from outside (ended from the task manager, a power cut, a log-off) is put
// right by the next start of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launchers {

// How a checksum is taken. Lanes: four 64-bit FNV-1a lanes over 8-byte words (a 32-byte block a
// step), folded with the size, fast enough to run beside a copy; ByteWise: 64-bit FNV-1a a byte a
// step, as journals of the first format hold it.
enum class ChecksumKind { Lanes, ByteWise };

// One change still in place.
struct JournalEntry {
    // Copying: a file the run is creating, whose bytes are not all on the disk yet; Created: the
    // same once they are, with their size and checksum; MadeFolder: a folder the run created,
    // removed again only while it is empty.
    enum class Kind { Created, Renamed, Copying, MadeFolder };
    Kind kind = Kind::Created;
    std::string path;           // the file or folder the run created, or the name it gave a game's file
    std::string original;       // renamed: the game file's own name
    std::uint64_t size = 0;     // created: the size and checksum of what was copied there
    std::uint64_t checksum = 0;
    ChecksumKind checksum_kind = ChecksumKind::Lanes;
};

// True when the file a change names is there: a file the run made, or whatever the run set aside
// (a link of the player's too, followed or not). False for a change never made, or undone.
bool FileOfChangeIsThere(const JournalEntry& entry);

// Inside a Flatpak app's folder (~/.var/app/<id>), which the app may change as it likes: the first
// folder on the way to `path` that is a link (or no folder of the user's), as the app could have
// made it to lead to the player's own files; empty when there is none, or `path` is elsewhere.
// Nothing is made, changed or deleted through such a link.
std::string SandboxLinkOnTheWay(const std::string& path);

// A file's size and a checksum of its bytes.
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    bool operator==(const Fingerprint&) const = default;
};

// Takes a fingerprint as the bytes pass, in any pieces.
class FingerprintBuilder {
public:
    explicit FingerprintBuilder(ChecksumKind kind = ChecksumKind::Lanes);
    void add(const char* bytes, std::size_t count);
    Fingerprint result() const;

private:
    void mix(const unsigned char* block);

    ChecksumKind kind_;
    std::uint64_t size_ = 0;
    std::uint64_t lanes_[4];
    unsigned char pending_[32];
    std::size_t pending_size_ = 0;
};

// The fingerprint of a file's bytes. Unreadable is a platform::Failure.
Fingerprint FingerprintOf(const std::string& path, ChecksumKind kind = ChecksumKind::Lanes);

// A journal as stored: the game folders whose claims cover its changes (the folders a launch
// claimed), and the changes still in place, oldest first.
struct Journal {
    std::vector<std::string> game_folders;
    std::vector<JournalEntry> entries;
};

// The journal's text: a first line naming the format, then the game folders, then one line an
// entry, fields separated by tabs (which Windows file names cannot hold). Format 2 added the
// entries of copies under way and the lanes checksum, format 3 the folders a run made, format 4
// the game folders; journals of formats 1 to 3 are read as well.
std::string FormatJournal(const std::vector<JournalEntry>& entries,
                          const std::vector<std::string>& game_folders = {});
// A journal's text read back; nothing when the text is not a journal of this format.
std::optional<Journal> ParseJournal(std::string_view text);

// The game folders whose claims a replay of `journal` needs: those it names, or, for a journal
// that names none (written before they were recorded), the folder above the data folder that
// each change lies in.
std::vector<std::string> GameFoldersOf(const Journal& journal);

// Where the journals and the claims on the games are kept: the folder "journal" beside the
// settings file.
std::string JournalFolder(const std::string& program_dir);

// The journal and the lock file of the game whose settings key is `name`.
std::string JournalPath(const std::string& folder, const std::string& name);
std::string ClaimPath(const std::string& folder, const std::string& name);

// What a replay did with a list of changes.
struct Replayed {
    std::vector<std::string> left;   // a line for each change left as it is, saying what and where
    std::vector<JournalEntry> kept;  // changes the system refused to undo now, oldest first
};

// Puts right `entries`, newest change first, where they are still the run's: a file the run
// created is deleted only if it is still what was copied there; a renamed game file gets its name
// back only if that name is free. A change the system refused to undo (a file in use, access
// denied) is kept, to be tried again.
Replayed ReplayEntries(const std::vector<JournalEntry>& entries);
// Replays the journal at `path`; the caller holds every claim it needs. What the system refused
// to undo stays in the journal for a later try; the journal goes once nothing is left in it.
// Returns a line for each change left as it is.
std::vector<std::string> ReplayJournal(const std::string& path);
// The message that tells the user what was left; empty when nothing was.
std::string LeftBehindMessage(const std::vector<std::string>& left);

// Replays every journal of the program that can be replayed now: each while this program's claim
// on its game and the claims on all its game folders are had. One that a running game (of any
// copy of Reelrun) still holds a claim of is left for later, without a word. The lines for the
// user.
std::vector<std::string> RecoverInterruptedRuns(const std::string& program_dir);

// What a launch found of earlier runs in the game folder it has claimed.
struct EarlierRuns {
    std::vector<std::string> left;       // lines for the user
    std::vector<JournalEntry> kept;      // changes still to undo, for the launch's own journal
    std::vector<std::string> game_folders;  // the game folders of the journals `kept` is from
    std::vector<std::string> journals;   // other journals that still hold `kept`: to be deleted
                                         // once the launch's own journal holds those changes
    bool own_held = false;  // the launch's own game's journal lies in a folder that another run
                            // holds: it cannot be replayed, nor replaced, now
};

// Replays every journal in `journal_folder` whose changes lie in the game folder that
// `folder_identity` names, of whichever game. The caller holds that folder's claim and this
// program's claim on the game `own_name`; a journal whose other claims are held elsewhere is left.
EarlierRuns ReplayJournalsInFolder(const std::string& journal_folder,
                                   const std::string& folder_identity, const std::string& own_name);

}  // namespace launchers
