// What Q2PRO does with its command line, the scripts it executes and the demos they play, by the
// rules of its source (github.com/skullernet/q2pro), so that the fake game plays a staged demo the
// way Q2PRO would or would not:
// - the search path (common/files.c setup_base_paths, setup_game_paths): the home folder's
//   <game> ahead of the base folder's, a mod ("game") ahead of baseq2; the Unix build's home is
//   $HOME/.q2pro (meson_options.txt), the Windows build has none (windows/system.c);
// - the command line's "+" commands run in order; "exec" runs the first file of that name on the
//   search path;
// - the command buffer splits at a line break or a ';' outside quotes, and a command inserted
//   while it runs goes first (common/cmd.c Cbuf_Execute, Cbuf_InsertText); "$name" outside quotes
//   is the variable's value when the command runs (Cmd_MacroExpandString); "//" starts a comment;
// - "set", "inc" and "dec" (common/cvar.c Cvar_Inc_f), and "if A OP B [then] C [else D]" with
//   ==, !=, <, <=, >, >= (numbers when both are, text otherwise), which inserts the branch
//   (Cmd_If_f);
// - "demomap NAME" empties nextserver and, for a ".dm2" there as demos/NAME, runs
//   `demo "NAME" compat` (server/commands.c SV_Map, server/init.c SV_ParseMapCmd);
// - "demo NAME" opens demos/NAME, then with ".dm2" added; a file that begins "MVD2" goes to
//   "mvdplay" (client/demo.c CL_PlayDemo_f); a leading '/' names a path from the game's root;
// - at a client demo's end, "cl_demowait 1" stays on its last frame; otherwise nextserver runs
//   (and is emptied), and when it is empty the game leaves the demo for its console
//   (finish_demo);
// - "mvdplay [-l loops] [-n name] [-r chan] FILE..." opens each as demos/FILE, then with
//   ".mvd2" added (server/mvd/client.c MVD_Play_f); each level of the demo after the first, and
//   the end of the play list, move the viewer on with a "changing", which runs cl_changemapcmd
//   (server/mvd/parse.c MVD_ChangeLevel, game.c MVD_SwitchChannel, client/main.c CL_Changing_f);
//   after the last the game stays in the MVD waiting room: there is no quit of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Q2proPlayback {
    std::string opened;      // what it opened, under the folder that held it: "baseq2/demos/x"
    bool found = false;      // whether a demo was opened
    bool multiview = false;  // played by mvdplay
    // "quit", "stays in the console", "stays on the last frame", "stays in the waiting room", or
    // "quit after level N of M" when the game quit before the demo was over.
    std::string at_the_end;
};

// Follows the "+" commands of the command line (each a command and its words) in a game started
// in `base`, with the home folder `home` (empty: none).
Q2proPlayback FollowQ2proStartUp(const std::filesystem::path& base,
                                 const std::filesystem::path& home,
                                 const std::vector<std::string>& plus_commands);

// The levels of a multi-view demo: the messages that begin with its server data, up to the end.
int MultiviewLevels(const std::string& demo);
