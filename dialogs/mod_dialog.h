// The Mod chooser: asks which mod directory Quake or Hexen II is to load, offering up to five from
// "mods.ini". OK with a text hides it and gives the answer; every other way out ends the program.
#pragma once

#include "platform/form.h"

namespace dialogs {

class ModDialog : public platform::FormLogic {
public:
    enum Id { Prompt = 101, ModBox, OkButton, CancelButton };

    explicit ModDialog(std::string program_dir);

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    // True once OK has accepted a text; game_dir() is then that text.
    bool done() const { return done_; }
    const std::string& game_dir() const { return game_dir_; }

private:
    void accept();

    std::string program_dir_;
    platform::FormView* view_ = nullptr;
    bool done_ = false;
    std::string game_dir_;
};

inline constexpr const char* kModTitle = "Choose Mod";
// What the chooser says of a text that is not a plain folder name (it would reach the game's
// command line as more than one argument, or outside the game's folder).
std::string NotAModMessage(const std::string& text);

}  // namespace dialogs
