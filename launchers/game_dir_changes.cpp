// Recording and undoing the changes of a launch.
#include "launchers/game_dir_changes.h"

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"

namespace launchers {

namespace {

std::string folder_of(const std::string& path) {
    return path.substr(0, path.find_last_of(platform::separator()));
}

// Nothing is made, moved or deleted through a link that a Flatpak app made in its own folder.
void refuse_through_link(const std::string& path, bool is_folder = false) {
    const std::string link = SandboxLinkOnTheWay(is_folder ? path : folder_of(path));
    if (!link.empty())
        throw platform::Failure(EPERM, path + " is reached through " + link +
                                           ", a link the Flatpak app may have made to lead "
                                           "anywhere: Reelrun changes nothing there");
}

}  // namespace

GameDirChanges::~GameDirChanges() { undo(); }

void GameDirChanges::keep_journal(std::string path, std::string game_folder) {
    journal_ = std::move(path);
    game_folders_ = {std::move(game_folder)};
}

void GameDirChanges::save() {
    if (journal_.empty()) return;
    if (changes_.empty() && inherited_.empty()) {
        if (platform::file_exists(journal_)) platform::delete_file(journal_);
        return;
    }
    // The earlier run's changes are the older ones.
    std::vector<JournalEntry> all = inherited_;
    all.insert(all.end(), changes_.begin(), changes_.end());
    platform::write_file_atomically(journal_, FormatJournal(all, game_folders_));
}

void GameDirChanges::inherit(const std::vector<JournalEntry>& changes,
                             const std::vector<std::string>& game_folders) {
    if (changes.empty()) return;
    inherited_.insert(inherited_.end(), changes.begin(), changes.end());
    for (const std::string& folder : game_folders)
        if (std::find(game_folders_.begin(), game_folders_.end(), folder) == game_folders_.end())
            game_folders_.push_back(folder);
    save();
}


namespace {

// A name beside `path` that no file has.
std::string free_aside_name(const std::string& path, const std::string& preferred) {
    if (!preferred.empty() && !platform::name_taken(preferred)) return preferred;
    for (int n = 1;; ++n) {
        const std::string name = path + ".reelrun-kept" + (n > 1 ? std::to_string(n) : "");
        if (!platform::name_taken(name)) return name;
    }
}

}  // namespace

void GameDirChanges::copy(const std::string& from, const std::string& to, const std::string& aside) {
    create([&](const platform::CopiedBytes& seen) { platform::copy_file(from, to, seen); }, to, aside);
}

void GameDirChanges::write_from(const platform::ByteSource& source, const std::string& to,
                                const std::string& aside) {
    create([&](const platform::CopiedBytes& seen) { platform::write_file_from(source, to, seen); },
           to, aside);
}

void GameDirChanges::create(const std::function<void(const platform::CopiedBytes&)>& make_file,
                            const std::string& to, const std::string& aside) {
    refuse_through_link(to);
    // A file of the player's is set aside, and so is a link (the link, not what it leads to); a
    // folder of that name is left for the copy to report.
    if (platform::name_taken(to) && !platform::directory_exists(to))
        rename(to, free_aside_name(to, aside));
    // Recorded first as a copy under way: whatever a copy cut off half way leaves is this run's.
    // The copy reaches the disk before its final record, with the checksum taken on the way, so
    // that a record of a whole copy never stands for bytes a power cut could still take.
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Copying;
    entry.path = to;
    changes_.push_back(entry);
    save();
    FingerprintBuilder builder;
    make_file([&](const char* bytes, std::size_t count) { builder.add(bytes, count); });
    const Fingerprint print = builder.result();
    for (JournalEntry& change : changes_) {
        if (change.path != to || change.kind != JournalEntry::Kind::Copying) continue;
        change.kind = JournalEntry::Kind::Created;
        change.size = print.size;
        change.checksum = print.checksum;
    }
    save();
}

void GameDirChanges::rename(const std::string& from, const std::string& to) {
    refuse_through_link(from);
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Renamed;
    entry.path = to;
    entry.original = from;
    changes_.push_back(entry);
    save();
    try {
        platform::rename_file(from, to);
    } catch (...) {
        changes_.pop_back();
        save();
        throw;
    }
}

void GameDirChanges::make_directory(const std::string& path) {
    refuse_through_link(path, true);
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::MadeFolder;
    entry.path = path;
    changes_.push_back(entry);
    save();
    platform::make_directory(path);
}

void GameDirChanges::remove_directory(const std::string& path) {
    refuse_through_link(path, true);
    platform::remove_empty_directory(path);
    forget(path);
    save();
}

void GameDirChanges::begin_change(const std::string& path) {
    for (JournalEntry& entry : changes_)
        if (entry.path == path && entry.kind == JournalEntry::Kind::Created)
            entry.kind = JournalEntry::Kind::Copying;
    save();
}

void GameDirChanges::refresh(const std::string& path) {
    for (JournalEntry& entry : changes_) {
        if (entry.path != path || entry.kind != JournalEntry::Kind::Copying) continue;
        entry.kind = JournalEntry::Kind::Created;
        const Fingerprint print = FingerprintOf(path);
        entry.size = print.size;
        entry.checksum = print.checksum;
        entry.checksum_kind = ChecksumKind::Lanes;
    }
    save();
}

void GameDirChanges::remove(const std::string& path) {
    refuse_through_link(path);
    platform::delete_file(path);
    forget(path);
    save();
    auto set_aside = std::find_if(changes_.begin(), changes_.end(), [&](const JournalEntry& c) {
        return c.kind == JournalEntry::Kind::Renamed && c.original == path;
    });
    if (set_aside != changes_.end()) rename_back(set_aside->path);
}

void GameDirChanges::rename_back(const std::string& renamed) {
    refuse_through_link(renamed);
    auto it = std::find_if(changes_.begin(), changes_.end(),
                           [&](const JournalEntry& c) { return c.path == renamed; });
    if (it == changes_.end()) return;
    platform::rename_file(it->path, it->original);
    changes_.erase(it);
    save();
}

void GameDirChanges::forget(const std::string& path) {
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [&](const JournalEntry& c) { return c.path == path; }),
                   changes_.end());
}

void GameDirChanges::undo() noexcept {
    std::vector<JournalEntry> left;
    while (!changes_.empty()) {
        JournalEntry change = changes_.back();
        changes_.pop_back();
        try {
            refuse_through_link(change.path, change.kind == JournalEntry::Kind::MadeFolder);
            if (change.kind == JournalEntry::Kind::MadeFolder) {
                if (platform::directory_exists(change.path))
                    platform::remove_empty_directory(change.path);
                continue;
            }
            // A change recorded but never made (cut off between its record and itself) leaves
            // nothing to undo.
            if (!FileOfChangeIsThere(change)) continue;
            if (change.kind == JournalEntry::Kind::Renamed)
                platform::rename_file(change.path, change.original);
            else
                platform::delete_file(change.path);
        } catch (...) {
            // Keep undoing the rest; the report names the failure that started this. The journal
            // keeps what could not be undone, for the next start to try again.
            left.insert(left.begin(), change);
        }
    }
    changes_ = std::move(left);
    try {
        inherited_ = ReplayEntries(inherited_).kept;
    } catch (...) {
        // Kept as they are, for the next start.
    }
    try {
        save();
    } catch (...) {
        // A journal that lists changes already undone is dropped by the next start.
    }
    changes_.clear();
    inherited_.clear();
    // What the journal holds now is the next start's to put right: a later undo (this object's
    // end) must not take it for a journal with nothing left in it.
    journal_.clear();
}

}  // namespace launchers
