// Registry and shell services on Windows.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace platform {

// Reads the registry, the environment, the drives and the user's folders, and hands links and
// files to the Windows shell. Names and paths come in as UTF-8, are widened for the system call,
// and text results are narrowed on the way out. No state is kept between calls, and a registry key
// that was opened is closed before its function returns. A lookup that finds nothing gives an
// empty result, except that cache_folder throws, since its caller needs a real folder.
std::optional<RegistryValue> registry_read(const std::string& key, const std::string& value) {
    HKEY opened = nullptr;
    // Read access only: a normal user has no write rights under HKEY_LOCAL_MACHINE.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::wide(key).c_str(), 0, KEY_READ, &opened) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // A value of more than 1024 bytes makes the query fail, so it reads as absent and is not cut
    // off.
    char buffer[1024] = {};
    DWORD size = sizeof buffer, type = 0;
    LONG result = RegQueryValueExW(opened, win32::wide(value).c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return std::nullopt;
    // Other types go back as their raw bytes; a REG_DWORD gives a string of four bytes.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryValue{type, std::string(buffer, size)};
    // Texts come as UTF-16 and go on as UTF-8, their terminating zero kept as one byte.
    std::wstring text(reinterpret_cast<const wchar_t*>(buffer), size / sizeof(wchar_t));
    // The zero is taken off before the conversion and put back after it: "ab" stored in six bytes
    // comes back as three.
    const bool terminated = !text.empty() && text.back() == L'\0';
    if (terminated) text.pop_back();
    return RegistryValue{type, win32::narrow(text) + (terminated ? std::string(1, '\0') : "")};
}

namespace {

// Opens `key` for reading; nullptr when it cannot be.
HKEY open_key(RegistryRoot root, const std::string& key) {
    HKEY base = root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // On 64-bit Windows this flag selects the registry view that 32-bit programs write to.
    REGSAM access = KEY_READ | (root == RegistryRoot::LocalMachine32 ? KEY_WOW64_32KEY : 0);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(base, win32::wide(key).c_str(), 0, access, &opened) != ERROR_SUCCESS)
        return nullptr;
    return opened;
}

}  // namespace

std::string registry_text(RegistryRoot root, const std::string& key, const std::string& value) {
    HKEY opened = open_key(root, key);
    if (opened == nullptr) return "";
    DWORD type = 0, size = 0;
    const std::wstring name = win32::wide(value);
    std::wstring text;
    // With no buffer the call only reports type and size, so other types and texts of 64 KiB or
    // more are turned down before memory is taken.
    if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size < 64 * 1024) {
        // The extra unit makes room for an odd byte count: 7 bytes give 3 + 1 units, which is 8
        // bytes.
        text.resize(size / sizeof(wchar_t) + 1);
        DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(opened, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &got) == ERROR_SUCCESS)
            text.resize(got / sizeof(wchar_t));
        else
            text.clear();
    }
    RegCloseKey(opened);
    // Stored with or without its terminating zero.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return win32::narrow(text);
}

std::vector<std::string> registry_subkeys(RegistryRoot root, const std::string& key) {
    std::vector<std::string> names;
    HKEY opened = open_key(root, key);
    if (opened == nullptr) return names;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        // The call overwrites the length with that of the name it found, so it must be set again
        // for each key.
        DWORD length = 256;
        if (RegEnumKeyExW(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.push_back(win32::narrow(std::wstring_view(name, length)));
    }
    RegCloseKey(opened);
    return names;
}

std::string environment_variable(const std::string& name) {
    const std::wstring wide_name = win32::wide(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return "";
    // This first size counts the terminating zero; the second call's result does not, so the
    // resize drops it.
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(got);
    return win32::narrow(value);
}

std::vector<std::string> fixed_drive_roots() {
    std::vector<std::string> roots;
    wchar_t drives[256] = {};
    const DWORD length = GetLogicalDriveStringsW(255, drives);
    // The roots lie one after another, each with its own zero: from "C:\" the step is 3 + 1 units
    // to the next.
    for (const wchar_t* drive = drives; drive < drives + length && *drive != L'\0';
         drive += wcslen(drive) + 1)
        if (GetDriveTypeW(drive) == DRIVE_FIXED) roots.push_back(win32::narrow(drive));
    return roots;
}

void open_url(const std::string& url) {
    ShellExecuteW(GetActiveWindow(), L"open", win32::wide(url).c_str(), L"", L"", SW_SHOWNORMAL);
}

void show_in_folder(const std::string& path) {
    // Explorer's own switch opens the folder with the file selected.
    const std::wstring arguments = L"/select,\"" + win32::wide(path) + L"\"";
    ShellExecuteW(GetActiveWindow(), L"open", L"explorer.exe", arguments.c_str(), L"",
                  SW_SHOWNORMAL);
}

namespace {

// A known folder's path; empty when the system has none for this user.
std::string known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK) folder = win32::narrow(path);
    // The system allocates the path, and it has to be freed whether or not the call succeeded;
    // null is allowed here.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::string cache_folder() {
    const std::string local = known_folder(FOLDERID_LocalAppData);
    // Without this check the path would become "\Reelrun", at the root of the current drive.
    if (local.empty()) throw Failure(ERROR_PATH_NOT_FOUND, "the user's local application data folder is not known");
    const std::string folder = local + "\\Reelrun";
    make_directory(folder);
    return folder;
}

std::string downloads_folder() {
    const std::string folder = known_folder(FOLDERID_Downloads);
    return directory_exists(folder) ? folder : "";
}

}  // namespace platform
