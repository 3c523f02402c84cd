// The common launch steps.
#include "launchers/launch_protocol.h"

#include <algorithm>

#include "demos/demo_reader.h"
#include "games/engines.h"
#include "games/flatpak_engines.h"
#include "games/game_discovery.h"
#include "core/join_path.h"
#include "core/lower_case.h"
#include "launchers/run_journal.h"
#include "platform/platform.h"

namespace launchers {

Launch::Launch(launchers::Session& app, LaunchPlan plan) : app_(app), plan_(std::move(plan)) {}

using core::JoinPath;

std::string Launch::staged(const std::string& name) const {
    const std::string folder = staging_folder_.empty()
        ? JoinPath(app_.install(plan_.record).DataFolder(), plan_.staging)
        : staging_folder_;
    return JoinPath(folder, name);
}

void Launch::choose_staging_folder() {
    const games::GameInstall& game = app_.install(plan_.record);
    staging_folder_ = JoinPath(game.DataFolder(), plan_.staging);
    claimed_folder_ = game.DataFolder();
    const games::Engine engine = games::EngineOf(plan_.record, game);
    // A Flatpak engine sees its own folder alone, whoever may write the data's.
    if (engine.sandboxed) return choose_sandbox_folder(engine);
    if (!platform::folder_refuses_writes(staging_folder_)) return;
    // A data folder of root's (game-data-packager's) or a read-only library: the engine's own
    // folder in the player's home comes ahead of it on the engine's search path.
    const std::string home = platform::user_home(engine.home_of_account);
    const std::string user_folder =
        games::UserDataFolder(engine, home, plan_.staging, platform::separator());
    if (user_folder.empty()) return;  // the staging reports the refusal
    // The engine makes this folder itself on its first start, and keeps its settings there. A
    // home that refuses it too leaves the data folder, whose refusal the staging reports.
    // An account without a home of its own (nobody's /nonexistent) is one more that refuses.
    if (!platform::directory_exists(home)) return;
    const std::string engine_folder = JoinPath(home, engine.user_folder);
    try {
        if (!platform::directory_exists(engine_folder)) platform::make_directory(engine_folder);
    } catch (const platform::Failure& failure) {
        if (!platform::is_refusal_to_write(failure)) throw;
        return;
    }
    user_folder_ = engine_folder;
    staging_folder_ = user_folder;
    claimed_folder_ = user_folder_;
}

void Launch::choose_sandbox_folder(const games::Engine& engine) {
    // The app's folder and the one its engine searches, made as the app makes them on its first
    // start (and kept, as the app would keep them).
    const std::string home = platform::user_home();
    std::string folder = home;
    const std::string& rest = engine.user_folder;  // ".var/app/<id>/<folder>"
    // Everything in it is the app's: a link there may lead anywhere, and is never gone through.
    auto refuse_a_link = [&](const std::string& path) {
        if (const std::string link = SandboxLinkOnTheWay(path); !link.empty())
            abandon(SandboxLinkMessage(link));
    };
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = std::min(rest.find('/', at), rest.size());
        folder = JoinPath(folder, rest.substr(at, end - at));
        refuse_a_link(folder);
        if (!platform::directory_exists(folder)) platform::make_directory(folder);
        at = end + 1;
    }
    user_folder_ = folder;
    staging_folder_ = games::UserDataFolder(engine, home, plan_.staging, platform::separator());
    claimed_folder_ = user_folder_;
    refuse_a_link(staging_folder_);
    if (!plan_.demo_folder.empty()) refuse_a_link(staged(plan_.demo_folder));
}

std::string Launch::mod_folder_in_home(const std::string& mod) const {
    if (!user_folder_.empty()) return JoinPath(user_folder_, mod);
    const games::Engine engine = games::EngineOf(plan_.record, app_.install(plan_.record));
    if (!engine.per_data_folder) return "";
    return games::UserDataFolder(engine, platform::user_home(engine.home_of_account), mod,
                                 platform::separator());
}

