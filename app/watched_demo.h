// When a run counts as having played its demo to the end, for the watched marks: the game's own
// clock cannot be read, so the run's length stands for it.
#pragma once

#include "games/game_install.h"

namespace app {

// True when a game that ran `game_seconds` (from its start until it and every program it started
// ended) may have played a demo of `demo_seconds` (negative when not known: then it counts) to its
// end. A game that quits by itself at the demo's end may be a little quicker than the demo's
// clock says (the time is measured from the demo's first message, and rounded), so it counts
// unless it ended well before; a game that stays counts only once it lasted the whole demo.
bool PlayedToItsEnd(double demo_seconds, double game_seconds, games::DemoEnd demo_end);

}  // namespace app
