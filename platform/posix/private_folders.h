// The user's own folders: where the program keeps its files by the XDG base directory rules, and
// the private ones for what another account must not be able to plant, hold or replace (the demo
// queue's lock and socket, the claims on game folders).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace platform::posix {

// The user's folder of a kind the XDG base directory rules name: the variable when it holds a
// full path, else the default under the home folder ($HOME, or the account's).
std::string xdg_folder(const char* variable, const char* under_home);
// Makes `folder` and every missing folder above it, the last one private to the user.
void make_folders(const std::string& folder);

// True when accounts other than the owner may write to what `info` describes: everyone, or a
// group that another account holds.
bool others_may_write(const struct stat& info);
// True when `folder` is a folder (not a link) of this process's user that no one else may write,
// and every folder above it is root's or the user's and no one else may change it: another
// account could otherwise put a folder of its own in its place. A folder that everyone may write
// but only each entry's owner may rename (the sticky /tmp) may hold one of the user's or root's.
bool is_private_path(const std::string& folder);

// $XDG_RUNTIME_DIR/reelrun, made when missing; nothing when the variable does not name a folder
// of this process's effective user (a start as root that kept the user's environment) or the
// folder there is not a private one of that user. Nothing is made in a folder of another account.
std::optional<std::string> runtime_folder();
// Where this user's claims live: the runtime folder, or without one the user's cache folder
// ($XDG_CACHE_HOME/reelrun), made when missing; a Failure when that is not the user's own.
std::string claims_folder();

}  // namespace platform::posix
