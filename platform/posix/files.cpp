// File services on Linux, named and behaving as their Windows counterparts do.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <random>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/posix/private_folders.h"
#include "platform/posix/system_error.h"

namespace platform {

namespace {

struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

int open_or_throw(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) throw_errno_at(path);
    return fd;
}

}  // namespace

char separator() { return '/'; }

bool is_refusal_to_write(const Failure& failure) {
    return failure.number() == EACCES || failure.number() == EPERM || failure.number() == EROFS;
}

namespace {

// The program file's full path. Once an upgrade has put a new program in its place, the system
// names the running one "<path> (deleted)": the path itself names the program as installed now,
// which is the one to start.
std::string own_path() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0) throw_errno();
    std::string path(buffer, static_cast<std::size_t>(n));
    constexpr std::string_view kReplaced = " (deleted)";
    if (path.ends_with(kReplaced)) {
        const std::string installed = path.substr(0, path.size() - kReplaced.size());
        struct stat info {};
        if (::stat(installed.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return installed;
    }
    return path;
}

// The support folder that the per-user install names beside the program, or empty: a small file
// of the user's or root's that no one else may change, naming a folder that holds the files.
std::string recorded_support_folder(const std::string& beside) {
    const std::string record = beside + "/.reelrun-files";
    if (!file_exists(record) || !why_untrusted(record).empty()) return "";
    try {
        const File file = File::open_read(record);
        char text[4096];
        std::string folder(text, file.read_at(0, text, sizeof text));
        folder = folder.substr(0, folder.find('\n'));
        if (!folder.starts_with('/') || !file_exists(folder + "/dem-cfg.txt") ||
            !why_untrusted(folder).empty())
            return "";
        return folder;
    } catch (const Failure&) {
        return "";
    }
}

}  // namespace

std::string program_dir() {
    const std::string path = own_path();
    return path.substr(0, path.rfind('/'));
}

const char* program_file_name() { return "reelrun"; }

std::string program_name() {
    const std::string path = own_path();
    return path.substr(path.rfind('/') + 1);
}

ProgramFolders program_folders() {
    const std::string beside = program_dir();
    ProgramFolders folders{beside, beside, beside};
    // Installed as <prefix>/bin/reelrun, the support files are in <prefix>/share/reelrun; the
    // per-user install puts the program in ~/.local/bin and them in $XDG_DATA_HOME/reelrun, which
    // it names beside the program.
    if (!file_exists(beside + "/dem-cfg.txt")) {
        folders.support = beside.substr(0, beside.rfind('/')) + "/share/reelrun";
        if (const std::string recorded = recorded_support_folder(beside); !recorded.empty())
            folders.support = recorded;
        const std::string user_data = posix::xdg_folder("XDG_DATA_HOME", ".local/share") + "/reelrun";
        if (!file_exists(folders.support + "/dem-cfg.txt") &&
            file_exists(user_data + "/dem-cfg.txt"))
            folders.support = user_data;
    }
    if (!file_exists(beside + "/reelrun.ini")) {
        folders.settings = posix::xdg_folder("XDG_CONFIG_HOME", ".config") + "/reelrun";
        folders.state = posix::xdg_folder("XDG_STATE_HOME", ".local/state") + "/reelrun";
        posix::make_folders(folders.settings);
        posix::make_folders(folders.state);
    }
    return folders;
}

void set_current_dir(const std::string& dir) {
    fault_point();
    if (::chdir(dir.c_str()) != 0) throw_errno_at(dir);
}

std::string current_dir() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw_errno();
    return buffer;
}

std::string absolute_path(const std::string& path) {
    return path.starts_with('/') ? path : current_dir() + "/" + path;
}

void copy_file(const std::string& from, const std::string& to, const CopiedBytes& copied) {
    fault_point();
    // A file only, named by itself: a link or a pipe put among a shared folder's files would
    // have the copy take what it leads to, or wait or grow without end.
    const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) throw Failure(EINVAL, from + " is a link, not a file");
    if (fd < 0) throw_errno_at(from);
    Descriptor in(fd);
    struct stat info {};
    if (::fstat(in.fd, &info) != 0) throw_errno_at(from);
    if (!S_ISREG(info.st_mode)) throw Failure(EINVAL, from + " is not a file");
    // No more than it held when opened: a file that grows meanwhile is copied as it was.
    std::uint64_t left = static_cast<std::uint64_t>(info.st_size);
    write_file_from(
        [&](char* buffer, std::size_t size) {
            for (;;) {
                ssize_t got = ::read(in.fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) throw_errno();
                left -= static_cast<std::uint64_t>(got);
                return static_cast<std::size_t>(got);
            }
        },
        to, copied);
}

