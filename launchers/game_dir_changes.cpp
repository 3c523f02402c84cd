// Recording and undoing the changes of a launch.
#include "launchers/game_dir_changes.h"

#include <algorithm>

#include "platform/platform.h"

namespace launchers {

GameDirChanges::~GameDirChanges() { undo(); }

void GameDirChanges::copy(const std::string& from, const std::string& to) {
    // Recorded first: a copy that fails half way may still leave a partial file behind.
    changes_.push_back({to, ""});
    platform::copy_file(from, to);
}

void GameDirChanges::rename(const std::string& from, const std::string& to) {
    platform::rename_file(from, to);
    changes_.push_back({to, from});
}

void GameDirChanges::move(const std::string& from, const std::string& to) {
    copy(from, to);
    remove(from);
}

void GameDirChanges::remove(const std::string& path) {
    platform::delete_file(path);
    forget(path);
}

void GameDirChanges::rename_back(const std::string& renamed) {
    auto it = std::find_if(changes_.begin(), changes_.end(),
                           [&](const Change& c) { return c.path == renamed; });
    if (it == changes_.end()) return;
    platform::rename_file(it->path, it->original);
    changes_.erase(it);
}

void GameDirChanges::forget(const std::string& path) {
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [&](const Change& c) { return c.path == path; }),
                   changes_.end());
}

void GameDirChanges::undo() noexcept {
    while (!changes_.empty()) {
        Change change = changes_.back();
        changes_.pop_back();
        try {
            if (change.original.empty()) {
                if (platform::file_exists(change.path)) platform::delete_file(change.path);
            } else {
                platform::rename_file(change.path, change.original);
            }
        } catch (...) {
            // Keep undoing the rest; the report names the failure that started this.
        }
    }
}

}  // namespace launchers