std::string Launch::mod_folder(const std::string& mod) {
    const char sep = platform::separator();
    // The engine searches the mod's folder in the home ahead of the one beside the data.
    const std::string in_home = mod_folder_in_home(mod);
    if (!in_home.empty() && platform::directory_exists(in_home)) return in_home + sep;
    const std::string in_data = JoinPath(app_.install(plan_.record).DataFolder(), mod);
    if (!platform::directory_exists(in_data)) return "";
    if (user_folder_.empty()) return in_data + sep;
    changes_.make_directory(in_home);
    made_folders_.push_back(in_home);
    return in_home + sep;
}

std::string Launch::staged_demo() const {
    const std::string name = "tempdemo." + plan_.extension;
    if (plan_.demo_folder.empty()) return staged(name);
    return staged(plan_.demo_folder + platform::separator() + name);
}

std::string Launch::support(const std::string& relative) const {
    return app_.folders().support + platform::separator() + relative;
}

bool Launch::use_found_game(games::Game record, bool (*plays)(const games::GameInstall&)) {
    std::vector<games::FoundProgram> programs = games::ProgramsFor(games::FindGames(), record);
    if (plays != nullptr)
        std::erase_if(programs, [&](const games::FoundProgram& program) {
            games::GameInstall found;
            found.Path = program.path;
            games::SplitInstallPath(found, platform::separator());
            return !plays(found);
        });
    if (programs.empty()) return false;
    const std::string title = games::GameTitleOf(record);
    platform::splash_hide();
    if (!platform::ask_yes_no("Reelrun found " + title + " in " +
                              games::DescribeFound(programs.front()) + ". Use it for " + title +
                              " demos?"))
        return false;
    games::GameInstall& game = app_.install(record);
    const std::string settings = app_.folders().settings + platform::separator() + games::kSettingsFile;
    game.Path = programs.front().path;
    games::SplitInstallPath(game, platform::separator());
    platform::ini_write(games::kSettingsSection, games::SettingsKeyOf(record), game.Path, settings);
    // An engine apart from its data: where the data is (and no data folder of an earlier setting).
    if (!programs.front().data.empty() || !game.Data.empty()) {
        game.Data = programs.front().data;
        platform::ini_write(games::kSettingsSection,
                            std::string(games::SettingsKeyOf(record)) + games::kDataKeySuffix,
                            game.Data, settings);
    }
    return true;
}

void Launch::check_set_up(games::Game record, const std::string& message,
                          bool (*plays)(const games::GameInstall&)) {
    const games::GameInstall& game = app_.install(record);
    if (game.Dir.empty() && !use_found_game(record, plays)) abandon(message);
    if (games::FlatpakEngineOf(game)) return check_flatpak_set_up(record);
    // Mistakes in the location, named with the way out before anything is staged.
    const std::string fix = std::string(". Check the location of ") + games::GameTitleOf(record) +
                            " in Reelrun Options.";
    if (!platform::file_exists(game.Path))
        abandon("Reelrun cannot find the game's program " + game.Path + fix);
    const std::string data_folder = JoinPath(game.DataFolder(), plan_.staging);
    if (!platform::directory_exists(data_folder))
        abandon("Reelrun cannot find the folder " + data_folder +
                (game.DataApart() ? "" : " beside " + game.Exe) + fix);
}

