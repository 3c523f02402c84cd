// The worker: cache, walk, reading, cache again.
#include "library/list_reader.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <algorithm>

#include "archives/archive.h"
#include "core/natural_order.h"
#include "demos/demo_details.h"
#include "library/list_files.h"
#include "platform/platform.h"

namespace library {

namespace {

std::string file_name(const std::string& path) {
    return path.substr(path.find_last_of(std::string("/") + platform::separator()) + 1);
}

}  // namespace

LibraryFile ReadLibraryFile(const FoundFile& found, std::stop_token stop) {
    LibraryFile file{found.path, found.size, found.modified_seconds, {}};
    if (!archives::IsDemoArchive(found.path)) {
        file.demos.push_back({LibraryDemo::kNoMember, file_name(found.path),
                              demos::DescribeDemoFile(found.path, stop), found.size});
        return file;
    }
    std::shared_ptr<const archives::Archive> archive;
    try {
        archive = std::make_shared<const archives::Archive>(found.path);
    } catch (const platform::Failure& failure) {  // a damaged pack too
        file.demos.push_back({LibraryDemo::kNoMember, file_name(found.path),
                              {std::string("cannot be read: ") + failure.what()}});
        return file;
    }
    const std::vector<archives::ArchiveDemo>& members = archive->demos();
    for (std::size_t place = 0; place < members.size() && !stop.stop_requested(); ++place)
        file.demos.push_back({static_cast<int>(place), members[place].name,
                              demos::DescribeArchiveDemo(archive, members[place], stop),
                              members[place].size});
    return file;
}

ListReader::ListReader(std::vector<std::string> folders, std::string cache_file)
    : folders_(std::move(folders)),
      cache_file_(std::move(cache_file)),
      cached_(ParseCache(ReadListFile(cache_file_))) {}

ListReader::~ListReader() {
    if (!worker_.joinable()) return;
    worker_.request_stop();
    std::unique_lock lock(shared_->mutex);
    const bool ended = shared_->ended_changed.wait_for(lock, kPatienceOnClose, [&] { return shared_->ended; });
    lock.unlock();
    if (ended)
        worker_.join();
    else
        worker_.detach();
}

void ListReader::start() {
    if (worker_.joinable()) return;
    worker_ = std::jthread([shared = shared_, folders = folders_, cache_file = cache_file_](std::stop_token stop) {
        run(stop, folders, cache_file, *shared);
        const std::lock_guard guard(shared->mutex);
        shared->ended = true;
        shared->ended_changed.notify_all();
    });
}

ListUpdate ListReader::take() {
    const std::lock_guard guard(shared_->mutex);
    ListUpdate& waiting = shared_->waiting;
    ListUpdate taken = std::move(waiting);
    waiting = {};
    waiting.finished = taken.finished;
    waiting.files_read = taken.files_read;
    waiting.reading = taken.reading;
    return taken;
}

void ListReader::Shared::publish(const std::function<void(ListUpdate&)>& change) {
    const std::lock_guard guard(mutex);
    change(waiting);
}

void ListReader::run(std::stop_token stop, const std::vector<std::string>& folders,
                     const std::string& cache_file, Shared& shared) {
    auto publish = [&](const std::function<void(ListUpdate&)>& change) { shared.publish(change); };
    // The cache as its records' text: what has not changed is written again as it stands, so
    // that the worker holds no second copy of the list the window shows.
    const std::string cached_text = ReadListFile(cache_file);
    std::vector<CachedRecords> cached = CachedRecordsOf(cached_text);
    publish([&](ListUpdate& update) { update.reading = "\u2026"; });
    std::unordered_map<std::string_view, std::size_t> cached_at;
    for (std::size_t i = 0; i < cached.size(); ++i) cached_at.emplace(cached[i].path, i);

    // What the cache is to hold: each file's path and records, the unchanged ones in the old
    // text (the path a cached record's), the new ones in `fresh`.
    struct Kept {
        std::string_view path;
        std::string_view records;
        std::string fresh;
        std::string fresh_path;
    };
    std::deque<Kept> now;  // in place while it grows: a new file's path is viewed where it is
    // The files found so far: a cached one by its place in the cache, another by its path.
    std::vector<bool> cached_seen(cached.size());
    std::unordered_set<std::string> seen_new;
    std::size_t read = 0;
    bool any_read = false;
    // Each file is read as the walk finds it, so that the first rows show before the walk of a
    // large folder is over.
    auto take_file = [&](const FoundFile& file) {
        if (stop.stop_requested()) return;
        const auto known = cached_at.find(file.path);
        if (known != cached_at.end()) {
            if (cached_seen[known->second]) return;  // found again from another place
            cached_seen[known->second] = true;
        } else if (!seen_new.insert(file.path).second) {
            return;
        }
        if (known != cached_at.end() && cached[known->second].size == file.size &&
            cached[known->second].modified_seconds == file.modified_seconds) {
            now.push_back({cached[known->second].path, cached[known->second].text, {}, {}});
            return;
        }
        publish([&](ListUpdate& update) { update.reading = file.path; });
        LibraryFile fresh = ReadLibraryFile(file, stop);
        if (stop.stop_requested()) return;  // cut short: not worth keeping
        // A pack of maps or models holds no demo: it is kept (so it is not opened again) but
        // not counted as a demo file read.
        if (!fresh.demos.empty()) ++read;
        any_read = true;
        if (std::optional<std::string> records = FileRecords(fresh)) {
            Kept& kept = now.emplace_back(Kept{{}, {}, std::move(*records), file.path});
            kept.path = kept.fresh_path;
        }
        publish([&](ListUpdate& update) {
            update.files.push_back(std::move(fresh));
            update.files_read = read;
            update.reading = "\u2026";
        });
    };
    FoundFiles found = FindDemoFiles(folders, stop, take_file);
    publish([&](ListUpdate& update) { update.passed_over = found.passed_over; });
    const bool whole = !stop.stop_requested();
    std::vector<std::string> removed;
    for (std::size_t i = 0; i < cached.size(); ++i) {
        if (cached_seen[i]) continue;
        // Stopped early, what was not looked at yet stays for the next start.
        if (whole)
            removed.push_back(cached[i].path);
        else
            now.push_back({cached[i].path, cached[i].text, {}, {}});
    }
    if (any_read || !removed.empty() || !whole || !platform::file_exists(cache_file)) {
        // In the list's own order, so that the next start's list takes each file in at its end.
        // Compared as the list compares them, without a key of its own for each.
        std::vector<std::size_t> order(now.size());
        for (std::size_t i = 0; i < now.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int natural = core::NaturalCompare(now[a].path, now[b].path);
            return natural != 0 ? natural < 0 : now[a].path < now[b].path;
        });
        std::vector<std::string_view> records;
        records.reserve(now.size());
        for (std::size_t i : order)
            records.push_back(now[i].fresh.empty() ? now[i].records : std::string_view(now[i].fresh));
        try {
            platform::write_file_atomically(cache_file, CacheTextOf(records));
        } catch (const platform::Failure&) {
            // Without a cache the next start reads everything again, which is all it costs.
        }
    }
    publish([&](ListUpdate& update) {
        update.removed = std::move(removed);
        update.reading.clear();
        update.finished = true;
    });
}

}  // namespace library
