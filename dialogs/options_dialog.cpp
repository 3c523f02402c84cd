// The Options dialog's layout and handlers.
#include "dialogs/options_dialog.h"

#include <array>

#include "core/join_path.h"
#include "core/lower_case.h"
#include "games/flatpak_engines.h"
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
    // The control id of the box for the game's program. The handlers find a row by this id, so it
    // must be unique in the table.
    int box;
    games::Game game;
    // The settings key for the program's location. The data folder is saved under this same key
    // with kDataKeySuffix added, so changing it would lose sight of both saved values.
    const char* key;
    int browse;
    const char* title;
    // Looked for inside the data folder when one is given, otherwise beside the program.
    const char* data_folder;
    // Serves only as an example in the message shown when the user gives a folder instead of a
    // program; no check requires this name.
    const char* program;
    // The data box and its Browse button exist only in the layout with data boxes, so code that
    // uses these ids on the view first checks data_boxes_.
    int data_box;
    int data_browse;
};

// In the order Load fills the boxes and Save writes the keys.
constexpr std::array<LocationRow, 7> kRows{{
    {O::QuakeBox, games::Game::Q, "Quake1", O::QuakeBrowse, "Location of Quake", "id1",
     "quake.exe", O::QuakeDataBox, O::QuakeDataBrowse},
    {O::QuakeWorld22Box, games::Game::QW22, "QW-2.2", O::QuakeWorld22Browse,
     "Location of QuakeWorld 2.2", "id1", "ezquake.exe", O::QuakeWorld22DataBox, O::QuakeWorld22DataBrowse},
    {O::QuakeWorld21Box, games::Game::QW21, "QW-2.1", O::QuakeWorld21Browse,
     "Location of QuakeWorld 2.1", "id1", "qwcl.exe", O::QuakeWorld21DataBox, O::QuakeWorld21DataBrowse},
    {O::Quake2Box, games::Game::Q2, "Quake2", O::Quake2Browse, "Location of Quake II", "baseq2",
     "quake2.exe", O::Quake2DataBox, O::Quake2DataBrowse},
    {O::Hexen2Box, games::Game::H2, "Hexen2", O::Hexen2Browse, "Location of Hexen II", "data1",
     "h2.exe", O::Hexen2DataBox, O::Hexen2DataBrowse},
    {O::HexenWorldBox, games::Game::HW, "HW", O::HexenWorldBrowse, "Location of HexenWorld",
     "data1", "hwcl.exe", O::HexenWorldDataBox, O::HexenWorldDataBrowse},
    {O::SinBox, games::Game::SIN, "Sin", O::SinBrowse, "Location of Sin", "base", "sin.exe",
     O::SinDataBox, O::SinDataBrowse},
}};

// A location as the box shows it: a Flatpak engine by its name, any other as its path.
std::string shown_location(const std::string& location) {
    // A location that is no Flatpak engine passes through unchanged, here and in
    // stored_location(). The two belong together: what one puts in a box, the other turns back for
    // saving or comparing.
    const auto flatpak = games::FlatpakEngineOf(location);
    return flatpak ? games::DescribeFlatpakEngine(*flatpak) : location;
}

// A box's text as the settings keep it.
std::string stored_location(const std::string& text) {
    const auto flatpak = games::FlatpakEngineOf(text);
    return flatpak ? games::FlatpakSetting(*flatpak) : text;
}

