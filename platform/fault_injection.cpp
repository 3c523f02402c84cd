// Counter behind fault_point in the test build of the platform layer.
#include "platform/fault_injection.h"

#include "platform/platform.h"

#ifdef REELRUN_FAULT_INJECTION
namespace platform {

namespace {
int countdown = 0;
int seen = 0;
}  // namespace

void fault_point() {
    ++seen;
    if (countdown > 0 && --countdown == 0) throw Failure(9999, "Injected failure");
}

void fail_nth_operation(int n) {
    countdown = n;
    seen = 0;
}

int operations_seen() { return seen; }

}  // namespace platform
#endif