void Launch::check_flatpak_set_up(games::Game record) {
    const games::GameInstall& game = app_.install(record);
    const games::FlatpakEngine flatpak = *games::FlatpakEngineOf(game);
    const games::FlatpakApp& app = *games::FlatpakAppOf(flatpak.id);
    const std::string name = std::string(app.engine) + " (Flatpak)";
    const std::string fix = std::string(". Check the location of ") + games::GameTitleOf(record) +
                            " in Reelrun Options.";
    if (games::FindFlatpakProgram(games::PathFolders()).empty())
        abandon("Reelrun cannot find the flatpak program, which starts " + name +
                ": install Flatpak, or choose another program" + fix);
    const std::string home = platform::user_home();
    if (!platform::directory_exists(
            games::FlatpakAppFolder(flatpak, home, games::kSystemFlatpakFolder)))
        abandon("Reelrun cannot find " + name + " (" + flatpak.id + ") in " +
                (flatpak.per_user ? "your" : "the system's") + " Flatpak installation" + fix);
    if (game.DataApart()) {
        const std::string data_folder = JoinPath(game.Data, plan_.staging);
        if (!platform::directory_exists(data_folder))
            abandon("Reelrun cannot find the folder " + data_folder + fix);
        return;
    }
    // Without data apart the engine plays what its sandbox holds.
    const std::string sandbox = JoinPath(games::SandboxHome(flatpak, home), app.sandbox_folder);
    if (!platform::file_exists(JoinPath(sandbox, games::DataMarkerOf(record))))
        abandon(name + " plays " + games::GameTitleOf(record) +
                " from its own folder, and the game's data is not there: copy the game's " +
                plan_.staging + " folder (with its pak0.pak) into " + sandbox +
                ", or enter the folder that holds it in Reelrun Options.");
}

void Launch::claim_game() {
    const std::string folder = JournalFolder(app_.folders().state);
    const std::string name = games::SettingsKeyOf(plan_.record);
    platform::make_directory(folder);
    auto claim = platform::ProcessLock::try_acquire(ClaimPath(folder, name));
    if (!claim) abandon(kAlreadyPlayingMessage);
    claim_.emplace(std::move(*claim));
    // The game's folder itself, for every copy of Reelrun and every user: another game staged
    // in the same folder (Quake and QuakeWorld in one), or another Reelrun's run of this game.
    auto folder_claim = platform::ProcessLock::try_acquire_folder(claimed_folder_);
    if (!folder_claim) abandon(kAlreadyPlayingMessage);
    folder_claim_.emplace(std::move(*folder_claim));
    // Runs cut off in this folder after this program's start-up looked (their games were still
    // playing then), of this game or of another that shares the folder, are put right before
    // anything is staged. What the system will not let go of yet moves into this run's journal,
    // to be tried again when it ends: a record is never replaced by one that leaves it out.
    const std::string& game_folder = claimed_folder_;
    EarlierRuns earlier = ReplayJournalsInFolder(
        folder, platform::folder_identity(game_folder).value_or(""), name);
    if (earlier.own_held) abandon(kAlreadyPlayingMessage);
    changes_.keep_journal(JournalPath(folder, name), game_folder);
    changes_.inherit(earlier.kept, earlier.game_folders);
    for (const std::string& journal : earlier.journals) platform::delete_file(journal);
    // Each line once a start: the start-up may have said the same a moment ago.
    std::vector<std::string> news;
    for (const std::string& line : earlier.left) {
        auto& told = app_.leftovers_reported;
        if (std::find(told.begin(), told.end(), line) != told.end()) continue;
        told.push_back(line);
        news.push_back(line);
    }
    const std::string left = LeftBehindMessage(news);
    if (!left.empty()) platform::show_message(left);
}

void Launch::stage() {
    choose_staging_folder();
    claim_game();
    try {
        if (!user_folder_.empty() && !platform::directory_exists(staging_folder_)) {
            changes_.make_directory(staging_folder_);
            made_folders_.push_back(staging_folder_);
        }
        stage_files();
    } catch (const platform::Failure& failure) {
        if (!platform::is_refusal_to_write(failure)) throw;
        abandon(CannotWriteMessage(staged("")));
    }
}

