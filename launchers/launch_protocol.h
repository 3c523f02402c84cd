// The steps every launcher takes: check that the game is set up, stage the demo and its
// configuration, enter the game's folder, play and wait, then hide the splash, clean up and end.
#pragma once

#include <optional>
#include <string>

#include "games/engines.h"
#include "launchers/session.h"
#include "platform/platform.h"
#include "launchers/game_dir_changes.h"

namespace launchers {

inline constexpr const char* kAlreadyPlayingMessage =
    "A demo of this game is already playing. Reelrun can play this one once that game has ended.";

// A demo of a game that is not set up, and the way out: Options, from the desktop's menu of
// programs (platform::programs_menu).
std::string NotSetUpMessage();

// A QuakeWorld demo whose client is not set up: which one it needs.
std::string QuakeWorld21NotSetUpMessage();
std::string QuakeWorld22NotSetUpMessage();

// A multi-view demo when no QuakeWorld 2.2 client is set up, or only the one of 1997.
std::string MultiviewNotSetUpMessage();
std::string MultiviewNeedsCurrentClientMessage();

// A Quake II multi-view demo when Quake II is not set up, or set up with an engine that cannot
// play it (`program`, its file name).
std::string Quake2MultiviewNotSetUpMessage();
std::string Quake2MultiviewNeedsQ2proMessage(const std::string& program);

// The support file staged as the playback script of a demo type: "<ext>-cfg.txt" quits the game at
// the demo's end, "<ext>-stay-cfg.txt" leaves the player in it.
std::string PlaybackTemplate(const std::string& extension, games::DemoEnd demo_end);

// A game that ends with a failure within so many seconds did not get to play: it is told.
inline constexpr double kFailedAtOnceSeconds = 5;
// "Quake (quakespasm) ended at once with exit status 1. The last lines it printed:" and them.
std::string FailedAtOnceMessage(const std::string& game, const std::string& program,
                                const platform::ProgramRun& run);

// A folder in a Flatpak app's own that is a link: nothing is staged through it.
std::string SandboxLinkMessage(const std::string& link);

// The game's data folder refused the demo: which folder, and the way out.
std::string CannotWriteMessage(std::string data_folder);

// Where one demo type is staged, under which names, and with which command line.
struct LaunchPlan {
    games::Game record;
    std::string staging;    // the game's data folder, e.g. "id1"
    std::string extension;  // "dem", "qwd", "mvd", "dm2", "mvd2" or "cin"
    bool template_first;    // copy the configuration before the demo
    // The folder inside the data folder that the game opens demos of this type from ("demos",
    // "video"); empty: the data folder itself. Made for the run when it is not there.
    std::string demo_folder = "";
};

// A launch in progress: the paths of one plan and the changes made so far.
class Launch {
public:
    Launch(launchers::Session& app, LaunchPlan plan);

    // Step 1. A game that has no folder yet is offered as Reelrun finds it on this machine (only
    // programs that `plays` accepts, when given): Yes saves its location and plays; otherwise (or
    // when nothing is found) the program ends with the not-set-up message (or `message`). Ends
    // with a message naming the path when the game's program or its data folder is not there;
    // whatever this launch staged so far is removed first.
    void check_set_up(games::Game record, const std::string& message = NotSetUpMessage(),
                      bool (*plays)(const games::GameInstall&) = nullptr);
    // Step 2: chooses the folder to stage in (the plan's data folder; when the system refuses
    // writes there, the engine's user folder that it searches ahead of the data, made when
    // missing), claims the game and its folder for this run (ending the program with a message
    // when another run, of any copy of Reelrun, plays in that folder), puts right what a cut-off
    // run of the game left, then
    // copies the demo (inflated when compressed) to "tempdemo.<ext>" (in the plan's demo folder,
    // made when missing) and the
    // playback script (PlaybackTemplate) to "<ext>_play.cfg" in the staging folder, in the plan's order,
    // each change written to the game's run journal.
    void stage();
    // Step 3: makes the folder that holds `record`'s data folders the current directory.
    void enter(games::Game record);
    // Step 4: starts `record`'s executable with `arguments` (after the engine's option that names
    // its data, when that is apart from the program) and waits for it to exit.
    void play(games::Game record, const std::string& arguments);
    // Steps 5 to 7: hides the splash, removes the staged demo and configuration (and whatever the
    // launcher names in `extra`, in that order, then a demo folder this run made) and ends the
    // program; on the way out the changes' undo tries again what an earlier run left. A game that
    // failed at once (FailedAtOnceMessage) is then told, and the program ends with status 1.
    [[noreturn]] void finish();

    // Undoes what was staged, hides the splash, shows `message` and ends with status 1.
    [[noreturn]] void abandon(const std::string& message);

    // Paths inside the staging folder of the plan's game.
    std::string staged(const std::string& name) const;
    // The folder, ending with a separator, where a mod `mod` of the game gets the files staged
    // for it: the mod's folder that the engine searches first, in its folder in the home or
    // beside the data; when the staging is in the engine's folder in the home, there, made when
    // missing. Empty when the mod is in none of the folders the game searches.
    std::string mod_folder(const std::string& mod);
    // True when this run stages in the engine's user folder, whose packs start at pak0.pak.
    bool stages_in_user_folder() const { return !user_folder_.empty(); }
    std::string staged_demo() const;
    std::string staged_config() const { return staged(plan_.extension + "_play.cfg"); }
    // A support file beside the program.
    std::string support(const std::string& relative) const;

    launchers::Session& app() { return app_; }
    GameDirChanges& changes() { return changes_; }
    // Further files of this run removed after the demo and configuration, in order.
    void also_remove(const std::string& path) { extra_removals_.push_back(path); }

private:
    void choose_staging_folder();
    // A Flatpak engine's: the folder under ~/.var/app/<id> its engine searches.
    void choose_sandbox_folder(const games::Engine& engine);
    // Step 1 for a Flatpak engine: flatpak and the app are there, and the game's data is where
    // the engine will see it.
    void check_flatpak_set_up(games::Game record);
    // The mod's folder in the engine's folder in the home; empty when the engine has none.
    std::string mod_folder_in_home(const std::string& mod) const;
    void claim_game();
    // Step 2 after the claim: the copies.
    void stage_files();
    // Offers the best program found for `record` that `plays` accepts (any without it); true when
    // the user took it (it is saved).
    bool use_found_game(games::Game record, bool (*plays)(const games::GameInstall&));

    launchers::Session& app_;
    LaunchPlan plan_;
    // Held until the changes are undone or cleaned up (members go in reverse order).
    std::optional<platform::ProcessLock> claim_;
    std::optional<platform::ProcessLock> folder_claim_;
    GameDirChanges changes_;
    std::vector<std::string> extra_removals_;
    std::string made_demo_folder_;  // the demo folder, when this run made it
    std::string staging_folder_;    // where the plan's data folder's files go; chosen by stage
    std::string claimed_folder_;    // the folder holding it, claimed for the run
    std::string user_folder_;       // the engine's user folder, when the staging is there
    std::vector<std::string> made_folders_;  // folders this run made for its files, in order
    std::string failed_at_once_;    // the message of a game that failed at once, once it ended
};

}  // namespace launchers