// Gives one sentence on the first problem found, or an empty text when there is none. The tests go
// from the program to its data: a Flatpak engine, a folder given for a file, a missing file, then
// the data folder.
std::string problem_with(const LocationRow& row, const std::string& path, const std::string& data) {
    // An empty box means the game is not set up, which is allowed; any data folder given with it
    // is not looked at.
    if (path.empty()) return "";
    const std::string game = games::GameTitleOf(row.game);
    // This comes before the file tests because a Flatpak engine's location would fail them. Only a
    // data folder that the user gave is checked.
    if (games::FlatpakEngineOf(path)) {
        // An app is no file: what it needs is checked when it plays.
        const std::string folder = core::JoinPath(data, row.data_folder);
        if (!data.empty() && !platform::directory_exists(folder))
            return game + ": there is no folder " + folder + ", where " + game +
                   " keeps its data.";
        return "";
    }
    // A folder is tested for before a missing file, so that a user who picked the game's folder is
    // told to choose the program in it, with the usual name as an example.
    if (platform::directory_exists(path))
        return game + ": " + path + " is a folder. Choose the game's program file in it, such as " +
               row.program + ".";
    if (!platform::file_exists(path)) return game + ": there is no file " + path + ".";
    // A data folder given by the user replaces the search beside the program. For Quake with
    // /usr/share/games/quake, the folder that has to exist is /usr/share/games/quake/id1.
    if (!data.empty()) {
        const std::string folder = core::JoinPath(data, row.data_folder);
        if (!platform::directory_exists(folder))
            return game + ": there is no folder " + folder + ", where " + game +
                   " keeps its data.";
        return "";
    }
    // Split as the launcher splits it, so that what passes here plays.
    games::GameInstall location;
    // Both fields get the whole path before the split; afterwards Dir is used to look for the data
    // and Exe to name the program in the message.
    location.Path = path;
    location.Exe = path;
    games::SplitInstallPath(location, platform::separator());
    const std::string beside = core::JoinPath(location.Dir, row.data_folder);
    if (!platform::directory_exists(beside))
        return game + ": there is no folder " + beside + " beside " + location.Exe + ", where " +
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

// The layout without data boxes: a game's data is expected beside its program, so each game has
// one box and one Browse button.
constexpr Layout kLayout{Frame::Dialog, 520, 264, kControls};

// Where games keep their data apart from their programs: under each program, the folder that
// holds its data folders.
constexpr const char* kDataTip =
    "The folder that holds the game's data folders, such as /usr/share/games/quake; empty when "
    "they are beside the program";
// The same dialog with a second box and Browse button for each game in kRows. Controls found in
// both layouts keep their ids, so the handlers serve either one; a control added to one usually
// belongs in the other too. Half-Life has no data box here, as it has no row in the table.
constexpr Control kControlsWithData[] = {
    {401, Kind::Group, "Quake demos", 8, 8, 249, 99},
    {402, Kind::Group, "QuakeWorld demos", 8, 112, 249, 179},
    {403, Kind::Group, "Quake II demos", 8, 296, 249, 99},
    {404, Kind::Group, "Sin demos", 264, 8, 249, 99},
    {405, Kind::Group, "Hexen II demos", 264, 112, 249, 179},
    {406, Kind::Group, "Half-life demos", 264, 296, 249, 57},
    {411, Kind::Label, "Location of Quake:", 16, 24, 177, 17},
    {O::QuakeBox, Kind::Edit, "", 16, 40, 177, 19, "The game's program, such as /usr/games/quakespasm"},
    {O::QuakeBrowse, Kind::Button, "Browse", 200, 40, 49, 19},
    {421, Kind::Label, "Its data (the folder that holds id1):", 16, 64, 233, 17},
    {O::QuakeDataBox, Kind::Edit, "", 16, 80, 177, 19, kDataTip},
    {O::QuakeDataBrowse, Kind::Button, "Browse", 200, 80, 49, 19},
    {412, Kind::Label, "Location of QuakeWorld 2.2:", 16, 128, 177, 17},
    {O::QuakeWorld22Box, Kind::Edit, "", 16, 144, 177, 19,
     "The game's program, such as /usr/games/ezquake"},
    {O::QuakeWorld22Browse, Kind::Button, "Browse", 200, 144, 49, 19},
    {422, Kind::Label, "Its data (the folder that holds id1):", 16, 168, 233, 17},
    {O::QuakeWorld22DataBox, Kind::Edit, "", 16, 184, 177, 19, kDataTip},
    {O::QuakeWorld22DataBrowse, Kind::Button, "Browse", 200, 184, 49, 19},
    {413, Kind::Label, "Location of QuakeWorld 2.1:", 16, 208, 177, 17},
    {O::QuakeWorld21Box, Kind::Edit, "", 16, 224, 177, 19, "The game's program"},
    {O::QuakeWorld21Browse, Kind::Button, "Browse", 200, 224, 49, 19},
    {423, Kind::Label, "Its data (the folder that holds id1):", 16, 248, 233, 17},
    {O::QuakeWorld21DataBox, Kind::Edit, "", 16, 264, 177, 19, kDataTip},
    {O::QuakeWorld21DataBrowse, Kind::Button, "Browse", 200, 264, 49, 19},
    {414, Kind::Label, "Location of Quake II:", 16, 312, 177, 17},
    {O::Quake2Box, Kind::Edit, "", 16, 328, 177, 19,
     "The game's program, such as /usr/lib/yamagi-quake2/quake2"},
    {O::Quake2Browse, Kind::Button, "Browse", 200, 328, 49, 19},
    {424, Kind::Label, "Its data (the folder that holds baseq2):", 16, 352, 233, 17},
    {O::Quake2DataBox, Kind::Edit, "", 16, 368, 177, 19, kDataTip},
    {O::Quake2DataBrowse, Kind::Button, "Browse", 200, 368, 49, 19},
    {415, Kind::Label, "Location of Sin:", 272, 24, 177, 17},
    {O::SinBox, Kind::Edit, "", 272, 40, 177, 19, "The game's program"},
    {O::SinBrowse, Kind::Button, "Browse", 456, 40, 49, 19},
    {425, Kind::Label, "Its data (the folder that holds base):", 272, 64, 233, 17},
    {O::SinDataBox, Kind::Edit, "", 272, 80, 177, 19, kDataTip},
    {O::SinDataBrowse, Kind::Button, "Browse", 456, 80, 49, 19},
    {416, Kind::Label, "Location of Hexen II:", 272, 128, 177, 17},
    {O::Hexen2Box, Kind::Edit, "", 272, 144, 177, 19, "The game's program"},
    {O::Hexen2Browse, Kind::Button, "Browse", 456, 144, 49, 19},
    {426, Kind::Label, "Its data (the folder that holds data1):", 272, 168, 233, 17},
    {O::Hexen2DataBox, Kind::Edit, "", 272, 184, 177, 19, kDataTip},
    {O::Hexen2DataBrowse, Kind::Button, "Browse", 456, 184, 49, 19},
    {417, Kind::Label, "Location of HexenWorld:", 272, 208, 177, 17},
    {O::HexenWorldBox, Kind::Edit, "", 272, 224, 177, 19, "The game's program"},
    {O::HexenWorldBrowse, Kind::Button, "Browse", 456, 224, 49, 19},
    {427, Kind::Label, "Its data (the folder that holds data1):", 272, 248, 233, 17},
    {O::HexenWorldDataBox, Kind::Edit, "", 272, 264, 177, 19, kDataTip},
    {O::HexenWorldDataBrowse, Kind::Button, "Browse", 456, 264, 49, 19},
    {418, Kind::Label, "Location of Half-life:", 272, 312, 177, 17},
    {O::HalfLifeBox, Kind::Edit, "", 272, 328, 177, 19},
    {O::HalfLifeBrowse, Kind::Button, "Browse", 456, 328, 49, 19},
    {O::FindGamesButton, Kind::Button, "Find games", 8, 400, 81, 19,
     "Look for your games in Steam, the system's folders and your own"},
    {419, Kind::Label, "When a demo ends:", 96, 403, 100, 17},
    {O::DemoEndChoice, Kind::Combo, "", 198, 400, 140, 19,
     "What the game does once the demo has played", platform::kListOnly},
    {O::OkButton, Kind::Button, "OK", 352, 400, 49, 19, nullptr, kDefaultButton},
    {O::CancelButton, Kind::Button, "Cancel", 408, 400, 49, 19, nullptr, kCancelButton},
    {O::AboutButton, Kind::Button, "About", 464, 400, 49, 19},
};

// The extra boxes move the bottom row of buttons from 240 to 400, and the form grows by the same
// 160, from 264 to 424.
constexpr Layout kLayoutWithData{Frame::Dialog, 520, 424, kControlsWithData};

// The four lookups below return a pointer into kRows, which lasts as long as the program, or null
// for an id that belongs to no row. Half-Life's box and button get null and are handled by their
// ids.
const LocationRow* row_of_box(int id) {
    for (const auto& row : kRows)
        if (row.box == id) return &row;
    return nullptr;
}

const LocationRow* row_of_data_box(int id) {
    for (const auto& row : kRows)
        if (row.data_box == id) return &row;
    return nullptr;
}

const LocationRow* row_of_data_browse(int id) {
    for (const auto& row : kRows)
        if (row.data_browse == id) return &row;
    return nullptr;
}

const LocationRow* row_of_browse(int id) {
    for (const auto& row : kRows)
        if (row.browse == id) return &row;
    return nullptr;
}

}  // namespace