void write_file_from(const ByteSource& source, const std::string& to, const CopiedBytes& copied) {
    fault_point();
    // A new file only, never through a link: in a folder that others may write, a link planted
    // at the name, or swapped in after the player's file was set aside, would send the bytes on.
    Descriptor out(open_or_throw(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644));
    // Through a buffer of our own, which the checksum reads on the way; it also works between
    // file systems (a demo on a USB stick or in /tmp), where the kernel's copy calls may refuse.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t got = source(buffer.data(), buffer.size());
        if (got == 0) break;
        if (copied) copied(buffer.data(), got);
        for (std::size_t done = 0; done < got;) {
            ssize_t put = ::write(out.fd, buffer.data() + done, got - done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) throw_errno_at(to);  // a full disk names the file it was writing
            done += static_cast<std::size_t>(put);
        }
    }
    if (::fdatasync(out.fd) != 0) throw_errno_at(to);
}

void rename_file(const std::string& from, const std::string& to) {
    fault_point(from);
    // Windows never overwrites on a rename; RENAME_NOREPLACE gives the same rule atomically.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        throw_errno_at(from + " to " + to);
}

void delete_file(const std::string& path) {
    fault_point(path);
    // Windows refuses to delete a read-only file; so does this stand-in, also for root.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
        throw_errno_at(path, EACCES);
    if (::unlink(path.c_str()) != 0) throw_errno_at(path);
}

std::string find_file_name(const std::string& path) {
    fault_point();
    std::size_t cut = path.rfind('/');
    std::string dir = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
    if (!listing) return "";
    while (const dirent* entry = ::readdir(listing.get())) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) return entry->d_name;
    }
    return "";
}

bool file_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool name_taken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool directory_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

File File::open_read(const std::string& path) {
    fault_point();
    // Never waiting on a pipe or a device, which a name may turn into after it was looked at:
    // only a file is read, and no more of it than it holds.
    File file(open_or_throw(path, O_RDONLY | O_NONBLOCK));
    struct stat info {};
    if (::fstat(static_cast<int>(file.handle_), &info) != 0) throw_errno_at(path);
    if (!S_ISREG(info.st_mode)) throw Failure(EINVAL, path + " is not a file");
    return file;
}

File File::open_write(const std::string& path) {
    fault_point();
    return File(open_or_throw(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644));
}

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

File::~File() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::uint64_t File::length() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) throw_errno();
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t File::read_at(std::uint64_t offset, char* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(static_cast<int>(handle_), buffer + done, size - done,
                            static_cast<off_t>(offset + done));
        if (n < 0) throw_errno();
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t File::read(char* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(static_cast<int>(handle_), buffer + done, size - done);
        if (n < 0) throw_errno();
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::write_at(std::uint64_t offset, const char* buffer, std::size_t size) const {
    fault_point();
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(static_cast<int>(handle_), buffer + done, size - done,
                             static_cast<off_t>(offset + done));
        if (n < 0) throw_errno();
        done += static_cast<std::size_t>(n);
    }
}

void File::flush() const {
    if (::fdatasync(static_cast<int>(handle_)) != 0) throw_errno();
}

void make_directory(const std::string& path) {
    fault_point();
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) throw_errno_at(path);
}

bool remove_empty_directory(const std::string& path) {
    fault_point(path);
    if (::rmdir(path.c_str()) == 0) return true;
    if (errno == ENOTEMPTY || errno == EEXIST) return false;
    throw_errno_at(path);
}

void write_file_atomically(const std::string& path, const std::string& bytes) {
    fault_point();
    // A name of its own that no one can guess, made here and never through a link: two writers
    // never share it, and no one can put a link or a file of theirs under it first.
    std::random_device random;
    char tag[17];
    std::snprintf(tag, sizeof tag, "%08x%08x", random(), random());
    const std::string temporary = path + ".new-" + tag;
    try {
        Descriptor file(open_or_throw(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644));
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw_errno();
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(file.fd) != 0) throw_errno();
        if (::rename(temporary.c_str(), path.c_str()) != 0) throw_errno_at(path);
    } catch (const Failure&) {
        ::unlink(temporary.c_str());
        throw;
    }
}

