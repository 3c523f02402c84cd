// The Mod chooser's layout and handlers.
#include "dialogs/mod_dialog.h"

#include "platform/platform.h"

namespace dialogs {

namespace {

constexpr Control kControls[] = {
    {ModDialog::Label1, Kind::Label, "What mod directory do you want to use?", 8, 8, 97, 25,
     nullptr, kWrap},
    {ModDialog::Combo1, Kind::Combo, "", 8, 40, 97, 21,
     "Type in a mod or select a mod directory from the drop-down list"},
    {ModDialog::Command1, Kind::Button, "OK", 112, 8, 57, 25,
     "Click here to accept the mod directory"},
    {ModDialog::Command2, Kind::Button, "Cancel", 112, 40, 57, 25,
     "Click here to cancel loading the demo"},
};

constexpr Layout kLayout{Frame::NoCloseBox, 172, 69, kControls};

constexpr int kModSlots = 5;

}  // namespace

ModDialog::ModDialog(std::string program_dir) : program_dir_(std::move(program_dir)) {}

const Layout& ModDialog::layout() const { return kLayout; }

void ModDialog::Form_Load(FormView& view) {
    view_ = &view;
    view.set_title(kModTitle);
    const std::string mods = program_dir_ + platform::separator() + "mods.ini";
    // Every slot gets an entry, a missing one a blank entry, so the list keeps the file's order.
    for (int n = 1; n <= kModSlots; ++n)
        view.add_item(Combo1, platform::ini_read("Quake", "ModDir" + std::to_string(n), mods));
}

void ModDialog::on_event(int id, Event event) {
    if (event == Event::CloseBox) platform::end_program(0);
    if ((event == Event::Click && id == Command1) || (event == Event::Enter && id == Combo1))
        return Command1_Click();
    if (event == Event::Click && id == Command2) platform::end_program(0);
}

void ModDialog::Command1_Click() {
    const std::string text = view_->text(Combo1);
    if (text.empty()) return;
    game_dir_ = text;
    done_ = true;
    view_->hide();
}

}  // namespace dialogs