std::string PlaybackTemplate(const std::string& extension, games::DemoEnd demo_end) {
    // A QuakeWorld demo's script is the same either way: its end block makes the client quit.
    if (demo_end == games::DemoEnd::StayInGame && extension != "qwd")
        return extension + "-stay-cfg.txt";
    return extension + "-cfg.txt";
}

namespace {

// "Please run 'Reelrun Options' from the Start menu"
std::string run_options() {
    return std::string("Please run 'Reelrun Options' from ") + platform::programs_menu();
}

}  // namespace

std::string NotSetUpMessage() {
    return "You have not set up reelrun for demos of this type. " + run_options() + '.';
}

std::string QuakeWorld21NotSetUpMessage() {
    return "This QuakeWorld demo was recorded by a server older than version 2.20; only the "
           "QuakeWorld 2.1 client plays it, and you have not set it up. " +
           run_options() + " and enter the location of QuakeWorld 2.1.";
}

std::string QuakeWorld22NotSetUpMessage() {
    return "This QuakeWorld demo needs the QuakeWorld 2.2 client (or a current one such as ezQuake "
           "or FTE), and you have not set it up. " +
           run_options() + " and enter its location under QuakeWorld 2.2.";
}

std::string MultiviewNotSetUpMessage() {
    return "This is a multi-view QuakeWorld demo (.mvd), which only a current QuakeWorld client "
           "such as ezQuake or FTE plays, and you have not set one up. " +
           run_options() + " and enter its location under QuakeWorld 2.2.";
}

std::string MultiviewNeedsCurrentClientMessage() {
    return "This is a multi-view QuakeWorld demo (.mvd), which the QuakeWorld client of 1997 "
           "cannot play. Please install a current QuakeWorld client such as ezQuake or FTE, run "
           "'Reelrun Options' from " +
           std::string(platform::programs_menu()) + " and enter its location under QuakeWorld 2.2.";
}

std::string Quake2MultiviewNotSetUpMessage() {
    return "This is a Quake II multi-view demo (.mvd2), which only Q2PRO plays, and you have not "
           "set up Quake II. Please install Q2PRO, run 'Reelrun Options' from " +
           std::string(platform::programs_menu()) + " and enter its location under Quake II.";
}

std::string Quake2MultiviewNeedsQ2proMessage(const std::string& program) {
    return "This is a Quake II multi-view demo (.mvd2), which only Q2PRO plays; the Quake II "
           "program set up in Reelrun (" +
           program + ") cannot. Please install Q2PRO, run 'Reelrun Options' from " +
           platform::programs_menu() + " and enter its location under Quake II.";
}

std::string SandboxLinkMessage(const std::string& link) {
    return "Reelrun does not put the demo into " + link +
           ": it is a link, which the Flatpak app may have made to lead to files of yours. Remove "
           "the link; the app makes its folder again when it starts.";
}

std::string CannotWriteMessage(std::string data_folder) {
    if (data_folder.ends_with(platform::separator())) data_folder.pop_back();
    const std::string start = "Reelrun cannot write to " + data_folder +
                              ", where it must put the demo while it plays. ";
    if (core::LowerCase(data_folder).find("program files") != std::string::npos)
        return start +
               "Windows protects folders under Program Files: move the game to a folder of your "
               "own (such as C:\\Games), or give your Windows account the right to change this "
               "folder.";
    return start +
           "The folder is read-only, or your user account may not change it: make it "
           "writable, or move the game to a folder of your own.";
}

void Launch::stage_files() {
    if (!plan_.demo_folder.empty() && !platform::directory_exists(staged(plan_.demo_folder))) {
        made_demo_folder_ = staged(plan_.demo_folder);
        changes_.make_directory(made_demo_folder_);
    }
    const std::string config = support(PlaybackTemplate(plan_.extension, app_.demo_end));
    // A compressed demo is staged inflated, as the plain demo it holds.
    auto copy_demo = [&] {
        demos::DemoReader demo(*app_.demo);
        changes_.write_from([&](char* buffer, std::size_t size) { return demo.read(buffer, size); },
                            staged_demo());
    };
    if (plan_.template_first) {
        changes_.copy(config, staged_config());
        copy_demo();
    } else {
        copy_demo();
        changes_.copy(config, staged_config());
    }
}

