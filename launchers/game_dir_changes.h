// Every change a launch makes to a game's folders, recorded as it is made, so that a failure can
// put the folders back exactly as they were before the message is shown.
#pragma once

#include <string>
#include <vector>

namespace launchers {

class GameDirChanges {
public:
    GameDirChanges() = default;
    GameDirChanges(const GameDirChanges&) = delete;
    GameDirChanges& operator=(const GameDirChanges&) = delete;
    // Puts everything back unless the launch finished its own clean-up.
    ~GameDirChanges();

    // Copies `from` to `to`; `to` is this run's file from now on.
    void copy(const std::string& from, const std::string& to);
    // Renames a file of the game's aside; undone by renaming it back. When the rename fails (the
    // new name is taken, say) nothing is recorded and both files stay as they are.
    void rename(const std::string& from, const std::string& to);
    // Moves one of this run's files to another folder.
    void move(const std::string& from, const std::string& to);
    // The normal clean-up: removes one of this run's files, or renames a file of the game's back.
    void remove(const std::string& path);
    void rename_back(const std::string& renamed);

    // Undoes every recorded change, newest first, and forgets them. Failures here are ignored:
    // the first failure is the one the user is told about.
    void undo() noexcept;

private:
    struct Change {
        std::string path;      // a file this run created, or the name a game file was given
        std::string original;  // for a rename: the game file's own name
    };
    void forget(const std::string& path);
    std::vector<Change> changes_;
};

}  // namespace launchers
