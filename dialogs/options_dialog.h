// The Options dialog: shows, edits and saves the seven game locations. Every way out of it ends
// the program; a save that fails keeps it open with the edits.
#pragma once

#include <functional>

#include "games/game_discovery.h"
#include "games/settings.h"
#include "platform/form.h"
#include "platform/platform.h"

namespace dialogs {

class OptionsDialog : public platform::FormLogic {
public:
    // platform::Control ids: a location box per game (101 on), its Browse button (201 on), the About, OK
    // and Cancel buttons, and the choice of what the game does when a demo ends.
    enum Id {
        QuakeBox = 101, QuakeWorld22Box, QuakeWorld21Box, Quake2Box, Hexen2Box, HexenWorldBox,
        SinBox, HalfLifeBox,
        QuakeBrowse = 201, QuakeWorld22Browse, QuakeWorld21Browse, Quake2Browse, Hexen2Browse,
        AboutButton, HexenWorldBrowse, SinBrowse, HalfLifeBrowse,
        OkButton = 301, CancelButton, FindGamesButton, DemoEndChoice,
        // Where games keep their data apart from their programs: a data folder box per game, and
        // its Browse button.
        QuakeDataBox = 111, QuakeWorld22DataBox, QuakeWorld21DataBox, Quake2DataBox, Hexen2DataBox,
        HexenWorldDataBox, SinDataBox,
        QuakeDataBrowse = 211, QuakeWorld22DataBrowse, QuakeWorld21DataBrowse, Quake2DataBrowse,
        Hexen2DataBrowse, HexenWorldDataBrowse, SinDataBrowse,
    };

    // `open_about` opens the About box, or brings it to the front when it is open; `find_games`
    // looks for the games on this machine (Find games). With `data_boxes` each game also has a
    // box for the folder that holds its data folders, apart from its program.
    OptionsDialog(games::Settings& settings, std::function<void()> open_about,
                  std::function<std::vector<games::FoundProgram>()> find_games = games::FindGames,
                  bool data_boxes = platform::games_keep_data_apart());

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    bool OptionsChanged() const { return OptionsChanged_; }
    // Opened from another window, which the program goes on with: OK, Cancel and the close box
    // close the dialog and call `done`, where otherwise they end the program.
    void end_with(std::function<void()> done) { done_ = std::move(done); }
    // The result of the last file-open dialog (lower-cased where file names ignore case), or
    // empty.
    const std::string& TextBox() const { return TextBox_; }

private:
    void Browse(int box, const char* title);
    // Fills each empty location with the best program found, and says what it found for each
    // game, and where; nothing is saved until OK.
    void FindGames();
    void OpenBox(const std::string& title, const std::string& initial_name);
    // Writes the seven keys and the choice for a demo's end; false (after telling the user) when the settings file cannot be
    // written.
    bool Save();
    // True when every location names a game's program beside its data folder, or the user
    // chose to keep those that do not after reading what is wrong with each.
    bool LocationsAccepted();
    void Closing();
    std::string settings_path() const;

    games::Settings& settings_;
    bool data_boxes_;
    std::function<void()> open_about_;
    std::function<std::vector<games::FoundProgram>()> find_games_;
    platform::FormView* view_ = nullptr;
    std::function<void()> done_;
    void Finish();
    bool OptionsChanged_ = false;
    std::string TextBox_;
};

// What is wrong with a location typed or chosen for `game`, in a line that names the path;
// empty when it names a program beside the game's data folder, or one with the folder `data`
// that holds the data folder (or nothing at all).
std::string LocationProblem(games::Game game, const std::string& path, const std::string& data = "");

// What Find games says: above what it found, or alone when it found nothing.
inline constexpr const char* kGamesFound =
    "Reelrun looked in Steam, GOG, Epic and the usual folders and found:";
inline constexpr const char* kGamesFoundEnd =
    "Check the locations; change or clear any you do not want. OK saves them.";
inline constexpr const char* kNoGamesFound =
    "Reelrun looked in Steam, GOG, Epic and the usual folders (C:\\Games, your Games folder, "
    "Program Files, each drive's top folders) and found none of its games. Enter each game's "
    "program file, or Browse for it.";

// The same where games keep their data apart from their programs (Linux).
inline constexpr const char* kGamesFoundApart =
    "Reelrun looked in Steam, /usr/share/games, the engines' own folders and the system's "
    "programs and found:";
inline constexpr const char* kNoGamesFoundApart =
    "Reelrun looked for its games' engines in /usr/games, /usr/bin, /usr/local/bin and "
    "~/.local/bin, and for their data in Steam, /usr/share/games and the engines' own folders, "
    "and found none of its games. Enter each game's program and the folder that holds its data.";

// The choice of what the game does when a demo ends, as the dialog offers it.
inline constexpr const char* kQuitTheGame = "Quit the game";
inline constexpr const char* kStayInTheGame = "Stay in the game";

inline constexpr const char* kOptionsTitle = "Reelrun Options (v 2.1)";
inline constexpr const char* kSaveQuestion = "Reelrun options have not been saved. Save them now?";
inline constexpr const char* kLocationsLookWrong = "Some game locations look wrong:";
inline constexpr const char* kSaveAnyway =
    "Reelrun needs each game's program file, in the folder that holds the game's data folder. "
    "Save these locations anyway?";
inline constexpr const char* kHalfLifeMessage =
    "This option has been disabled until the release of Half-life.";
inline constexpr const char* kExecutableFilter =
    "All Files (*.*)|*.*|3D Game Engines (*.exe)|*.exe";

}  // namespace dialogs
