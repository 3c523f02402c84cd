// The user's private folders on Linux, checked before anything is made in them.
#include "platform/posix/private_folders.h"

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

// `folder`, made private to the user when missing, under a parent of the user's own.
std::optional<std::string> own_folder_in(const std::string& parent, const std::string& folder) {
    if (!is_users_own(parent)) return std::nullopt;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw_errno_at(folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) throw_errno_at(folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        throw Failure(EPERM, folder + " is not a private folder of this user");
    return folder;
}

}  // namespace

std::optional<std::string> runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
    return own_folder_in(runtime, std::string(runtime) + "/reelrun");
}

std::string claims_folder() {
    if (const auto runtime = runtime_folder()) return *runtime;
    // /tmp is sticky: a folder of the user's there can be neither replaced nor entered by
    // others. Another account may have taken the name first: then the state folder.
    const std::string temporary = "/tmp/reelrun-" + std::to_string(::geteuid());
    if (::mkdir(temporary.c_str(), 0700) == 0 || errno == EEXIST) {
        if (is_users_own(temporary)) return temporary;
    }
    const std::string home = user_home();
    const char* state_home = std::getenv("XDG_STATE_HOME");
    const std::string state = state_home != nullptr && state_home[0] == '/'
                                  ? std::string(state_home)
                                  : home + "/.local/state";
    if (const auto folder = own_folder_in(state, state + "/reelrun")) return *folder;
    throw Failure(EPERM, temporary + " is not a private folder of this user, nor is " + state);
}

}  // namespace platform::posix
