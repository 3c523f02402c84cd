// The demo queue on Linux: a lock file that one process at a time holds and a socket beside it, in
// the user's own runtime folder ($XDG_RUNTIME_DIR/reelrun), so that no other account reaches
// either. A start hands over its entries, each ended by a null character, closes its side for
// writing and waits for one byte: the holder sends it once the entries are in the queue.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/private_folders.h"
#include "platform/queued_entries.h"
#include "platform/posix/system_error.h"

namespace platform {

namespace {

constexpr char kTaken = 'Y';
// What one start may hand over, and how long a start or the holder waits for the other.
constexpr std::size_t kMaxHandedBytes = 1 << 20;
constexpr int kPatienceMs = 5000;
// The whole of one hand-over, on the holder's side: a start hands over a few paths at once, and one
// that stops half-way (suspended, or another program of the user's) is dropped after this. Starts
// handing over at the same time are served side by side, up to kMostHandOvers.
constexpr std::chrono::milliseconds kHandOverDeadline{2000};
constexpr std::size_t kMostHandOvers = 64;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The user's private folder for queues; without one there is no queue.
std::string queue_folder() {
    const std::optional<std::string> folder = posix::runtime_folder();
    if (!folder)
        throw Failure(ENOENT, "XDG_RUNTIME_DIR does not name a runtime folder of this user");
    return *folder;
}

sockaddr_un socket_address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw Failure(ENAMETOOLONG, path + ": the path is too long for a socket");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits until `fd` can be read (or written); false after `milliseconds`.
bool ready(int fd, short events, int milliseconds) {
    pollfd poll_fd{fd, events, 0};
    int result = 0;
    while ((result = ::poll(&poll_fd, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return result > 0;
}

// The milliseconds left until `deadline`, for poll: none once it has passed.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

}  // namespace

struct DemoQueue::State {
    Descriptor lock;
    Descriptor listener;
    std::string socket_path;
    int wake[2] = {-1, -1};
    QueuedEntries waiting;
    std::thread accepting;

    // A start's connection while it hands over its entries.
    struct HandOver {
        Descriptor connection;
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
    };

    void accept_loop();
    // Reads what `hand_over` has sent; true while it is not done (nor failed).
    bool read_from(HandOver& hand_over);
    void shut();
};

void DemoQueue::State::accept_loop() {
    std::vector<HandOver> hand_overs;
    for (;;) {
        std::vector<pollfd> fds{{listener.get(), POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (const HandOver& hand_over : hand_overs)
            fds.push_back({hand_over.connection.get(), POLLIN, 0});
        int timeout = -1;
        for (const HandOver& hand_over : hand_overs) {
            const int ms = milliseconds_until(hand_over.deadline);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        // Each hand-over that has something to read (or has ended) first, then the new ones.
        std::vector<HandOver> going_on;
        const auto later = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < hand_overs.size(); ++i) {
            HandOver& hand_over = hand_overs[i];
            const bool active = fds[i + 2].revents == 0 || read_from(hand_over);
            if (active && later < hand_over.deadline) going_on.push_back(std::move(hand_over));
        }
        hand_overs = std::move(going_on);
        if (fds[0].revents != 0) {
            Descriptor connection(
                ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (connection.get() >= 0 && peer_is_this_user(connection.get()) &&
                hand_overs.size() < kMostHandOvers)
                hand_overs.push_back({std::move(connection), {}, later + kHandOverDeadline});
        }
    }
}

bool DemoQueue::State::read_from(HandOver& hand_over) {
    char buffer[4096];
    const int connection = hand_over.connection.get();
    for (;;) {
        const ssize_t count = ::read(connection, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (count == 0) break;
        hand_over.bytes.append(buffer, static_cast<std::size_t>(count));
        if (hand_over.bytes.size() > kMaxHandedBytes) return false;
    }
    waiting.add(hand_over.bytes,
                [&] { return ::send(connection, &kTaken, 1, MSG_NOSIGNAL) == 1; });
    return false;
}

void DemoQueue::State::shut() {
    waiting.close();
    if (accepting.joinable()) {
        const char stop = 0;
        while (::write(wake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        accepting.join();
    }
    for (int fd : wake)
        if (fd >= 0) ::close(fd);
    wake[0] = wake[1] = -1;
    // The socket goes while the lock is still held, so it cannot be the next holder's.
    if (listener.get() >= 0) ::unlink(socket_path.c_str());
    listener = Descriptor();
    lock = Descriptor();
}

std::unique_ptr<DemoQueue> DemoQueue::try_claim(const std::string& name) {
    const std::string folder = queue_folder();
    auto state = std::make_unique<State>();
    const std::string lock_path = folder + "/" + name + ".lock";
    state->lock = Descriptor(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (state->lock.get() < 0) throw_errno_at(lock_path);
    if (::flock(state->lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return nullptr;
        throw_errno_at(lock_path);
    }
    // A holder that was killed left its socket: the lock says it is gone.
    state->socket_path = folder + "/" + name + ".socket";
    const sockaddr_un address = socket_address(state->socket_path);
    ::unlink(state->socket_path.c_str());
    state->listener = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (state->listener.get() < 0) throw_errno();
    if (::bind(state->listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state->listener.get(), 64) != 0 || ::pipe2(state->wake, O_CLOEXEC) != 0)
        throw_errno_at(state->socket_path);
    State* running = state.get();
    state->accepting = std::thread([running] { running->accept_loop(); });
    return std::unique_ptr<DemoQueue>(new DemoQueue(std::move(state)));
}

DemoQueue::DemoQueue(std::unique_ptr<State> state) : state_(std::move(state)) {}

DemoQueue::~DemoQueue() { state_->shut(); }

std::vector<std::string> DemoQueue::take() { return state_->waiting.take(); }

bool DemoQueue::close_if_empty() {
    if (!state_->waiting.close_if_empty()) return false;
    state_->shut();
    return true;
}

bool hand_to_queue(const std::string& name, const std::vector<std::string>& entries) {
    const sockaddr_un address = socket_address(queue_folder() + "/" + name + ".socket");
    // One deadline for the whole hand-over: a holder that stops answering half-way is given up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) throw_errno();
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    if (!peer_is_this_user(connection.get())) return false;
    const std::string bytes = JoinQueuedEntries(entries);
    for (std::size_t sent = 0; sent < bytes.size();) {
        if (!ready(connection.get(), POLLOUT, milliseconds_until(deadline))) return false;
        const ssize_t count =
            ::send(connection.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    ::shutdown(connection.get(), SHUT_WR);
    char answer = 0;
    if (!ready(connection.get(), POLLIN, milliseconds_until(deadline))) return false;
    return ::read(connection.get(), &answer, 1) == 1 && answer == kTaken;
}

}  // namespace platform
