// Every change a launch makes to a game's folders, recorded as it is made, so that a failure can
// put the folders back exactly as they were before the message is shown. Kept on disk as well
// (a run journal) once the launch names the journal's file, so that a run cut off from outside is
// put right by the next start.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launchers/run_journal.h"
#include "platform/platform.h"

namespace launchers {

class GameDirChanges {
public:
    GameDirChanges() = default;
    GameDirChanges(const GameDirChanges&) = delete;
    GameDirChanges& operator=(const GameDirChanges&) = delete;
    // Puts everything back unless the launch finished its own clean-up.
    ~GameDirChanges();

    // From now on every change is written to the journal `path` before it is made, and the
    // journal is deleted once no change is left. `game_folder` is the folder the launch claimed,
    // whose claim a replay of the journal needs.
    void keep_journal(std::string path, std::string game_folder);
    // Changes an earlier run left that could not be undone yet (a file in use): kept in this
    // run's journal from now on, in the game folders `game_folders`, and tried again by undo,
    // which ends every launch, each only where it is still that run's.
    void inherit(const std::vector<JournalEntry>& changes,
                 const std::vector<std::string>& game_folders);

    // Copies `from` to `to`; `to` is this run's file from now on. A file already under that name
    // is the user's (a leftover of ours would be in a journal, and journals are replayed before
    // anything is staged): it is set aside under `aside` (or, when that name is taken or none is
    // given, "<to>.reelrun-kept", "<to>.reelrun-kept2", ...) and gets its name back when this
    // run's file is removed or undone.
    void copy(const std::string& from, const std::string& to, const std::string& aside = "");
    // The same with the bytes that `source` gives (a compressed demo, inflated on the way).
    void write_from(const platform::ByteSource& source, const std::string& to,
                    const std::string& aside = "");
    // Renames a file of the game's aside; undone by renaming it back. When the rename fails (the
    // new name is taken, say) nothing is recorded and both files stay as they are.
    void rename(const std::string& from, const std::string& to);
    // Creates the folder `path`, which is not there; it is this run's until removed.
    void make_directory(const std::string& path);
    // The normal clean-up of a folder this run made: removed when empty, otherwise (the game or
    // the user put something there meanwhile) left as it is, as theirs.
    void remove_directory(const std::string& path);
    // One of this run's files is about to be changed in place (patched): until refresh, its
    // record says it is being written, so that a run cut off meanwhile still knows it as its own.
    void begin_change(const std::string& path);
    // The change in place is done (and on the disk): the record takes the file's new bytes.
    void refresh(const std::string& path);
    // The normal clean-up: removes one of this run's files (and gives a file of the user's that
    // was set aside for it its name back), or renames a file of the game's back.
    void remove(const std::string& path);
    void rename_back(const std::string& renamed);

    // Undoes every recorded change, newest first, and forgets them; what could not be undone
    // stays in the journal, which is then the next start's. Failures here are ignored: the
    // first failure is the one the user is told about.
    void undo() noexcept;

private:
    // The journal's records around `make_file`, which creates `to` and shows it every byte.
    void create(const std::function<void(const platform::CopiedBytes&)>& make_file,
                const std::string& to, const std::string& aside);
    void forget(const std::string& path);
    // Writes the journal as the changes now stand, or deletes it when none is left.
    void save();
    std::vector<JournalEntry> changes_;
    std::vector<JournalEntry> inherited_;
    std::string journal_;
    std::vector<std::string> game_folders_;
};

}  // namespace launchers