namespace {

// The names in `dir` that end with `suffix`, of folders or of regular files; none when `dir`
// cannot be read.
std::vector<std::string> names_in(const std::string& dir, const std::string& suffix, bool folders) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.c_str()), ::closedir);
    if (!folder) return names;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name == "." || name == ".." || !name.ends_with(suffix) ||
            ::stat((dir + "/" + name).c_str(), &info) != 0)
            continue;
        if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.push_back(name);
    }
    return names;
}

}  // namespace

std::vector<std::string> files_ending_with(const std::string& dir, const std::string& suffix) {
    fault_point();
    return names_in(dir, suffix, false);
}

std::vector<std::string> folders_in(const std::string& dir) { return names_in(dir, "", true); }

namespace {

// Takes the lock of the open file `fd` (closed when it cannot be had); nothing while another
// process holds it. flock belongs to the open file, which the system closes when the last process
// holding it ends, however it ends. The descriptor stays open across exec, so that the game this
// process starts holds the claim as long as it runs.
std::optional<int> locked(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::nullopt;
        throw_errno_at(path, error);
    }
    return fd;
}

}  // namespace

std::optional<ProcessLock> ProcessLock::try_acquire(const std::string& path) {
    fault_point();
    // Never through a link, never waiting on a pipe: only a file is a lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) throw_errno_at(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw_errno_at(path, EINVAL);
    }
    const std::optional<int> held = locked(fd, path);
    if (!held) return std::nullopt;
    return ProcessLock(*held);
}

std::optional<std::string> folder_identity(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    return std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
}

std::string first_link_below(const std::string& base, const std::string& path) {
    const std::string root = base.ends_with('/') ? base : base + "/";
    if (!path.starts_with(root)) return path;
    Descriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return errno == ENOENT ? "" : base;
    for (std::size_t at = root.size(); at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        const std::string reached = path.substr(0, end);
        at = end + 1;
        if (name.empty()) continue;
        const int next = ::openat(folder.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return errno == ENOENT ? "" : reached;  // a link, a file, or not to be read
        ::close(folder.fd);
        folder.fd = next;
        struct stat info {};
        if (::fstat(folder.fd, &info) != 0 || info.st_uid != ::geteuid()) return reached;
    }
    return "";
}

namespace {

// True when an account other than `owner` has `gid` as its primary group: such an account holds
// the group without being listed among its members. The accounts are read once a second at most
// (a walk asks for every folder), under a lock, since the system's enumeration is one per process.
bool another_account_has_primary_group(gid_t gid, uid_t owner) {
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point read_at;
    static std::vector<std::pair<uid_t, gid_t>> accounts;
    const std::lock_guard guard(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (accounts.empty() || now - read_at > std::chrono::seconds(1)) {
        accounts.clear();
        ::setpwent();
        while (const passwd* account = ::getpwent()) accounts.emplace_back(account->pw_uid, account->pw_gid);
        ::endpwent();
        read_at = now;
    }
    return std::any_of(accounts.begin(), accounts.end(), [&](const auto& account) {
        return account.second == gid && account.first != owner;
    });
}

}  // namespace

bool posix::others_may_write(const struct stat& info) {
    if (info.st_mode & S_IWOTH) return true;
    if (!(info.st_mode & S_IWGRP)) return false;
    const passwd* owner = ::getpwuid(info.st_uid);
    const group* group = ::getgrgid(info.st_gid);
    if (owner == nullptr || group == nullptr || owner->pw_gid != info.st_gid) return true;
    const std::string owner_name = owner->pw_name;
    for (char** member = group->gr_mem; *member != nullptr; ++member)
        if (owner_name != *member) return true;
    return another_account_has_primary_group(info.st_gid, info.st_uid);
}

std::string why_untrusted(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "its owner cannot be read";
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return "it belongs to another account (user id " + std::to_string(info.st_uid) + ")";
    if (posix::others_may_write(info)) return "other accounts may change it";
    return "";
}

std::optional<ProcessLock> ProcessLock::try_acquire_folder(const std::string& folder) {
    fault_point();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) throw_errno_at(folder);
    // Named by the folder's identity, in the user's private folder, where no other account can
    // make, hold or replace it. Another account never stages where this one does: a folder it may
    // write is one this one does not stage in.
    return try_acquire(posix::claims_folder() + "/reelrun-folder-" + std::to_string(info.st_dev) +
                       "-" + std::to_string(info.st_ino) + ".lock");
}

ProcessLock::ProcessLock(std::intptr_t handle) : handle_(handle) {}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

ProcessLock::~ProcessLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace platform

namespace platform {

bool folder_refuses_writes(const std::string& folder) {
    if (!directory_exists(folder)) return false;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return true;
    std::string holder = folder;
    while (holder.size() > 1 && holder.ends_with('/')) holder.pop_back();
    holder = holder.substr(0, std::max<std::size_t>(holder.rfind('/'), 1));
    for (const std::string& path : {folder, holder}) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || posix::others_may_write(info)) return true;
    }
    return false;
}

