// Turns GetLastError into the platform's Failure, with the system's own text.
#pragma once

#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace platform {

inline std::string system_message(DWORD error) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? win32::narrow(std::wstring_view(text, n))
                                : "Unknown error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == ' ' || message.back() == '\r' || message.back() == '\n'))
        message.pop_back();
    return message;
}

[[noreturn]] inline void throw_last_error(DWORD error = GetLastError()) {
    throw Failure(static_cast<long>(error), system_message(error));
}

// The same for a call given `path`: the system's text, then the path it was given, so that a
// report of the failure says which file or folder.
[[noreturn]] inline void throw_last_error_at(const std::string& path, DWORD error = GetLastError()) {
    throw Failure(static_cast<long>(error), system_message(error) + " (" + path + ")");
}

// Closes a kernel handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

}  // namespace platform
