// Opening the Mod chooser, the Options dialog and the About box.
#include "app/form_dialogs.h"

#include "core/build_config.h"
#include "dialogs/about_box.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "platform/platform.h"

namespace app {

std::string FormDialogs::ChooseMod() {
    auto logic = std::make_unique<dialogs::ModDialog>(program->program_dir());
    const dialogs::ModDialog& chooser = *logic;
    // Asked before the splash window shows: it is the program's window for now.
    platform::open_form(std::move(logic), platform::FormRole::Alone);
    if (!platform::handle_messages_until([&] { return chooser.done(); })) platform::end_program(0);
    return chooser.game_dir();
}

void FormDialogs::OpenOptions() {
    platform::open_form(std::make_unique<dialogs::OptionsDialog>(*program, [this] { OpenAbout(); }),
                        platform::FormRole::Main);
}

void FormDialogs::OpenAbout() {
    if (platform::form_is_shown(about_)) {
        platform::bring_form_to_front(about_);
        return;
    }
    // Beside the Options dialog, which stays usable.
    about_ = platform::open_form(
        std::make_unique<dialogs::AboutBox>(program->program_dir(), REELRUN_HOME_PAGE),
        platform::FormRole::Companion);
}

}  // namespace app
