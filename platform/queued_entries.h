// What both systems' demo queues share: the entries waiting between the thread that takes in what
// other starts hand over and the program that plays them, and the entries' form on the way (each
// ended by a null character).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

inline std::string JoinQueuedEntries(const std::vector<std::string>& entries) {
    std::string bytes;
    for (const std::string& entry : entries) bytes += entry + '\0';
    return bytes;
}

inline std::vector<std::string> SplitQueuedEntries(const std::string& bytes) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        if (end > start) entries.push_back(bytes.substr(start, end - start));
    return entries;
}

class QueuedEntries {
public:
    // Queues the entries in `bytes` once `answer` has told the start that they are taken; a queue
    // being given up takes nothing and does not answer, and the start, without its answer,
    // claims the queue itself.
    void add(const std::string& bytes, const std::function<bool()>& answer) {
        const std::lock_guard guard(mutex_);
        if (closed_ || !answer()) return;
        const std::vector<std::string> entries = SplitQueuedEntries(bytes);
        waiting_.insert(waiting_.end(), entries.begin(), entries.end());
    }
    std::vector<std::string> take() {
        const std::lock_guard guard(mutex_);
        return std::exchange(waiting_, {});
    }
    // Gives the queue up when nothing waits; false, with nothing changed, when something does.
    bool close_if_empty() {
        const std::lock_guard guard(mutex_);
        if (!waiting_.empty()) return false;
        closed_ = true;
        return true;
    }
    void close() {
        const std::lock_guard guard(mutex_);
        closed_ = true;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> waiting_;
    bool closed_ = false;
};

}  // namespace platform
