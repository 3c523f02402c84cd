// The account a process runs as.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::win32 {

// The process's TOKEN_USER, which holds its account's SID; empty when it cannot be read.
inline std::vector<BYTE> account_of(HANDLE process) {
    HANDLE token = nullptr;
    std::vector<BYTE> user;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return user;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    CloseHandle(token);
    return user;
}

inline PSID account_sid(const std::vector<BYTE>& user) {
    return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace platform::win32
