// The Options dialog's layout and handlers.
#include "dialogs/options_dialog.h"

#include <array>

#include "core/lower_case.h"
#include "platform/platform.h"

namespace dialogs {

// The form's vocabulary, from the platform contract.
using platform::Kind;
using platform::Control;
using platform::Layout;
using platform::Frame;
using platform::Event;
using platform::FormView;
using platform::kCancelButton;
using platform::kDefaultButton;

namespace {

using O = OptionsDialog;

// One game's row: its box, the key it is saved under, its Browse button and file dialog title,
// the folder beside the program where the game keeps its data, and a usual program name.
struct LocationRow {
    int box;
    games::Game game;
    const char* key;
    int browse;
    const char* title;
    const char* data_folder;
    const char* program;
};

// In the order Load fills the boxes and Save writes the keys.
constexpr std::array<LocationRow, 7> kRows{{
    {O::QuakeBox, games::Game::Q, "Quake1", O::QuakeBrowse, "Location of Quake", "id1",
     "quake.exe"},
    {O::QuakeWorld22Box, games::Game::QW22, "QW-2.2", O::QuakeWorld22Browse,
     "Location of QuakeWorld 2.2", "id1", "ezquake.exe"},
    {O::QuakeWorld21Box, games::Game::QW21, "QW-2.1", O::QuakeWorld21Browse,
     "Location of QuakeWorld 2.1", "id1", "qwcl.exe"},
    {O::Quake2Box, games::Game::Q2, "Quake2", O::Quake2Browse, "Location of Quake II", "baseq2",
     "quake2.exe"},
    {O::Hexen2Box, games::Game::H2, "Hexen2", O::Hexen2Browse, "Location of Hexen II", "data1",
     "h2.exe"},
    {O::HexenWorldBox, games::Game::HW, "HW", O::HexenWorldBrowse, "Location of HexenWorld",
     "data1", "hwcl.exe"},
    {O::SinBox, games::Game::SIN, "Sin", O::SinBrowse, "Location of Sin", "base", "sin.exe"},
}};

std::string problem_with(const LocationRow& row, const std::string& path) {
    if (path.empty()) return "";
    const std::string game = games::GameTitleOf(row.game);
    if (platform::directory_exists(path))
        return game + ": " + path + " is a folder. Choose the game's program file in it, such as " +
               row.program + ".";
    if (!platform::file_exists(path)) return game + ": there is no file " + path + ".";
    // Split as the launcher splits it, so that what passes here plays.
    games::GameInstall location;
    location.Path = path;
    location.Exe = path;
    games::SplitInstallPath(location, platform::separator());
    std::string data = location.Dir;
    if (!data.empty() && !data.ends_with(platform::separator()) && !data.ends_with('/'))
        data += platform::separator();
    data += row.data_folder;
    if (!platform::directory_exists(data))
        return game + ": there is no folder " + data + " beside " + location.Exe + ", where " +
               game + " keeps its data.";
    return "";
}

// Group boxes and labels take no part in the tab order; ids from 400 on.
constexpr Control kControls[] = {
    {401, Kind::Group, "Quake demos", 8, 8, 249, 57},
    {402, Kind::Group, "QuakeWorld demos", 8, 72, 249, 97},
    {403, Kind::Group, "Quake II demos", 8, 176, 249, 57},
    {404, Kind::Group, "Sin demos", 264, 8, 249, 57},
    {405, Kind::Group, "Hexen II demos", 264, 72, 249, 97},
    {406, Kind::Group, "Half-life demos", 264, 176, 249, 57},
    {411, Kind::Label, "Location of Quake:", 16, 24, 177, 17},
    {O::QuakeBox, Kind::Edit, "", 16, 40, 177, 19,
     "The game's program file, such as C:\\Games\\Quake\\quake.exe"},
    {O::QuakeBrowse, Kind::Button, "Browse", 200, 40, 49, 19},
    {412, Kind::Label, "Location of QuakeWorld 2.2:", 16, 88, 177, 17},
    {O::QuakeWorld22Box, Kind::Edit, "", 16, 104, 177, 19,
     "The game's program file, such as C:\\Games\\Quake\\ezquake.exe"},
    {O::QuakeWorld22Browse, Kind::Button, "Browse", 200, 104, 49, 19},
    {413, Kind::Label, "Location of QuakeWorld 2.1:", 16, 128, 177, 17},
    {O::QuakeWorld21Box, Kind::Edit, "", 16, 144, 177, 19,
     "The game's program file, such as C:\\Games\\Quake\\qwcl.exe"},
    {O::QuakeWorld21Browse, Kind::Button, "Browse", 200, 144, 49, 19},
    {414, Kind::Label, "Location of Quake II:", 16, 192, 177, 17},
    {O::Quake2Box, Kind::Edit, "", 16, 208, 177, 19,
     "The game's program file, such as C:\\Games\\Quake2\\quake2.exe"},
    {O::Quake2Browse, Kind::Button, "Browse", 200, 208, 49, 19},
    {415, Kind::Label, "Location of Sin:", 272, 24, 177, 17},
    {O::SinBox, Kind::Edit, "", 272, 40, 177, 19,
     "The game's program file, such as C:\\Games\\Sin\\sin.exe"},
    {O::SinBrowse, Kind::Button, "Browse", 456, 40, 49, 19},
    {416, Kind::Label, "Location of Hexen II:", 272, 88, 177, 17},
    {O::Hexen2Box, Kind::Edit, "", 272, 104, 177, 19,
     "The game's program file, such as C:\\Games\\Hexen2\\h2.exe"},
    {O::Hexen2Browse, Kind::Button, "Browse", 456, 104, 49, 19},
    {417, Kind::Label, "Location of HexenWorld:", 272, 128, 177, 17},
    {O::HexenWorldBox, Kind::Edit, "", 272, 144, 177, 19,
     "The game's program file, such as C:\\Games\\Hexen2\\hwcl.exe"},
    {O::HexenWorldBrowse, Kind::Button, "Browse", 456, 144, 49, 19},
    {418, Kind::Label, "Location of Half-life:", 272, 192, 177, 17},
    {O::HalfLifeBox, Kind::Edit, "", 272, 208, 177, 19},
    {O::HalfLifeBrowse, Kind::Button, "Browse", 456, 208, 49, 19},
    {O::FindGamesButton, Kind::Button, "Find games", 8, 240, 81, 19,
     "Look for your games in Steam, GOG, Epic and the usual folders"},
    {419, Kind::Label, "When a demo ends:", 96, 243, 100, 17},
    {O::DemoEndChoice, Kind::Combo, "", 198, 240, 140, 19,
     "What the game does once the demo has played", platform::kListOnly},
    {O::OkButton, Kind::Button, "OK", 352, 240, 49, 19, nullptr, kDefaultButton},
    {O::CancelButton, Kind::Button, "Cancel", 408, 240, 49, 19, nullptr, kCancelButton},
    {O::AboutButton, Kind::Button, "About", 464, 240, 49, 19},
};

constexpr Layout kLayout{Frame::Dialog, 520, 264, kControls};

const LocationRow* row_of_box(int id) {
    for (const auto& row : kRows)
        if (row.box == id) return &row;
    return nullptr;
}

const LocationRow* row_of_browse(int id) {
    for (const auto& row : kRows)
        if (row.browse == id) return &row;
    return nullptr;
}

}  // namespace

OptionsDialog::OptionsDialog(games::Settings& settings, std::function<void()> open_about,
                             std::function<std::vector<games::FoundProgram>()> find_games)
    : settings_(settings), open_about_(std::move(open_about)), find_games_(std::move(find_games)) {}

const Layout& OptionsDialog::layout() const { return kLayout; }

std::string OptionsDialog::settings_path() const {
    return settings_.folders().settings + platform::separator() + games::kSettingsFile;
}

void OptionsDialog::on_load(FormView& view) {
    view_ = &view;
    view.set_title(kOptionsTitle);
    settings_.load_settings();
    for (const auto& row : kRows) view.set_text(row.box, settings_.install(row.game).Path);
    view.add_item(DemoEndChoice, kQuitTheGame);
    view.add_item(DemoEndChoice, kStayInTheGame);
    view.set_text(DemoEndChoice,
                  settings_.demo_end == games::DemoEnd::StayInGame ? kStayInTheGame : kQuitTheGame);
    // Filling the boxes fired their change events; that is no edit.
    OptionsChanged_ = false;
}

void OptionsDialog::on_event(int id, Event event) {
    if (event == Event::Change) {
        if (id == HalfLifeBox) {
            // The Half-life box stays empty; emptying it fires one more change, which finds it
            // empty and stops.
            if (!view_->text(HalfLifeBox).empty()) view_->set_text(HalfLifeBox, "");
        } else if (row_of_box(id) != nullptr || id == DemoEndChoice) {
            OptionsChanged_ = true;
        }
        return;
    }
    if (event == Event::CloseBox) return Closing();
    if (event != Event::Click) return;
    if (const LocationRow* row = row_of_browse(id)) return Browse(row->box, row->title);
    switch (id) {
        case HalfLifeBox:
        case HalfLifeBrowse:
            platform::show_message(kHalfLifeMessage);
            break;
        case OkButton:
            if (LocationsAccepted() && Save()) platform::end_program(0);
            break;
        case CancelButton:
            platform::end_program(0);
        case AboutButton:
            open_about_();
            break;
        case FindGamesButton:
            FindGames();
            break;
        default:
            break;
    }
}

void OptionsDialog::Browse(int box, const char* title) {
    OpenBox(title, view_->text(box));
    if (!TextBox_.empty()) view_->set_text(box, TextBox_);
}

void OptionsDialog::FindGames() {
    const std::vector<games::FoundProgram> found = find_games_();
    std::string report;
    for (const auto& row : kRows) {
        const std::vector<games::FoundProgram> programs = games::ProgramsFor(found, row.game);
        if (programs.empty()) continue;
        const games::FoundProgram& best = programs.front();
        const std::string title = games::GameTitleOf(row.game);
        const std::string current = view_->text(row.box);
        if (current.empty()) {
            view_->set_text(row.box, best.path);
            report += "\r" + title + ": " + games::DescribeFound(best);
        } else if (current == best.path) {
            report += "\r" + title + ": " + games::DescribeFound(best) + ", as set";
        } else {
            // The user's own location is theirs to change.
            report += "\r" + title + ": " + games::DescribeFound(best) + "; kept your location " +
                      current;
        }
    }
    platform::show_message(report.empty() ? std::string(kNoGamesFound)
                                          : kGamesFound + report + "\r\r" + kGamesFoundEnd);
}

void OptionsDialog::OpenBox(const std::string& title, const std::string& initial_name) {
    TextBox_.clear();
    // The executables filter is offered first; the dialog starts at the root of the current drive.
    TextBox_ = core::LowerCase(view_->choose_file(title, initial_name, kExecutableFilter, 2,
                                                  std::string(1, platform::separator())));
}

bool OptionsDialog::Save() {
    const std::string path = settings_path();
    try {
        for (const auto& row : kRows)
            platform::ini_write(games::kSettingsSection, row.key, view_->text(row.box), path);
        const games::DemoEnd demo_end = view_->text(DemoEndChoice) == kStayInTheGame
                                           ? games::DemoEnd::StayInGame
                                           : games::DemoEnd::QuitGame;
        platform::ini_write(games::kSettingsSection, games::kDemoEndKey,
                            games::DemoEndValue(demo_end), path);
    } catch (const platform::Failure& failure) {
        platform::show_message("Reelrun could not save the game locations to " + path + "\r" +
                               failure.what() + "\rYour changes are still in the dialog.");
        return false;
    }
    return true;
}

bool OptionsDialog::LocationsAccepted() {
    std::string problems;
    for (const auto& row : kRows) {
        const std::string problem = problem_with(row, view_->text(row.box));
        if (!problem.empty()) problems += "\r" + problem;
    }
    if (problems.empty()) return true;
    return platform::ask_yes_no(std::string(kLocationsLookWrong) + problems + "\r\r" +
                                kSaveAnyway);
}

void OptionsDialog::Closing() {
    if (OptionsChanged_) {
        switch (platform::ask_yes_no_cancel(kSaveQuestion)) {
            case platform::Answer::Cancel:
                return;  // closed by mistake: back to the dialog
            case platform::Answer::Yes:
                if (!LocationsAccepted() || !Save()) return;
                break;
            case platform::Answer::No:
                break;
        }
    }
    platform::end_program(0);
}

std::string LocationProblem(games::Game game, const std::string& path) {
    for (const LocationRow& row : kRows)
        if (row.game == game) return problem_with(row, path);
    return "";
}

}  // namespace dialogs
