// Entry point of the Linux desktop program: the splash window, the hand-over to the program's
// start-up, and GTK's event loop, which delivers the dispatch timer and the forms' events.
#include <gtk/gtk.h>

#include <iostream>

#include "app/form_dialogs.h"
#include "app/reelrun.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace {

// The seconds a game may take to show its own window before the splash makes way anyway.
constexpr double kSplashSecondsWhileAGameStarts = 3.0;

}  // namespace

int main(int argc, char** argv) {
    platform::posix::set_command_line(argc, argv);
    if (!gtk_init_check()) {
        std::cerr << "Reelrun: there is no desktop to show its windows on (no display).\n";
        return 1;
    }
    g_set_application_name("Reelrun");
    gtk_window_set_default_icon_name("reelrun");
    // While a game plays, the windows keep drawing; the splash makes way once the game had time
    // to show its own.
    platform::posix::while_a_game_runs() = [](double seconds) {
        platform::gtk::handle_events(false);
        if (seconds >= kSplashSecondsWhileAGameStarts) platform::splash_hide();
    };
    static app::FormDialogs dialogs;
    static app::Reelrun* program = nullptr;
    platform::gtk::run_guarded([&] {
        static app::Reelrun the_program(platform::program_folders(), platform::command_line(),
                                        dialogs);
        program = &the_program;
        dialogs.program = program;
        platform::gtk::create_splash_window(program->folders().support, [] { program->dispatch(); });
        program->start_up();
        platform::gtk::show_splash_window();
    });
    for (;;) platform::gtk::handle_events(true);
}
