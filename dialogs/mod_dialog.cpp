// The Mod chooser's layout and handlers.
#include "dialogs/mod_dialog.h"

#include "core/dir_name.h"
#include "platform/platform.h"

namespace dialogs {

// The form's vocabulary, from the platform contract.
using platform::Kind;
using platform::Control;
using platform::Layout;
using platform::Frame;
using platform::Event;
using platform::FormView;
using platform::kWrap;

namespace {

constexpr Control kControls[] = {
    {ModDialog::Prompt, Kind::Label, "What mod directory do you want to use?", 8, 8, 97, 25,
     nullptr, kWrap},
    {ModDialog::ModBox, Kind::Combo, "", 8, 40, 97, 21,
     "Type in a mod or select a mod directory from the drop-down list"},
    {ModDialog::OkButton, Kind::Button, "OK", 112, 8, 57, 25,
     "Click here to accept the mod directory"},
    {ModDialog::CancelButton, Kind::Button, "Cancel", 112, 40, 57, 25,
     "Click here to cancel loading the demo"},
};

constexpr Layout kLayout{Frame::NoCloseBox, 172, 69, kControls};

constexpr int kModSlots = 5;

}  // namespace

std::string NotAModMessage(const std::string& text) {
    return "\"" + text + "\" is not the name of a mod folder. Enter the name of one folder inside "
           "the game's folder, such as ctf: letters, digits, _, - and . only.";
}

ModDialog::ModDialog(std::string program_dir) : program_dir_(std::move(program_dir)) {}

const Layout& ModDialog::layout() const { return kLayout; }

void ModDialog::on_load(FormView& view) {
    view_ = &view;
    view.set_title(kModTitle);
    const std::string mods = program_dir_ + platform::separator() + "mods.ini";
    // Every slot gets an entry, a missing one a blank entry, so the list keeps the file's order.
    for (int n = 1; n <= kModSlots; ++n)
        view.add_item(ModBox, platform::ini_read("Quake", "ModDir" + std::to_string(n), mods));
}

void ModDialog::on_event(int id, Event event) {
    if (event == Event::CloseBox) platform::end_program(0);
    if ((event == Event::Click && id == OkButton) || (event == Event::Enter && id == ModBox))
        return accept();
    if (event == Event::Click && id == CancelButton) platform::end_program(0);
}

void ModDialog::accept() {
    const std::string text = view_->text(ModBox);
    if (text.empty()) return;
    if (!core::IsPlainDirName(text)) {
        platform::show_message(NotAModMessage(text));
        return;
    }
    game_dir_ = text;
    done_ = true;
    view_->hide();
}

}  // namespace dialogs
