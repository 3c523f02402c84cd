// The Mod chooser: asks which mod directory Quake or Hexen II is to load, offering up to five from
// "mods.ini" and then the folders of the games that hold a mod. OK with a text hides it and gives
// the answer (a typed mod may be added to "mods.ini"); every other way out ends the program.
#pragma once

#include <string>
#include <vector>

#include "games/settings.h"
#include "platform/form.h"

namespace dialogs {

class ModDialog : public platform::FormLogic {
public:
    enum Id { Prompt = 101, ModBox, OkButton, CancelButton };

    // `settings_dir`: where mods.ini is kept; `game_dirs`: the folders of the games that play
    // mods (Quake, Hexen II) that are set up.
    explicit ModDialog(std::string settings_dir, std::vector<std::string> game_dirs = {});

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    // True once OK has accepted a text; game_dir() is then that text.
    bool done() const { return done_; }
    // Asked from another window, which the program goes on with: Cancel and the close box give
    // no mod (an empty game_dir) where otherwise they end the program.
    void allow_cancel() { cancellable_ = true; }
    const std::string& game_dir() const { return game_dir_; }

private:
    void accept();
    // Offers to keep a typed mod that the list does not hold in a free slot of "mods.ini".
    void offer_to_remember(const std::string& mod);
    std::string mods_file() const;

    std::string settings_dir_;
    std::vector<std::string> game_dirs_;
    std::vector<std::string> listed_;  // the list's entries, in its order
    platform::FormView* view_ = nullptr;
    bool done_ = false;
    bool cancellable_ = false;
    std::string game_dir_;
};

inline constexpr const char* kModTitle = "Choose Mod";
// What the chooser says of a text that is not a plain folder name (it would reach the game's
// command line as more than one argument, or outside the game's folder).
std::string NotAModMessage(const std::string& text);
// The question that offers to add a typed mod to the list.
std::string RememberModQuestion(const std::string& mod);
// The folders inside `game_dir` that hold a mod: a progs.dat or a pak file, other than the
// games' own data folders (id1, data1, portals) and names the OK button refuses, sorted by name.
std::vector<std::string> ModFoldersIn(const std::string& game_dir);
// Where the mods of the games that play them (Quake, Hexen II) and are set up are found: each
// one's data folder and, for an engine that searches a folder of its own in the home (such as
// ~/.darkplaces), that folder too, where a player keeps mods when the data is the system's.
std::vector<std::string> PlacesOfMods(const games::Settings& settings);

}  // namespace dialogs