std::string user_home(bool of_account) {
    const char* home = std::getenv("HOME");
    if (of_account) {
        const passwd* account = ::getpwuid(::getuid());
        if (account != nullptr && account->pw_dir != nullptr) home = account->pw_dir;
    }
    if (home == nullptr || home[0] != '/') return "";
    std::string path = home;
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

}  // namespace platform

namespace platform {

bool file_names_ignore_case() { return false; }

const char* programs_menu() { return "your desktop's applications menu"; }

const char* desktop_name() { return "your desktop"; }

bool games_keep_data_apart() { return true; }

}  // namespace platform

namespace platform {

std::vector<FolderEntry> folder_entries(const std::string& dir) {
    std::vector<FolderEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.c_str()), ::closedir);
    if (!folder) return entries;
    const int at = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // The name itself: a link is never followed out of the folder.
        if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const FolderEntry::Kind kind = S_ISREG(info.st_mode)   ? FolderEntry::Kind::File
                                       : S_ISDIR(info.st_mode) ? FolderEntry::Kind::Folder
                                                               : FolderEntry::Kind::Other;
        entries.push_back({name, kind, static_cast<std::uint64_t>(info.st_size),
                           static_cast<std::int64_t>(info.st_mtim.tv_sec)});
    }
    return entries;
}

std::optional<FolderEntry> entry_of(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    const FolderEntry::Kind kind = S_ISREG(info.st_mode)   ? FolderEntry::Kind::File
                                   : S_ISDIR(info.st_mode) ? FolderEntry::Kind::Folder
                                                           : FolderEntry::Kind::Other;
    const std::size_t cut = path.find_last_of('/');
    return FolderEntry{cut == std::string::npos ? path : path.substr(cut + 1), kind,
                       static_cast<std::uint64_t>(info.st_size),
                       static_cast<std::int64_t>(info.st_mtim.tv_sec)};
}

std::string cache_folder() {
    fault_point();
    const std::string cache = posix::xdg_folder("XDG_CACHE_HOME", ".cache") + "/reelrun";
    posix::make_folders(cache);
    if (!posix::is_private_path(cache))
        throw Failure(EPERM, cache + " is not a private folder of this user");
    return cache;
}

namespace {

// XDG_DOWNLOAD_DIR as ~/.config/user-dirs.dirs sets it: a line XDG_DOWNLOAD_DIR="$HOME/..." or
// with a full path; empty when the file names none.
std::string download_dir_of_user_dirs(const std::string& home) {
    const std::string file = posix::xdg_folder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
    std::unique_ptr<FILE, int (*)(FILE*)> lines(::fopen(file.c_str(), "re"), ::fclose);
    if (!lines) return "";
    char buffer[4096];
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    while (::fgets(buffer, sizeof buffer, lines.get()) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.starts_with(key) || !line.ends_with('"') || line.size() < key.size() + 1)
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        if (value.starts_with('/')) return value;
    }
    return "";
}

}  // namespace

std::string downloads_folder() {
    const std::string home = user_home();
    std::string folder = environment_variable("XDG_DOWNLOAD_DIR");
    if (!folder.starts_with('/')) folder = download_dir_of_user_dirs(home);
    if (folder.empty() && !home.empty()) folder = home + "/Downloads";
    // The home itself is what user-dirs.dirs names when the folder is switched off, as
    // "$HOME/" too, or by another spelling of it.
    auto trimmed = [](std::string path) {
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        return path;
    };
    folder = trimmed(folder);
    if (folder == trimmed(home) || !directory_exists(folder)) return "";
    const auto identity = folder_identity(folder);
    if (identity && identity == folder_identity(home)) return "";
    return folder;
}

}  // namespace platform
