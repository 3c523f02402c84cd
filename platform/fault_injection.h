// A test build of the platform layer (REELRUN_FAULT_INJECTION) fails the Nth file operation or
// program start, so that tests can prove every failure path leaves game folders as they were.
// In the product this compiles to nothing.
#pragma once

#include <string>

namespace platform {

// The exit status of a process ended at the operation that REELRUN_CUT_OFF_AT names.
inline constexpr int kCutOffStatus = 77;

#ifdef REELRUN_FAULT_INJECTION
// Each operation that can fail calls this first; the Nth call after fail_nth_operation(N) throws,
// and with REELRUN_CUT_OFF_AT=N in the environment the Nth call ends the process on the spot.
// `path` names the file or folder that the operation removes or renames, if it does.
void fault_point(const std::string& path = {});
// Arms the failure for the Nth operation from now; 0 disarms it.
void fail_nth_operation(int n);
// The same, and with `keep_failing` every operation after the Nth fails too, as a file in use or
// a disk that has gone refuse every try, until disarmed.
void fail_from_nth_operation(int n, bool keep_failing);
// Every removal or renaming of `path` fails from now on, as a file that the game keeps open
// refuses to go (with `times`, only that many, as a game that ends meanwhile lets go); empty
// disarms it.
void fail_operations_on(const std::string& path, int times = -1);
// How many operations have passed a fault point since the last fail_nth_operation call.
int operations_seen();
#else
inline void fault_point(const std::string& = {}) {}
#endif

}  // namespace platform
