// File services on Windows.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/win32/account.h"
#include "platform/win32/claims.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace platform {

char separator() { return '\\'; }

namespace {

using win32::narrow;
using win32::system_path;

// The path the system's call wrote into a buffer that grows until the whole path fits.
template <typename Call>
std::wstring grown_path(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) throw_last_error();
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool is_refusal_to_write(const Failure& failure) {
    return failure.number() == ERROR_ACCESS_DENIED || failure.number() == ERROR_WRITE_PROTECT;
}

namespace {

// The program file's full path, as the system gives it.
std::wstring own_path() {
    return grown_path([](wchar_t* buffer, DWORD size) {
        DWORD n = GetModuleFileNameW(nullptr, buffer, size);
        return n == size ? size : n;  // cut short: grow
    });
}

}  // namespace

std::string program_dir() {
    // A program started by its long form reports it: the folder is shown without the prefix,
    // which system_path adds again where it is needed.
    std::wstring path = own_path();
    const std::u16string shown = without_long_path_prefix(std::u16string(path.begin(), path.end()));
    path.assign(shown.begin(), shown.end());
    return narrow(path.substr(0, path.rfind(L'\\')));
}

const char* program_file_name() { return "reelrun.exe"; }

std::string program_name() {
    const std::wstring path = own_path();
    return narrow(path.substr(path.rfind(L'\\') + 1));
}

ProgramFolders program_folders() {
    const std::string beside = program_dir();
    return {beside, beside, beside};
}

void set_current_dir(const std::string& dir) {
    fault_point();
    // A full path names its drive too, so this also makes that drive the current one.
    if (!SetCurrentDirectoryW(system_path(dir).c_str())) throw_last_error_at(dir);
}

std::string current_dir() {
    return narrow(grown_path([](wchar_t* buffer, DWORD size) {
        // Too small a buffer gives the size needed, terminating zero included.
        return GetCurrentDirectoryW(size, buffer);
    }));
}

std::string absolute_path(const std::string& path) {
    const std::wstring relative = win32::wide(path);
    return narrow(grown_path([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(relative.c_str(), size, buffer, nullptr);
    }));
}

void copy_file(const std::string& from, const std::string& to, const CopiedBytes& copied) {
    fault_point();
    Handle in(CreateFileW(system_path(from).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (in.get() == INVALID_HANDLE_VALUE) throw_last_error_at(from);
    write_file_from(
        [&](char* buffer, std::size_t size) {
            DWORD got = 0;
            if (!ReadFile(in.get(), buffer, static_cast<DWORD>(size), &got, nullptr))
                throw_last_error();
            return static_cast<std::size_t>(got);
        },
        to, copied);
}

void write_file_from(const ByteSource& source, const std::string& to, const CopiedBytes& copied) {
    fault_point();
    // A new ordinary file: the read-only attribute of demos from CDs, archives and downloads is
    // not carried over, or the copy could be neither patched nor deleted after play.
    // A new file only, and a link or junction at the name is the name taken, never followed: in a
    // folder that others may write, it would send the bytes wherever it points.
    Handle out(CreateFileW(
        system_path(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (out.get() == INVALID_HANDLE_VALUE) throw_last_error_at(to);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t got = source(buffer.data(), buffer.size());
        if (got == 0) break;
        if (copied) copied(buffer.data(), got);
        DWORD put = 0;
        // A full disk names the file it was writing.
        if (!WriteFile(out.get(), buffer.data(), static_cast<DWORD>(got), &put, nullptr))
            throw_last_error_at(to);
        if (put != got) throw_last_error_at(to, ERROR_WRITE_FAULT);
    }
    if (!FlushFileBuffers(out.get())) throw_last_error_at(to);
}

void rename_file(const std::string& from, const std::string& to) {
    fault_point(from);
    if (!MoveFileW(system_path(from).c_str(), system_path(to).c_str()))
        throw_last_error_at(from + " to " + to);
}

void delete_file(const std::string& path) {
    fault_point(path);
    if (!DeleteFileW(system_path(path).c_str())) throw_last_error_at(path);
}

std::string find_file_name(const std::string& path) {
    fault_point();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(system_path(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "";
    FindClose(search);
    return narrow(found.cFileName);
}

bool file_exists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool name_taken(const std::string& path) {
    // The attributes of a link or junction are its own: it is not followed.
    return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool directory_exists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

HANDLE open_or_throw(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE h = CreateFileW(system_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw_last_error_at(path);
    return h;
}

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

File File::open_read(const std::string& path) {
    fault_point();
    return File(reinterpret_cast<std::intptr_t>(open_or_throw(path, GENERIC_READ, OPEN_EXISTING)));
}

File File::open_write(const std::string& path) {
    fault_point();
    return File(reinterpret_cast<std::intptr_t>(
        open_or_throw(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS)));
}

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

File::~File() {
    if (native(handle_) != INVALID_HANDLE_VALUE) CloseHandle(native(handle_));
}

std::uint64_t File::length() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(native(handle_), &size)) throw_last_error();
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::read_at(std::uint64_t offset, char* buffer, std::size_t size) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(native(handle_), buffer, static_cast<DWORD>(size), &got, &at)) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        throw_last_error(error);
    }
    return got;
}

std::size_t File::read(char* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(native(handle_), buffer + done, static_cast<DWORD>(size - done), &got, nullptr))
            throw_last_error();
        if (got == 0) break;
        done += got;
    }
    return done;
}

void File::write_at(std::uint64_t offset, const char* buffer, std::size_t size) const {
    fault_point();
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(native(handle_), buffer, static_cast<DWORD>(size), &written, &at))
        throw_last_error();
    if (written != size) throw_last_error(ERROR_WRITE_FAULT);
}

void File::flush() const {
    if (!FlushFileBuffers(native(handle_))) throw_last_error();
}

void make_directory(const std::string& path) {
    fault_point();
    if (!CreateDirectoryW(system_path(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw_last_error_at(path);
}

bool remove_empty_directory(const std::string& path) {
    fault_point(path);
    if (RemoveDirectoryW(system_path(path).c_str())) return true;
    if (GetLastError() == ERROR_DIR_NOT_EMPTY) return false;
    throw_last_error_at(path);
}

void write_file_atomically(const std::string& path, const std::string& bytes) {
    fault_point();
    const std::string temporary = path + ".new";
    {
        Handle file(CreateFileW(system_path(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) throw_last_error_at(temporary);
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) ||
            written != bytes.size() || !FlushFileBuffers(file.get()))
            throw_last_error();
    }
    if (!MoveFileExW(system_path(temporary).c_str(), system_path(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw_last_error_at(path);
}

namespace {

// The names in `dir` that end with `suffix`, of folders or of files; none when `dir` cannot be
// read.
std::vector<std::string> names_in(const std::string& dir, const std::string& suffix, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(system_path(dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = narrow(found.cFileName);
        const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (is_folder == folders && name != "." && name != ".." && name.ends_with(suffix))
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

std::vector<std::string> files_ending_with(const std::string& dir, const std::string& suffix) {
    fault_point();
    return names_in(dir, suffix, false);
}

std::vector<std::string> folders_in(const std::string& dir) { return names_in(dir, "", true); }

namespace {

// FILETIME counts 100 ns from 1601; 1970 is this many seconds later.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

FolderEntry entry_from(std::string name, DWORD attributes, DWORD size_high, DWORD size_low,
                       FILETIME written) {
    // A junction or a symbolic link is a name of its own, never followed.
    const FolderEntry::Kind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                       ? FolderEntry::Kind::Other
                                   : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                       ? FolderEntry::Kind::Folder
                                       : FolderEntry::Kind::File;
    const std::uint64_t size = (static_cast<std::uint64_t>(size_high) << 32) | size_low;
    const std::uint64_t time =
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return {std::move(name), kind, size,
            static_cast<std::int64_t>(time / 10000000) - kSecondsFrom1601To1970};
}

}  // namespace

std::vector<FolderEntry> folder_entries(const std::string& dir) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(system_path(dir + "\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        std::string name = narrow(found.cFileName);
        if (name == "." || name == "..") continue;
        entries.push_back(entry_from(std::move(name), found.dwFileAttributes, found.nFileSizeHigh,
                                     found.nFileSizeLow, found.ftLastWriteTime));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

std::optional<FolderEntry> entry_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    const std::size_t cut = path.find_last_of("\\/");
    return entry_from(cut == std::string::npos ? path : path.substr(cut + 1), data.dwFileAttributes,
                      data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

std::optional<ProcessLock> ProcessLock::try_acquire(const std::string& path) {
    fault_point();
    // Shared with no one, and gone with the last handle: the system closes the handles when
    // their processes end, however they end. The handle is inherited by the game (run_and_wait
    // lets a started program inherit), so that the claim outlives this process while the game
    // plays. Only the claim's holders are refused with a sharing violation; a lock file that
    // cannot be written (read-only, no rights) is the system's error, not a claim.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE lock = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              &inherited, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return std::nullopt;
        throw_last_error_at(path, error);
    }
    return ProcessLock(reinterpret_cast<std::intptr_t>(lock));
}

namespace {

// The folder's volume and file index, which no other folder of the machine shares; nothing when
// it cannot be opened (the error is the last one).
std::optional<std::wstring> identity_of(const std::string& folder) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    Handle opened(CreateFileW(system_path(folder).c_str(), 0, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (opened.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(opened.get(), &info)) return std::nullopt;
    wchar_t text[64];
    swprintf(text, 64, L"%08lx-%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh,
             info.nFileIndexLow);
    return std::wstring(text);
}

}  // namespace

std::string first_link_below(const std::string&, const std::string&) { return ""; }

std::optional<std::string> folder_identity(const std::string& folder) {
    const std::optional<std::wstring> identity = identity_of(folder);
    if (!identity) return std::nullopt;
    return narrow(*identity);
}

namespace {

bool is_trusted_owner(PSID owner) {
    static const std::vector<BYTE> own = win32::account_of(GetCurrentProcess());
    if (!own.empty() && EqualSid(owner, win32::account_sid(own)))
        return true;
    if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid))
        return true;
    // TrustedInstaller, the service that owns what Windows itself installs.
    PSID trusted_installer = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                                &trusted_installer))
        return false;
    const bool same = EqualSid(owner, trusted_installer);
    LocalFree(trusted_installer);
    return same;
}

}  // namespace

std::string why_untrusted(const std::string& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(system_path(path).data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              &owner, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "its owner cannot be read";
    std::string why;
    if (owner == nullptr || !is_trusted_owner(owner)) {
        why = "it belongs to another account";
        LPWSTR text = nullptr;
        if (owner != nullptr && ConvertSidToStringSidW(owner, &text)) {
            why += " (" + narrow(text) + ")";
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return why;
}

std::optional<ProcessLock> ProcessLock::try_acquire_folder(const std::string& folder) {
    fault_point();
    // The folder's identity names a kernel object in the namespace that all sessions share. The
    // object lives while any handle to it is open: this process's, and the game's, which
    // inherits it. Opening an existing one of another user is refused: held.
    const std::optional<std::wstring> identity = identity_of(folder);
    if (!identity) throw_last_error_at(folder);
    const std::wstring name = L"Global\\Reelrun-folder-" + *identity;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE claim = CreateEventW(&inherited, TRUE, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (claim == nullptr && error == ERROR_ACCESS_DENIED) return std::nullopt;
    if (claim == nullptr) throw_last_error(error);
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        return std::nullopt;
    }
    return ProcessLock(reinterpret_cast<std::intptr_t>(claim));
}

namespace {
std::vector<HANDLE>& claims_held() {
    static std::vector<HANDLE> claims;
    return claims;
}
}  // namespace

std::vector<HANDLE> win32::held_claims() { return claims_held(); }

ProcessLock::ProcessLock(std::intptr_t handle) : handle_(handle) {
    claims_held().push_back(native(handle));
}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : handle_(other.handle_) {
    other.handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

ProcessLock::~ProcessLock() {
    if (native(handle_) == INVALID_HANDLE_VALUE) return;
    std::erase(claims_held(), native(handle_));
    CloseHandle(native(handle_));
}

}  // namespace platform

namespace platform {

// Windows answers a folder's rights only to a write: the staging reports a refusal then.
bool folder_refuses_writes(const std::string&) { return false; }

std::string user_home(bool) { return ""; }

}  // namespace platform

namespace platform {

bool file_names_ignore_case() { return true; }

const char* programs_menu() { return "the Start menu"; }

const char* desktop_name() { return "Windows"; }

bool games_keep_data_apart() { return false; }

}  // namespace platform
