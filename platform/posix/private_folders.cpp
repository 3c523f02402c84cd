// The user's own folders on Linux, checked before anything is made in them.
#include "platform/posix/private_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/system_error.h"

namespace platform::posix {

namespace {

// True when `path` is a folder (not a link to one) of this process's user that no one else may
// write.
bool is_users_own(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

}  // namespace

bool is_private_path(const std::string& folder) {
    if (!folder.starts_with('/') || !is_users_own(folder)) return false;
    for (std::size_t cut = 0; cut != std::string::npos && cut + 1 < folder.size();) {
        const std::string above = cut == 0 ? "/" : folder.substr(0, cut);
        const std::size_t next = folder.find('/', cut + 1);
        const std::string below = folder.substr(0, next);
        struct stat info {};
        if (::stat(above.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        if (info.st_uid != 0 && info.st_uid != ::geteuid()) return false;
        if (others_may_write(info)) {
            struct stat child {};
            // Only the owner of an entry there may rename it: root's or the user's is safe.
            if (!(info.st_mode & S_ISVTX) || ::lstat(below.c_str(), &child) != 0 ||
                (child.st_uid != ::geteuid() && child.st_uid != 0))
                return false;
        }
        cut = next;
    }
    return true;
}

std::string xdg_folder(const char* variable, const char* under_home) {
    const char* set = std::getenv(variable);
    if (set != nullptr && set[0] == '/') return set;
    const char* home = std::getenv("HOME");
    std::string home_dir = home != nullptr && home[0] == '/' ? home : "";
    if (home_dir.empty()) {
        const passwd* user = ::getpwuid(::getuid());
        if (user == nullptr || user->pw_dir == nullptr)
            throw Failure(ENOENT, "the home folder is not known");
        home_dir = user->pw_dir;
    }
    return home_dir + "/" + under_home;
}

void make_folders(const std::string& folder) {
    for (std::size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        const std::string part = folder.substr(0, cut);
        const bool last = cut == std::string::npos;
        if (::mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) throw_errno_at(part);
        if (last) return;
    }
}

std::optional<std::string> runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/' || !is_private_path(runtime)) return std::nullopt;
    const std::string folder = std::string(runtime) + "/reelrun";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw_errno_at(folder);
    if (!is_private_path(folder)) throw Failure(EPERM, folder + " is not a private folder of this user");
    return folder;
}

std::string claims_folder() {
    if (const auto runtime = runtime_folder()) return *runtime;
    // Not the state folder: a copy with its settings beside it keeps its own files there, and
    // every copy must see the same claims.
    const std::string cache = xdg_folder("XDG_CACHE_HOME", ".cache") + "/reelrun";
    make_folders(cache);
    if (!is_private_path(cache)) throw Failure(EPERM, cache + " is not a private folder of this user");
    return cache;
}

}  // namespace platform::posix
