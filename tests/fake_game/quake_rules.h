// What Quake and Hexen II do with a playback script they execute and with the demo loop when the
// demo ends, by the rules of their engines' source (QuakeSpasm's cl_demo.c, host_cmd.c, cl_main.c,
// cmd.c and console.c for Quake; Hammer of Thyrion's for Hexen II), so that the fake game plays
// a staged demo the way the real game would or would not:
// - the command buffer is split at a line break or at a ';' outside quotes; a command inserted
//   while the buffer runs goes before what is left of it (Cbuf_InsertText); words are split at
//   blanks, "..." is one word and "//" starts a comment (COM_Parse);
// - "alias name text" defines a command that inserts its text;
// - "startdemos" keeps up to eight names of up to 15 characters; when no demo plays and the loop
//   is not stopped, it starts the loop at its first name;
// - "demos" restarts a stopped loop at the second name (after leaving what plays);
// - the loop's next step inserts "playdemo <name>\n" and moves on; with no name there it stops;
// - "playdemo" with other than one word prints its usage; otherwise it leaves what plays and
//   opens the demo (".dem" added when the name has no extension), stopping the loop when it
//   cannot; playing takes the keys from console and menu;
// - "disconnect" leaves what plays;
// - "toggleconsole" opens the console, or when it is open (or forced open on an empty screen)
//   closes it to the game, or to the main menu when nothing plays;
// - "quit" ends the game, unless it must ask first: Quake asks "really quit?" unless the console
//   has the keys; Hexen II asks only while a demo or game plays and the console does not have them;
// - when a demo has played to its end (every recording ends with the server's disconnect), the
//   loop takes its next step; when the loop is stopped, the game leaves the demo.
// Ironwail (its host.c Host_EndGame, cl_demo.c CL_PlayDemo_f, cl_main.c CL_NextDemo, host_cmd.c
// Host_Startdemos_f) changes three of these:
// - "startdemos", when it starts the loop, also queues "menu_main", which runs after the loop's
//   first "playdemo": the main menu has the keys over the demo;
// - "playdemo" takes a second word, whether the loop goes on at the demo's end (a number not 0);
//   the loop's step passes 1; with fewer than one name it prints its usage; it takes the keys
//   only from the console, and only outside the loop;
// - at the demo's end the loop takes its next step only when the demo was played with that word.
// The start-up (QuakeSpasm's host.c Host_Init, common.c COM_AddGameDirectory and COM_FindFile,
// cmd.c Cmd_Exec_f and Cmd_StuffCmds_f):
// - files are looked up along the search path: a mod's folder ("-game") before the base folder;
//   in each folder the paks pak0.pak, pak1.pak, ... up to the first one missing, the highest
//   first, then the folder's own files (Hexen II: the folder's own files before its paks);
// - the game starts by running "exec quake.rc" (Hexen II: "hexen.rc"); "exec" inserts a file's
//   text, and does nothing for a file that is nowhere on the search path;
// - "stuffcmds" inserts the command line's "+" commands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

enum class QuakeFamily { Quake, HexenII, Ironwail };

struct QuakePlayback {
    std::string opened;      // the demo the script left playing (or last tried), as named
    bool found = false;      // whether the data folder holds it
    // What happens when it has played: "quit", "asks whether to quit", "stays in the console",
    // "plays a demo again"; empty when no demo plays.
    std::string at_the_end;
    bool menu_over_the_demo = false;  // the main menu has the keys while the demo plays
};

// Runs `script` with the data folder as the whole search path.
QuakePlayback FollowQuakeScript(QuakeFamily family, const std::filesystem::path& data_folder,
                                const std::string& script);

// Starts the game in `game_folder` with the base data folder `base` ("id1", "data1", "portals"),
// the mod given with "-game" (empty: none) and the command line's "+" commands, each without its
// '+'. An engine with a folder in the home (`user_folder`, such as ~/.darkplaces) adds each game
// directory there right after the one in the game folder, so it is searched first (QuakeSpasm's
// COM_AddGameDirectory, DarkPlaces' FS_AddGameHierarchy).
QuakePlayback FollowQuakeStartUp(QuakeFamily family, const std::filesystem::path& game_folder,
                                 const std::string& base, const std::string& mod,
                                 const std::vector<std::string>& plus_commands,
                                 const std::filesystem::path& user_folder = {});
