// Counter behind fault_point in the test build of the platform layer.
#include "platform/fault_injection.h"

#include <cstdlib>

#include "platform/platform.h"

#ifdef REELRUN_FAULT_INJECTION
namespace platform {

namespace {
int countdown = 0;
int seen = 0;
bool failing = false;  // every operation fails, until disarmed
bool keep_failing = false;
std::string refused_path;
int refusals_left = -1;  // how many more refusals; -1: every one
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

void fault_point(const std::string& path) {
    ++seen;
    if (cut_off_at() > 0 && seen == cut_off_at()) std::_Exit(kCutOffStatus);
    if (!refused_path.empty() && path == refused_path && refusals_left != 0) {
        if (refusals_left > 0) --refusals_left;
        throw Failure(9999, "Injected failure");
    }
    if (failing || (countdown > 0 && --countdown == 0)) {
        failing = keep_failing;
        throw Failure(9999, "Injected failure");
    }
}

void fail_nth_operation(int n) { fail_from_nth_operation(n, false); }

void fail_from_nth_operation(int n, bool keep_failing_after) {
    countdown = n;
    seen = 0;
    failing = false;
    keep_failing = keep_failing_after;
}

void fail_operations_on(const std::string& path, int times) {
    refused_path = path;
    refusals_left = times;
}

int operations_seen() { return seen; }

}  // namespace platform
#endif
