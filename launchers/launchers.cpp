// The launchers: the common steps plus what each game needs beyond them.
#include "launchers/launchers.h"

#include "core/dir_name.h"
#include "core/join_path.h"
#include "core/lower_case.h"
#include "demos/demo_details.h"
#include "games/engines.h"
#include "launchers/session.h"
#include "launchers/launch_protocol.h"
#include "launchers/quakeworld_demo.h"
#include "launchers/recorded_game_dir.h"
#include "platform/platform.h"

namespace launchers {

using games::Game;

namespace {

constexpr int kPakSlots = 9;

// HexenWorld and Quake II cinematics: the common steps and nothing else.
[[noreturn]] void play_plain(launchers::Session& app, const LaunchPlan& plan, const std::string& args) {
    Launch launch(app, plan);
    launch.check_set_up(plan.record);
    launch.stage();
    launch.enter(plan.record);
    launch.play(plan.record, args);
    launch.finish();
}

// Quake II and Sin: the game directory the demo was recorded in is set with "+set game", which
// the engines read before their file system starts. (A later "+game" makes Yamagi Quake II restart
// its renderer once the demo has begun, and the hidden window pauses the demo for good.)
[[noreturn]] void play_recorded_game_dir(launchers::Session& app, const LaunchPlan& plan) {
    Launch launch(app, plan);
    launch.check_set_up(plan.record);
    launch.stage();
    launch.enter(plan.record);
    app.game_dir = ReadRecordedGameDir(launch.staged_demo());
    // No recorded game directory: the base game, without a bare "game" the game would answer.
    const std::string game_argument = app.game_dir.empty() ? "" : " +set game " + app.game_dir;
    launch.play(plan.record, game_argument + " +exec dm2_play.cfg");
    launch.finish();
}

// Stages Quake's support pak, whose quake.rc starts no demo loop of the game's own, into the
// lowest of the slots pak<first>.pak to pak9.pak in `folder` (ending with a separator) that no
// file takes in any letter case: the game loads a folder's paks up to the first one missing, the
// last loaded first, so that slot comes ahead of the folder's own paks and files.
void stage_support_pak(Launch& launch, const std::string& folder, int first) {
    for (int n = first; n <= kPakSlots; ++n) {
        const std::string name = "pak" + std::to_string(n) + ".pak";
        const std::string slot = folder + name;
        if (core::LowerCase(platform::find_file_name(slot)) == name) continue;
        launch.changes().copy(launch.support("rr-file1.bak"), slot);
        launch.also_remove(slot);
        return;
    }
    launch.abandon("Reelrun cannot play this Quake demo: the files pak" + std::to_string(first) +
                   ".pak to pak9.pak are all taken in the folder " + folder +
                   ". Reelrun needs one of them free while the demo plays.");
}

// The folder of the mod the player chose (ending with a separator), where it is there; empty
// without a mod, or when the "mod" is the base folder itself.
std::string chosen_mod_folder(Launch& launch, const std::string& base) {
    const std::string& mod = launch.app().game_dir;
    if (mod.empty() || core::LowerCase(mod) == base) return "";
    return launch.mod_folder(mod);
}

}  // namespace

// A Flatpak engine whose command names its own base folder (QuakeSpasm's) cannot be told where
// the data is: the data's packs are staged beside the demo for the run, in the slots they have
// there, from pak0.pak up to the first one missing, as the game loads them.
void stage_data_packs(Launch& launch) {
    const games::GameInstall& game = launch.app().install(Game::Q);
    const games::Engine engine = games::EngineOf(Game::Q, game);
    if (!engine.sandboxed || !engine.base_folder_option.empty() || !game.DataApart()) return;
    const std::string data = core::JoinPath(game.Data, "id1");
    for (int n = 0; n <= kPakSlots; ++n) {
        const std::string name = "pak" + std::to_string(n) + ".pak";
        const std::string pack = platform::find_file_name(core::JoinPath(data, name));
        if (pack.empty()) break;
        launch.changes().copy(core::JoinPath(data, pack), launch.staged(name));
        launch.also_remove(launch.staged(name));
    }
}

void PlayQuake(launchers::Session& app) {
    Launch launch(app, {Game::Q, "id1", "dem", true});
    launch.check_set_up(Game::Q);
    launch.stage();
    stage_data_packs(launch);
    // A user folder holds no packs of the game's: the engine reads its pak0.pak first.
    stage_support_pak(launch, launch.staged(""), launch.stages_in_user_folder() ? 0 : 1);
    // A mod's folder comes ahead of id1 on the game's search path, so its own quake.rc (loose or
    // in one of its paks) would run instead, and its "startdemos" line, coming after the staged
    // script, would stop the loop that quits the game. The support pak goes there as well.
    if (const std::string mod_folder = chosen_mod_folder(launch, "id1"); !mod_folder.empty()) {
        stage_support_pak(launch, mod_folder, 0);
        // DarkPlaces reads a folder's own files before its paks: a loose quake.rc of the mod's
        // waits aside meanwhile, and the same start-up script without a loop takes its place.
        const std::string own_script = platform::find_file_name(mod_folder + "quake.rc");
        if (!own_script.empty()) {
            const std::string script = mod_folder + own_script;
            launch.changes().copy(launch.support("rr-file2.bak"), script);
            launch.also_remove(script);
        }
    }
    launch.enter(Game::Q);
    launch.play(Game::Q, app.mod_argument + " +exec dem_play.cfg -nojoy -noipx");
    launch.finish();
}

void PlayHexen2(launchers::Session& app) {
    // The mission pack's executable (h2mp.exe, glh2mp.exe, in any letter case) reads its data
    // from "portals".
    const bool mission_pack = core::LowerCase(app.install(Game::H2).Exe).ends_with("mp.exe");
    Launch launch(app, {Game::H2, mission_pack ? "portals" : "data1", "dem", true});
    launch.check_set_up(Game::H2);
    launch.stage();
    // Hexen II reads a folder's loose files before its paks, so Reelrun's hexen.rc wins whether
    // or not the folder has one; a loose one of the game's waits as hexen.bak meanwhile.
    const std::string rc = launch.staged("hexen.rc"), bak = launch.staged("hexen.bak");
    launch.changes().copy(launch.support("rr-file2.bak"), rc, bak);
    launch.also_remove(rc);
    // A mod's folder comes first on the game's search path, so a hexen.rc of the mod's (loose or
    // in its paks) would run instead, and its demo loop would keep the game from quitting: the
    // same script goes there, a loose one of the mod's waiting as hexen.bak.
    const std::string base = mission_pack ? "portals" : "data1";
    if (const std::string mod_folder = chosen_mod_folder(launch, base); !mod_folder.empty()) {
        const std::string own_script = platform::find_file_name(mod_folder + "hexen.rc");
        const std::string mod_rc = mod_folder + (own_script.empty() ? "hexen.rc" : own_script);
        launch.changes().copy(launch.support("rr-file2.bak"), mod_rc, mod_folder + "hexen.bak");
        launch.also_remove(mod_rc);
    }
    launch.enter(Game::H2);
    launch.play(Game::H2, app.mod_argument + " +exec dem_play.cfg -nojoy -noipx");
    launch.finish();
}

void PlayQuakeWorld(launchers::Session& app) {
    // The recorded version picks the client before anything is staged: each plays from its own
    // folder.
    app.quakeworld_version = ScanQuakeWorldVersion(*app.demo);
    const bool old_client = NeedsQuakeWorld21Client(app.quakeworld_version);
    const Game client = old_client ? Game::QW21 : Game::QW22;
    Launch launch(app, {client, "id1", "qwd", true});
    launch.check_set_up(client, old_client ? QuakeWorld21NotSetUpMessage()
                                           : QuakeWorld22NotSetUpMessage());
    launch.stage();
    launch.enter(client);
    // The end block makes the client quit when the demo is over; a player who stays in the game
    // gets the demo byte for byte.
    if (app.demo_end == games::DemoEnd::QuitGame) {
        launch.changes().begin_change(launch.staged_demo());
        PatchLoopBlock(launch.staged_demo(),
                       launch.support(std::string("data") + platform::separator() + "qwdloop.bin"));
        launch.changes().refresh(launch.staged_demo());
    }
    launch.play(client, " +exec qwd_play.cfg -nojoy");
    launch.finish();
}

namespace {

// The QuakeWorld clients of 1997, which know nothing of multi-view demos.
bool is_original_quakeworld_client(const std::string& exe) {
    const std::string name = core::LowerCase(exe);
    for (const char* original : {"qwcl.exe", "glqwcl.exe", "qwcl", "glqwcl"})
        if (name == original) return true;
    return false;
}

}  // namespace

// Multi-view demos play in today's QuakeWorld clients only. They quit at the demo's end through
// the quitting frame written over the staged copy's final frame; a demo that ends otherwise quits
// through the trigger the client runs then, which the playback script sets only where the player
// has none of their own.
void PlayMultiviewDemo(launchers::Session& app) {
    Launch launch(app, {Game::QW22, "id1", "mvd", true});
    launch.check_set_up(Game::QW22, MultiviewNotSetUpMessage());
    if (is_original_quakeworld_client(app.install(Game::QW22).Exe))
        launch.abandon(MultiviewNeedsCurrentClientMessage());
    launch.stage();
    launch.enter(Game::QW22);
    if (app.demo_end == games::DemoEnd::QuitGame) {
        launch.changes().begin_change(launch.staged_demo());
        PatchMultiviewEnd(launch.staged_demo());
        launch.changes().refresh(launch.staged_demo());
    }
    launch.play(Game::QW22, " +exec mvd_play.cfg -nojoy");
    launch.finish();
}

void PlayHexenWorld(launchers::Session& app) {
    play_plain(app, {Game::HW, "data1", "qwd", true}, " +exec qwd_play.cfg -nojoy");
}

// Quake II opens a demo as "demos/" + the name that "demomap" gives, and a cinematic as "video/" +
// the name; Sin, built on its engine, does the same.
void PlayQuake2(launchers::Session& app) {
    play_recorded_game_dir(app, {Game::Q2, "baseq2", "dm2", false, "demos"});
}

// Quake II multi-view demos play in Q2PRO's family only, from demos/ as "demo" and "mvdplay" open
// them. The demo does not change the game folder, so the one it was recorded in comes with
// "+set game" as for a client's demo. At the end of the play list Q2PRO stays, moving the viewer to
// its waiting room with a "changing" to the client, as it does at each of the demo's map changes:
// the script quits on the change that comes after the demo's last level, so the game learns how
// many levels the demo holds.
void PlayQuake2Multiview(launchers::Session& app) {
    Launch launch(app, {Game::Q2, "baseq2", "mvd2", false, "demos"});
    launch.check_set_up(Game::Q2, Quake2MultiviewNotSetUpMessage(),
                        games::PlaysQuake2MultiviewDemos);
    if (!games::PlaysQuake2MultiviewDemos(app.install(Game::Q2)))
        launch.abandon(Quake2MultiviewNeedsQ2proMessage(app.install(Game::Q2).Exe));
    launch.stage();
    launch.enter(Game::Q2);
    const demos::DemoDetails details =
        demos::ReadDemoDetails(demos::DemoSource(launch.staged_demo()), "MVD2");
    app.game_dir = core::IsPlainDirName(details.game_folder) ? details.game_folder : "";
    const std::string game_argument = app.game_dir.empty() ? "" : " +set game " + app.game_dir;
    launch.play(Game::Q2, game_argument + " +set reelrun_levels " +
                              std::to_string(details.more_levels + 1) + " +exec mvd2_play.cfg");
    launch.finish();
}

void PlayCinematic(launchers::Session& app) {
    play_plain(app, {Game::Q2, "baseq2", "cin", false, "video"}, " +exec cin_play.cfg");
}

void PlaySin(launchers::Session& app) {
    play_recorded_game_dir(app, {Game::SIN, "base", "dm2", false, "demos"});
}

}  // namespace launchers