// The settings are held by reference and must outlive the dialog. The two functions are the
// caller's: one opens the About box, the other searches for installed games. data_boxes picks the
// layout and decides whether data folders are shown, checked and saved.
OptionsDialog::OptionsDialog(games::Settings& settings, std::function<void()> open_about,
                             std::function<std::vector<games::FoundProgram>()> find_games,
                             bool data_boxes)
    : settings_(settings),
      data_boxes_(data_boxes),
      open_about_(std::move(open_about)),
      find_games_(std::move(find_games)) {}

const Layout& OptionsDialog::layout() const { return data_boxes_ ? kLayoutWithData : kLayout; }

// Worked out afresh at each call from the settings' folders, so the path that Save() writes to and
// names in its message follows them.
std::string OptionsDialog::settings_path() const {
    return settings_.folders().settings + platform::separator() + games::kSettingsFile;
}

void OptionsDialog::on_load(FormView& view) {
    view_ = &view;
    view.set_title(kOptionsTitle);
    // The settings are loaded again each time the form opens, so the boxes start from what is
    // saved and not from edits that an earlier dialog gave up.
    settings_.load_settings();
    for (const auto& row : kRows) {
        view.set_text(row.box, shown_location(settings_.install(row.game).Path));
        if (data_boxes_) view.set_text(row.data_box, settings_.install(row.game).Data);
    }
    // Both choices must be in the list before one is set as its text. Save() later compares that
    // text with the same constants, so the wording is also the value.
    view.add_item(DemoEndChoice, kQuitTheGame);
    view.add_item(DemoEndChoice, kStayInTheGame);
    view.set_text(DemoEndChoice,
                  settings_.demo_end == games::DemoEnd::StayInGame ? kStayInTheGame : kQuitTheGame);
    // Filling the boxes fired their change events; that is no edit.
    OptionsChanged_ = false;
}