void Launch::enter(games::Game record) {
    const games::GameInstall& game = app_.install(record);
    if (const auto flatpak = games::FlatpakEngineOf(game))
        return platform::set_current_dir(games::SandboxHome(*flatpak, platform::user_home()));
    platform::set_current_dir(game.DataFolder());
}

void Launch::play(games::Game record, const std::string& arguments) {
    const games::GameInstall& game = app_.install(record);
    const games::Engine engine = games::EngineOf(record, game);
    const auto flatpak = games::FlatpakEngineOf(game);
    // The sandbox sees the data's folder only when granted, read-only; the host's /usr only
    // under /run/host, never at its own path. An engine that cannot be told where the data is
    // got its packs staged instead.
    std::string data = game.Data, grant;
    if (flatpak && game.DataApart() && !engine.base_folder_option.empty()) {
        const bool in_usr = data == "/usr" || data.starts_with("/usr/");
        grant = in_usr ? "--filesystem=host-os:ro" : games::ReadOnlyGrant(data);
        if (in_usr) data = "/run/host" + data;
    }
    platform::ProgramRun run;
    if (!flatpak) {
        std::string data_option;
        if (game.DataApart() && !engine.base_folder_option.empty())
            data_option = " " + engine.base_folder_option + " \"" + data + "\"";
        run = platform::run_and_wait(game.Dir, game.Exe, data_option + arguments);
    } else {
        // Word by word: the data folder's name reaches Flatpak and the engine as it is.
        std::vector<std::string> words{"run", flatpak->per_user ? "--user" : "--system"};
        if (!grant.empty()) words.push_back(grant);
        words.push_back(flatpak->id);
        if (game.DataApart() && !engine.base_folder_option.empty()) {
            words.push_back(engine.base_folder_option);
            words.push_back(data);
        }
        for (std::string& word : platform::argument_words(arguments)) words.push_back(std::move(word));
        const std::string program = games::FindFlatpakProgram(games::PathFolders());
        const std::size_t cut = program.find_last_of(platform::separator());
        run = platform::run_and_wait(program.substr(0, cut), program.substr(cut + 1), words);
    }
    app_.game_played = true;
    app_.game_seconds = run.seconds;
    if (run.failed && run.seconds < kFailedAtOnceSeconds)
        failed_at_once_ = FailedAtOnceMessage(games::GameTitleOf(record), game.Exe, run);
}

void Launch::finish() {
    platform::splash_hide();
    changes_.remove(staged_demo());
    changes_.remove(staged_config());
    for (const std::string& path : extra_removals_) changes_.remove(path);
    if (!made_demo_folder_.empty()) changes_.remove_directory(made_demo_folder_);
    for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder)
        changes_.remove_directory(*folder);
    if (!failed_at_once_.empty()) {
        platform::show_message(failed_at_once_);
        platform::end_program(1);
    }
    platform::end_program(0);
}

std::string FailedAtOnceMessage(const std::string& game, const std::string& program,
                                const platform::ProgramRun& run) {
    std::string message = game + " (" + program + ") ended at once with " + run.how;
    std::string output = run.last_output;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
        output.pop_back();
    if (output.empty()) return message + ", and printed nothing.";
    // The lines as the message shows them, each ended by a carriage return.
    std::string lines;
    for (char c : output) {
        if (c == '\r') continue;
        lines += c == '\n' ? '\r' : c;
    }
    return message + ". The last lines it printed:\r" + lines;
}

void Launch::abandon(const std::string& message) {
    changes_.undo();
    platform::splash_hide();
    platform::show_message(message);
    platform::end_program(1);
}

}  // namespace launchers
