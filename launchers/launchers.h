// The launchers, one per demo type code. Each plays the demo of the command line with its
// game and ends the program; none returns.
#pragma once

namespace core {
class Session;
}

namespace launchers {

void PlayQuake(core::Session& app);       // "Q1"
void PlayHexen2(core::Session& app);      // "H2"
void PlayQuakeWorld(core::Session& app);  // "QW"
void PlayHexenWorld(core::Session& app);  // "HW"
void PlayQuake2(core::Session& app);      // "Q2"
void PlayCinematic(core::Session& app);   // "CIN"
void PlaySin(core::Session& app);         // "SIN"
void PlayMultiviewDemo(core::Session& app);  // "MVD"

}  // namespace launchers
