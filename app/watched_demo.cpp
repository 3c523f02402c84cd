// A run's length against its demo's.
#include "app/watched_demo.h"

#include <algorithm>

namespace app {

namespace {
// How much sooner than its demo's clock a game that quits at the end may end: a tenth of the
// demo, at least so many seconds.
constexpr double kLeastSlackSeconds = 5;
constexpr double kSlackShare = 0.1;
}  // namespace

bool PlayedToItsEnd(double demo_seconds, double game_seconds, games::DemoEnd demo_end) {
    if (demo_seconds < 0 || game_seconds < 0) return true;
    if (demo_end == games::DemoEnd::StayInGame) return game_seconds >= demo_seconds;
    return game_seconds + std::max(kLeastSlackSeconds, kSlackShare * demo_seconds) >= demo_seconds;
}

}  // namespace app