void OptionsDialog::on_event(int id, Event event) {
    // Change events are dealt with first and go no further. They come from typing and from the
    // dialog's own set_text calls alike, so a path filled in by Browse or Find games also counts
    // as an edit.
    if (event == Event::Change) {
        if (id == HalfLifeBox) {
            // The Half-life box stays empty; emptying it fires one more change, which finds it
            // empty and stops.
            if (!view_->text(HalfLifeBox).empty()) view_->set_text(HalfLifeBox, "");
        } else if (row_of_box(id) != nullptr || row_of_data_box(id) != nullptr ||
                   id == DemoEndChoice) {
            OptionsChanged_ = true;
        }
        return;
    }
    // The close box asks about unsaved edits, whereas the Cancel button below leaves without a
    // question.
    if (event == Event::CloseBox) return Closing();
    if (event != Event::Click) return;
    // The Browse buttons are matched through the table, so a new game needs a row there and not
    // another case in the switch.
    if (const LocationRow* row = row_of_browse(id)) return Browse(row->box, row->title);
    if (const LocationRow* row = row_of_data_browse(id); row != nullptr && data_boxes_) {
        const std::string folder = view_->choose_folder(
            std::string("The data of ") + games::GameTitleOf(row->game) + " (the folder that holds " +
            row->data_folder + ")");
        // An empty result means no folder was chosen, and the box keeps its text.
        if (!folder.empty()) view_->set_text(row->data_box, folder);
        return;
    }
    switch (id) {
        // Half-Life cannot be set up here: a click on its box or its button shows a message, and
        // anything typed in the box is cleared by the change handler above.
        case HalfLifeBox:
        case HalfLifeBrowse:
            platform::show_message(kHalfLifeMessage);
            break;
        case OkButton:
            // Save() runs only if the locations are accepted, and the dialog finishes only if the
            // saving worked. Otherwise it stays open with the user's text still in the boxes.
            if (LocationsAccepted() && Save()) return Finish();
            break;
        case CancelButton:
            return Finish();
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

// The box's present text is offered as the starting name. The choice comes back in TextBox_, where
// empty means that nothing was chosen and the box stays as it was.
void OptionsDialog::Browse(int box, const char* title) {
    OpenBox(title, view_->text(box));
    if (!TextBox_.empty()) view_->set_text(box, TextBox_);
}

// Looks for installed games and fills only the empty boxes, then tells the user what happened to
// each game. Nothing is written to the settings file here: the new locations are saved by OK, or
// by Yes when the dialog is closed.
void OptionsDialog::FindGames() {
    const std::vector<games::FoundProgram> found = find_games_();
    std::string report;
    for (const auto& row : kRows) {
        const std::vector<games::FoundProgram> programs = games::ProgramsFor(found, row.game);
        // Games for which nothing was found are left out of the report, so an empty report after
        // the loop means that no game was found at all.
        if (programs.empty()) continue;
        // The first program in the list is taken as the best one; the others are not mentioned.
        const games::FoundProgram& best = programs.front();
        const std::string title = games::GameTitleOf(row.game);
        const std::string current = view_->text(row.box);
        // Only an empty program box is filled, and where data boxes are shown the data folder is
        // set along with it, so that program and data come from the same find. This replaces
        // whatever the data box held.
        if (current.empty()) {
            view_->set_text(row.box, shown_location(best.path));
            if (data_boxes_) view_->set_text(row.data_box, best.data);
            // Each entry starts with a line break, so the entries can be joined straight onto the
            // heading without a special case for the first.
            report += "\r" + title + ": " + games::DescribeFound(best);
        } else if (stored_location(current) == best.path &&
                   (!data_boxes_ || view_->text(row.data_box) == best.data)) {
            report += "\r" + title + ": " + games::DescribeFound(best) + ", as set";
        } else {
            // The user's own location is theirs to change.
            report += "\r" + title + ": " + games::DescribeFound(best) + "; kept your location " +
                      current;
        }
    }
    if (report.empty())
        return platform::show_message(data_boxes_ ? kNoGamesFoundApart : kNoGamesFound);
    platform::show_message((data_boxes_ ? kGamesFoundApart : kGamesFound) + report + "\r\r" +
                           kGamesFoundEnd);
}

// Leaves its result in TextBox_ instead of returning it. The member is cleared first, so an
// earlier choice cannot pass for a new one.
void OptionsDialog::OpenBox(const std::string& title, const std::string& initial_name) {
    TextBox_.clear();
    // The executables filter is offered first; the dialog starts at the root of the current drive.
    TextBox_ = view_->choose_file(title, initial_name, kExecutableFilter, 2,
                                  std::string(1, platform::separator()));
    // Where file names ignore letter case the path is kept as the settings always held it; a
    // Linux path is the file's only while its letters stay as they are.
    if (platform::file_names_ignore_case()) TextBox_ = core::LowerCase(TextBox_);
}

// Writes the boxes to the settings file, not to settings_, which keeps what on_load() read. True
// means that every write went through; a Failure from any of them skips the rest, shows the reason
// and gives false, and the callers then keep the dialog open.
bool OptionsDialog::Save() {
    const std::string path = settings_path();
    try {
        for (const auto& row : kRows) {
            // An empty box is written as well, which is how a game's location is removed. A
            // Flatpak engine goes back from its shown name to its setting, so the file does not
            // depend on the wording in the box.
            platform::ini_write(games::kSettingsSection, row.key,
                                stored_location(view_->text(row.box)), path);
            if (data_boxes_)
                platform::ini_write(games::kSettingsSection,
                                    std::string(row.key) + games::kDataKeySuffix,
                                    view_->text(row.data_box), path);
        }
        // Staying in the game has to match exactly; any other text is saved as quitting, the same
        // fallback that on_load() uses when it shows the setting.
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

// Collects the problems of all the games first, so the user gets one question and not one for each
// game. They are warnings only: answering yes accepts the locations as they are, for example when
// a drive is not connected at the moment.
bool OptionsDialog::LocationsAccepted() {
    std::string problems;
    for (const auto& row : kRows) {
        // Without data boxes an empty data folder is passed, which makes the check look beside the
        // program.
        const std::string problem = problem_with(
            row, view_->text(row.box), data_boxes_ ? view_->text(row.data_box) : "");
        if (!problem.empty()) problems += "\r" + problem;
    }
    if (problems.empty()) return true;
    return platform::ask_yes_no(std::string(kLocationsLookWrong) + problems + "\r\r" +
                                kSaveAnyway);
}

// With no edits the dialog finishes at once. Otherwise the user chooses: Yes saves, No drops the
// edits, Cancel goes back.
void OptionsDialog::Closing() {
    if (OptionsChanged_) {
        switch (platform::ask_yes_no_cancel(kSaveQuestion)) {
            case platform::Answer::Cancel:
                return;  // closed by mistake: back to the dialog
            case platform::Answer::Yes:
                // Yes goes through the same checks as the OK button. If the user declines the
                // doubtful locations or the saving fails, the dialog stays open, so the edits are
                // not lost.
                if (!LocationsAccepted() || !Save()) return;
                break;
            case platform::Answer::No:
                break;
        }
    }
    Finish();
}

// The one way out for OK, Cancel and the close box. With no done_ function there is nothing to go
// back to, so the program ends; otherwise the window closes first and the function is called after
// it.
void OptionsDialog::Finish() {
    if (!done_) platform::end_program(0);
    // The window may take the dialog with it.
    const std::function<void()> done = done_;
    // From here on no member may be used, since closing may destroy this object. That is why the
    // function was copied to a local variable beforehand and is called through the copy.
    view_->close();
    done();
}

// Gives other code the same check that the dialog makes before saving, so both judge a location
// alike. A game without a row in the table has no rule to check against and gives an empty text.
std::string LocationProblem(games::Game game, const std::string& path, const std::string& data) {
    for (const LocationRow& row : kRows)
        if (row.game == game) return problem_with(row, path, data);
    return "";
}

}  // namespace dialogs
