// The demo queue on Windows: a named mutex in the session's namespace says which process holds
// it, and a named pipe takes what the other starts hand over. Both names hold the account's SID.
// A start writes the length of its entries (4 bytes, little-endian), then the entries, each ended
// by a null character, and waits for one byte: the holder sends it once the entries are queued.
// Both objects let in the account, SYSTEM and the administrators alone; the holder serves each
// start of its account on a thread of its own, within a deadline, and no other account at all.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/queued_entries.h"
#include "platform/win32/account.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

constexpr char kTaken = 'Y';
// What one start may hand over, and how long a start or the holder waits for the other.
constexpr std::uint32_t kMaxHandedBytes = 1 << 20;
constexpr DWORD kPatienceMs = 5000;
// The whole of one hand-over on the holder's side (a start hands over a few paths at once), and
// how many are served at the same time.
constexpr std::chrono::milliseconds kHandOverDeadline{2000};
constexpr std::size_t kMostHandOvers = 64;

// The account's own SID, as the process's token holds it.
std::vector<BYTE> own_account() {
    std::vector<BYTE> own = win32::account_of(GetCurrentProcess());
    if (own.empty()) throw_last_error();
    return own;
}

std::wstring own_sid_text() {
    const std::vector<BYTE> own = own_account();
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(win32::account_sid(own), &text)) throw_last_error();
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// Security attributes that let in this account, SYSTEM and the administrators, and no one else
// (the default would let everyone read a pipe).
class OwnAccountOnly {
public:
    OwnAccountOnly() {
        // Owned by the account itself too (an administrator's objects would otherwise belong to
        // the administrators), so that the owner tells a name of this account's from a squat.
        const std::wstring own = own_sid_text();
        const std::wstring sddl = L"O:" + own + L"D:P(A;;GA;;;" + own + L")(A;;GA;;;SY)(A;;GA;;;BA)";
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor_, nullptr))
            throw_last_error();
        attributes_.lpSecurityDescriptor = descriptor_;
    }
    OwnAccountOnly(const OwnAccountOnly&) = delete;
    OwnAccountOnly& operator=(const OwnAccountOnly&) = delete;
    ~OwnAccountOnly() { LocalFree(descriptor_); }
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// True when the process `id` runs as this account.
bool is_own_account(ULONG id) {
    const Handle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)};
    if (process.get() == nullptr) return false;
    const std::vector<BYTE> theirs = win32::account_of(process.get());
    const std::vector<BYTE> own = win32::account_of(GetCurrentProcess());
    return !theirs.empty() && !own.empty() &&
           EqualSid(win32::account_sid(theirs), win32::account_sid(own));
}

// True when the kernel object `object` was made by this account.
bool made_by_own_account(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::vector<BYTE> own = win32::account_of(GetCurrentProcess());
    const bool same = owner != nullptr && !own.empty() && EqualSid(owner, win32::account_sid(own));
    LocalFree(descriptor);
    return same;
}

std::wstring pipe_name(const std::string& name) {
    return L"\\\\.\\pipe\\Reelrun-queue-" + own_sid_text() + L"-" + win32::wide(name);
}

HANDLE make_instance(const std::wstring& pipe, bool first) {
    OwnAccountOnly security;
    return CreateNamedPipeW(pipe.c_str(),
                            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                                (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, security.get());
}

// Overlapped reads and writes on a pipe, each waited for until it ends, `stop` is set or the
// deadline of them all passes; what did not end is cancelled. The bytes moved, or nothing.
class PipeIo {
public:
    PipeIo(HANDLE pipe, HANDLE stop, std::chrono::milliseconds patience)
        : pipe_(pipe), stop_(stop), deadline_(std::chrono::steady_clock::now() + patience) {}

    std::optional<DWORD> read(char* buffer, DWORD size) {
        return complete(ReadFile(pipe_, buffer, size, nullptr, started()));
    }
    std::optional<DWORD> write(const char* buffer, DWORD size) {
        return complete(WriteFile(pipe_, buffer, size, nullptr, started()));
    }
    bool read_exactly(char* buffer, DWORD size) {
        for (DWORD done = 0; done < size;) {
            const std::optional<DWORD> count = read(buffer + done, size - done);
            if (!count || *count == 0) return false;
            done += *count;
        }
        return true;
    }
    bool write_all(const char* buffer, DWORD size) {
        for (DWORD done = 0; done < size;) {
            const std::optional<DWORD> count = write(buffer + done, size - done);
            if (!count || *count == 0) return false;
            done += *count;
        }
        return true;
    }

private:
    OVERLAPPED* started() {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        ResetEvent(event_.get());
        return &overlapped_;
    }
    std::optional<DWORD> complete(BOOL done) {
        if (!done && GetLastError() != ERROR_IO_PENDING) return std::nullopt;
        const HANDLE waits[2] = {event_.get(), stop_};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        const DWORD wait = static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0));
        const DWORD woken = WaitForMultipleObjects(stop_ != nullptr ? 2 : 1, waits, FALSE, wait);
        DWORD count = 0;
        if (woken != WAIT_OBJECT_0) {
            CancelIo(pipe_);
            GetOverlappedResult(pipe_, &overlapped_, &count, TRUE);
            return std::nullopt;
        }
        if (!GetOverlappedResult(pipe_, &overlapped_, &count, FALSE)) return std::nullopt;
        return count;
    }

    HANDLE pipe_;
    HANDLE stop_;
    std::chrono::steady_clock::time_point deadline_;
    Handle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED overlapped_{};
};

}  // namespace

struct DemoQueue::State {
    HANDLE claim = nullptr;
    std::wstring pipe;
    HANDLE listening = INVALID_HANDLE_VALUE;
    Handle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    QueuedEntries waiting;
    std::thread accepting;
    // The hand-overs being served, each on a thread of its own with its pipe instance.
    std::mutex serving_mutex;
    std::vector<std::thread> serving;
    std::size_t busy = 0;

