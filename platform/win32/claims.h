// The claims this process holds now (ProcessLock handles), for handing on to the processes of a
// game that did not inherit them: a game's launcher may start the engine without inheritance.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::win32 {

std::vector<HANDLE> held_claims();

}  // namespace platform::win32
