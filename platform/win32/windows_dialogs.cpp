// Opening the Mod chooser, the Options dialog and the About box.
#include "platform/win32/windows_dialogs.h"

#include "core/build_config.h"
#include "dialogs/about_box.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "platform/platform.h"
#include "platform/win32/form_window.h"
#include "platform/win32/splash_window.h"

namespace platform::win32 {

bool pump_message() {
    MSG message;
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
    if (!FormWindow::pre_translate(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

std::string WindowsDialogs::ChooseMod() {
    auto logic = std::make_unique<dialogs::ModDialog>(app->program_dir());
    const dialogs::ModDialog& chooser = *logic;
    // Shown before the splash window, without an owner: it is the program's window for now.
    FormWindow* form = FormWindow::open(std::move(logic), nullptr, true);
    set_dialog_owner(form->handle());
    while (!chooser.done()) {
        if (!pump_message()) platform::end_program(0);
    }
    set_dialog_owner(nullptr);
    return chooser.game_dir();
}

void WindowsDialogs::OpenOptions() {
    // Owned by the hidden splash window, but with a taskbar entry of its own: it is the
    // program's only window.
    FormWindow* form = FormWindow::open(
        std::make_unique<dialogs::OptionsDialog>(*app, [this] { OpenAbout(); }), splash_window(),
        true);
    set_dialog_owner(form->handle());
}

void WindowsDialogs::OpenAbout() {
    if (about_ != nullptr && IsWindow(about_) && IsWindowVisible(about_)) {
        SetForegroundWindow(about_);
        return;
    }
    // Owned by the hidden splash window, so it has no taskbar entry and the Options dialog
    // stays usable beside it.
    about_ = FormWindow::open(std::make_unique<dialogs::AboutBox>(app->program_dir(),
                                                                 REELRUN_HOME_PAGE),
                              splash_window(), false)
                 ->handle();
}

}  // namespace platform::win32
