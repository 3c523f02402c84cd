// Counter behind fault_point in the test build of the platform layer.
#include "platform/fault_injection.h"

#include <cstdlib>

#include "platform/platform.h"

#ifdef REELRUN_FAULT_INJECTION
namespace platform {

namespace {
int countdown = 0;
int seen = 0;
}  // namespace

// REELRUN_CUT_OFF_AT=N in the environment ends the whole process at once at the Nth operation,
// before it happens, as the task manager or a power cut would: no clean-up of any kind runs.
int cut_off_at() {
    static const int at = [] {
        const char* text = std::getenv("REELRUN_CUT_OFF_AT");
        return text != nullptr ? std::atoi(text) : 0;
    }();
    return at;
}

void fault_point() {
    ++seen;
    if (cut_off_at() > 0 && seen == cut_off_at()) std::_Exit(kCutOffStatus);
    if (countdown > 0 && --countdown == 0) throw Failure(9999, "Injected failure");
}

void fail_nth_operation(int n) {
    countdown = n;
    seen = 0;
}

int operations_seen() { return seen; }

}  // namespace platform
#endif
