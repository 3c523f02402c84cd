// The user's folders that no other account can write, for what another account must not be able
// to plant, hold or replace: the demo queue's lock and socket, and the claims on the player's own
// folders.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

// $XDG_RUNTIME_DIR/reelrun, made when missing; nothing when the variable does not name a folder
// of this process's effective user (a start as root that kept the user's environment) or the
// folder there is not a private one of that user. Nothing is made in a folder of another account.
std::optional<std::string> runtime_folder();
// Where claims of this user's live: the runtime folder, or without one /tmp/reelrun-<uid>, or when
// another account took that name the user's state folder ($XDG_STATE_HOME/reelrun, when it is
// there), each made private to the user when missing; a Failure when none can be had.
std::string claims_folder();

}  // namespace platform::posix