    void accept_loop();
    // Serves the start connected to `instance`, then closes it.
    void serve(HANDLE instance);
    void shut();
};

void DemoQueue::State::accept_loop() {
    HANDLE instance = listening;
    const Handle connected{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = connected.get();
        ResetEvent(connected.get());
        bool client = ConnectNamedPipe(instance, &overlapped) != FALSE;
        const DWORD error = GetLastError();
        if (!client && error == ERROR_PIPE_CONNECTED) client = true;
        if (!client && error == ERROR_IO_PENDING) {
            const HANDLE waits[2] = {connected.get(), stop.get()};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIo(instance);
                DWORD ignored = 0;
                GetOverlappedResult(instance, &overlapped, &ignored, TRUE);
                CloseHandle(instance);
                return;
            }
            DWORD ignored = 0;
            client = GetOverlappedResult(instance, &overlapped, &ignored, FALSE) != FALSE;
        }
        if (WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) {
            CloseHandle(instance);
            return;
        }
        if (!client) {
            DisconnectNamedPipe(instance);
            continue;
        }
        // The next instance first, so that the name stands while this one serves.
        const HANDLE next = make_instance(pipe, false);
        if (next == INVALID_HANDLE_VALUE) {
            serve(instance);
            instance = make_instance(pipe, false);
            if (instance == INVALID_HANDLE_VALUE) return;
            continue;
        }
        {
            const std::lock_guard guard(serving_mutex);
            if (busy < kMostHandOvers) {
                ++busy;
                serving.emplace_back([this, instance] {
                    serve(instance);
                    const std::lock_guard done(serving_mutex);
                    --busy;
                });
            } else {
                DisconnectNamedPipe(instance);
                CloseHandle(instance);
            }
        }
        instance = next;
    }
}

void DemoQueue::State::serve(HANDLE instance) {
    const Handle closing{instance};
    // Another account's program is not read at all.
    ULONG client = 0;
    if (!GetNamedPipeClientProcessId(instance, &client) || !is_own_account(client)) {
        DisconnectNamedPipe(instance);
        return;
    }
    PipeIo io(instance, stop.get(), kHandOverDeadline);
    char length_bytes[4];
    if (!io.read_exactly(length_bytes, sizeof length_bytes)) return;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(length_bytes[i]);
    if (length > kMaxHandedBytes) return;
    std::string bytes(length, '\0');
    if (!io.read_exactly(bytes.data(), length)) return;
    waiting.add(bytes, [&] { return io.write_all(&kTaken, 1); });
    // Disconnecting drops what the start has not read yet: wait for it to close its end.
    char rest = 0;
    while (io.read(&rest, 1)) {
    }
    DisconnectNamedPipe(instance);
}

void DemoQueue::State::shut() {
    waiting.close();
    if (accepting.joinable()) {
        SetEvent(stop.get());
        accepting.join();
        // The accepting thread starts no more: the hand-overs under way end at the stop.
        for (std::thread& thread : serving) thread.join();
        serving.clear();
    } else if (listening != INVALID_HANDLE_VALUE) {
        CloseHandle(listening);
    }
    listening = INVALID_HANDLE_VALUE;
    // The pipe is gone before the mutex goes, so the next holder can make it again.
    if (claim != nullptr) CloseHandle(claim);
    claim = nullptr;
}

std::unique_ptr<DemoQueue> DemoQueue::try_claim(const std::string& name) {
    auto state = std::make_unique<State>();
    const std::wstring mutex_name = L"Local\\Reelrun-queue-" + own_sid_text() + L"-" + win32::wide(name);
    OwnAccountOnly security;
    state->claim = CreateMutexW(security.get(), FALSE, mutex_name.c_str());
    const DWORD error = GetLastError();
    // A name another account made first, closed to this one or not, is no queue of this user's:
    // said at once, and this start plays by itself.
    if (state->claim == nullptr) throw_last_error(error);
    if (error == ERROR_ALREADY_EXISTS) {
        if (!made_by_own_account(state->claim)) {
            CloseHandle(state->claim);
            state->claim = nullptr;
            throw Failure(ERROR_ACCESS_DENIED, "the queue's name is taken by another account");
        }
        return nullptr;
    }
    state->pipe = pipe_name(name);
    state->listening = make_instance(state->pipe, true);
    if (state->listening == INVALID_HANDLE_VALUE) throw_last_error();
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
    const std::wstring pipe = pipe_name(name);
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 3 && opened == INVALID_HANDLE_VALUE; ++attempt) {
        // Identification only: the holder cannot act as this user with the connection.
        opened = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr);
        if (opened == INVALID_HANDLE_VALUE && GetLastError() != ERROR_PIPE_BUSY) return false;
        if (opened == INVALID_HANDLE_VALUE) WaitNamedPipeW(pipe.c_str(), kPatienceMs);
    }
    if (opened == INVALID_HANDLE_VALUE) return false;
    const Handle connection{opened};
    // Only a holder of this account's is given the demos.
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(connection.get(), &server) || !is_own_account(server))
        return false;

    const std::string bytes = JoinQueuedEntries(entries);
    if (bytes.size() > kMaxHandedBytes) return false;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::string message;
    for (int i = 0; i < 4; ++i) message += static_cast<char>(length >> (8 * i) & 0xFF);
    message += bytes;
    PipeIo io(connection.get(), nullptr, std::chrono::milliseconds(kPatienceMs));
    char answer = 0;
    return io.write_all(message.data(), static_cast<DWORD>(message.size())) &&
           io.read_exactly(&answer, 1) && answer == kTaken;
}

}  // namespace platform
