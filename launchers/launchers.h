// The seven launchers, one per demo type code. Each plays the demo of the command line with its
// game and ends the program; none returns.
#pragma once

namespace core {
class Reelrun;
}

namespace launchers {

void PlayQuake(core::Reelrun& app);       // "Q1"
void PlayHexen2(core::Reelrun& app);      // "H2"
void PlayQuakeWorld(core::Reelrun& app);  // "QW"
void PlayHexenWorld(core::Reelrun& app);  // "HW"
void PlayQuake2(core::Reelrun& app);      // "Q2"
void PlayCinematic(core::Reelrun& app);   // "CIN"
void PlaySin(core::Reelrun& app);         // "SIN"

}  // namespace launchers
