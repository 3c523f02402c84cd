// What Quake II (and Sin, built on its engine) does with a configuration it executes, by the rules
// of its released source code, so that the fake game plays a staged demo the way the real game
// would or would not:
// - commands end at a line break or ';', and "//" starts a comment (Cbuf_Execute, COM_Parse);
// - "map", "gamemap" and "demomap" empty the nextserver variable, or set it to gamemap and the
//   text after a '+' in the name (SV_Map); a leading '*' and a "$spawnpoint" are dropped;
// - a name ending in ".dm2" is a demo, opened as "demos/" + name (SV_BeginDemoserver); one ending
//   in ".cin" a cinematic, opened as "video/" + name (SCR_PlayCinematic);
// - "set" sets a variable;
// - when the demo or cinematic ends, the server runs nextserver, or "killserver" when it is empty
//   (SV_Nextserver), which leaves the game in its console.
// Paths are resolved as Windows does, by their text: "demos/../x" is "x", whether or not "demos"
// exists, and letter case does not matter. (Engines on Linux need every folder of the path; the
// engine tests play the staged files with a real one there.)
#pragma once

#include <filesystem>
#include <string>

struct Quake2Playback {
    std::string opened;      // what the game opened, relative to the data folder; empty: nothing
    bool found = false;      // whether that file is there
    std::string at_the_end;  // the command run when it ends: "quit", "killserver", ...
};

Quake2Playback FollowQuake2Script(const std::filesystem::path& data_folder,
                                  const std::string& script);
