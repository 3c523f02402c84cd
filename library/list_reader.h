// Reading the player's demos for the list on a worker thread: what the cache holds is read at
// once, for the list to show before anything else, then the folders are walked, each new or changed file is read (a pack's demos one by one), and
// files that are gone drop out. The cache is written anew at the end, and when the reading is
// stopped, with what was read by then.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "library/demo_places.h"
#include "library/library_demo.h"

namespace library {

// The list's news since the last look.
struct ListUpdate {
    std::vector<LibraryFile> files;    // each replaces whatever the list showed of its path
    std::vector<std::string> removed;  // the paths of files that are gone
    std::string reading;               // the file being read now; empty once all are
    bool finished = false;             // the walk and the reading are over
    std::size_t files_read = 0;        // files opened so far, in all
    std::vector<std::string> passed_over;  // folders not walked (another account's)
};

// A file's demos: a pack's, each described, or the demo file's. A pack that cannot be opened
// has one row that says why. Never throws.
LibraryFile ReadLibraryFile(const FoundFile& file, std::stop_token stop = {});

class ListReader {
public:
    // Reads the cache on the caller's thread.
    ListReader(std::vector<std::string> folders, std::string cache_file);
    // Stops the worker and gives it kPatienceOnClose to finish; one that is stuck in a read (a
    // hung network folder) is left to end by itself, so that a window closes at once.
    ~ListReader();
    ListReader(const ListReader&) = delete;
    ListReader& operator=(const ListReader&) = delete;
    // What the cache held, once: the list to show until the worker's news come.
    std::vector<LibraryFile> take_cached() { return std::move(cached_); }
    // Starts the worker, once the list shows what the cache held: it reads the cache again for
    // itself, so that the list need not wait for a copy, nor share the machine with it meanwhile.
    void start();
    // Everything since the last call; `finished` stays set once the reading is over.
    ListUpdate take();

    static constexpr std::chrono::milliseconds kPatienceOnClose{2000};

private:
    // What the worker and the reader share: the worker may outlive the reader.
    struct Shared {
        std::mutex mutex;
        ListUpdate waiting;
        bool ended = false;
        std::condition_variable ended_changed;
        void publish(const std::function<void(ListUpdate&)>& change);
    };
    static void run(std::stop_token stop, const std::vector<std::string>& folders,
                    const std::string& cache_file, Shared& shared);

    std::vector<std::string> folders_;
    std::string cache_file_;
    std::vector<LibraryFile> cached_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::jthread worker_;
};

}  // namespace library
