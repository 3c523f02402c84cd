// The demo queue on Windows: a named mutex in the session's namespace says which process holds
// it, and a named pipe takes what the other starts hand over. Both names hold the account's SID.
// A start writes the length of its entries (4 bytes, little-endian), then the entries, each ended
// by a null character, and waits for one byte: the holder sends it once the entries are queued.
#include <windows.h>

#include <sddl.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <utility>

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

std::wstring own_sid_text() {
    const std::vector<BYTE> own = win32::account_of(GetCurrentProcess());
    LPWSTR text = nullptr;
    if (own.empty() || !ConvertSidToStringSidW(win32::account_sid(own), &text)) throw_last_error();
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

std::wstring pipe_name(const std::string& name) {
    return L"\\\\.\\pipe\\Reelrun-queue-" + own_sid_text() + L"-" + win32::wide(name);
}

HANDLE make_instance(const std::wstring& pipe, bool first) {
    return CreateNamedPipeW(pipe.c_str(),
                            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                                (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
}

// One overlapped read or write on a pipe, waited for until it ends, `stop` is set or the patience
// runs out; what did not end is cancelled. The bytes moved, or nothing.
class PipeIo {
public:
    PipeIo(HANDLE pipe, HANDLE stop) : pipe_(pipe), stop_(stop) {}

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
        const DWORD woken = WaitForMultipleObjects(stop_ != nullptr ? 2 : 1, waits, FALSE, kPatienceMs);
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

    void accept_loop();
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
        serve(instance);
        DisconnectNamedPipe(instance);
        if (next != INVALID_HANDLE_VALUE) {
            CloseHandle(instance);
            instance = next;
        }
    }
}

void DemoQueue::State::serve(HANDLE instance) {
    PipeIo io(instance, stop.get());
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
}

void DemoQueue::State::shut() {
    waiting.close();
    if (accepting.joinable()) {
        SetEvent(stop.get());
        accepting.join();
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
    state->claim = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
    const DWORD error = GetLastError();
    if (state->claim == nullptr) throw_last_error(error);
    if (error == ERROR_ALREADY_EXISTS) return nullptr;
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
    if (!GetNamedPipeServerProcessId(connection.get(), &server)) return false;
    const Handle holder{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server)};
    if (holder.get() == nullptr) return false;
    const std::vector<BYTE> holder_account = win32::account_of(holder.get());
    const std::vector<BYTE> own = win32::account_of(GetCurrentProcess());
    if (holder_account.empty() || own.empty() ||
        !EqualSid(win32::account_sid(holder_account), win32::account_sid(own)))
        return false;

    const std::string bytes = JoinQueuedEntries(entries);
    if (bytes.size() > kMaxHandedBytes) return false;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::string message;
    for (int i = 0; i < 4; ++i) message += static_cast<char>(length >> (8 * i) & 0xFF);
    message += bytes;
    PipeIo io(connection.get(), nullptr);
    char answer = 0;
    return io.write_all(message.data(), static_cast<DWORD>(message.size())) &&
           io.read_exactly(&answer, 1) && answer == kTaken;
}

}  // namespace platform
