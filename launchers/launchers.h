// The launchers, one per demo type code. Each plays the demo of the command line with its
// game and ends the program; none returns.
#pragma once

namespace launchers {

class Session;

void PlayQuake(launchers::Session& app);       // "Q1"
void PlayHexen2(launchers::Session& app);      // "H2"
void PlayQuakeWorld(launchers::Session& app);  // "QW"
void PlayHexenWorld(launchers::Session& app);  // "HW"
void PlayQuake2(launchers::Session& app);      // "Q2"
void PlayCinematic(launchers::Session& app);   // "CIN"
void PlaySin(launchers::Session& app);         // "SIN"
void PlayMultiviewDemo(launchers::Session& app);  // "MVD"
void PlayQuake2Multiview(launchers::Session& app);  // "MVD2"

}  // namespace launchers
