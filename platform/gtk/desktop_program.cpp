// The Linux desktop program's life: the splash window, the hand-over to the program's start-up,
// and GTK's event loop, which delivers the dispatch timer and the forms' events.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <iostream>

#include "platform/gtk/gtk_desktop.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace platform {

namespace {

// The seconds a game may take to show its own window before the splash makes way anyway.
constexpr double kSplashSecondsWhileAGameStarts = 3.0;

}  // namespace

int run_desktop_program(int argc, char** argv, const char* desktop_entry,
                        const std::function<DesktopProgram()>& make) {
    posix::set_command_line(argc, argv);
    // The program's name is the windows' application id (Wayland) and the instance part of
    // their class (X11); the class part follows, so that both name the desktop entry.
    g_set_prgname(desktop_entry);
    if (!gtk_init_check()) {
        std::cerr << "Reelrun: there is no desktop to show its windows on (no display).\n";
        return 1;
    }
#ifdef GDK_WINDOWING_X11
    if (GdkDisplay* display = gdk_display_get_default(); GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_set_program_class(display, desktop_entry);
#endif
    g_set_application_name("Reelrun");
    gtk_window_set_default_icon_name("reelrun");
    // While a game plays, the windows keep drawing; the splash makes way once the game had time
    // to show its own.
    posix::while_a_game_runs() = [](double seconds) {
        gtk::handle_events(false);
        if (seconds >= kSplashSecondsWhileAGameStarts) splash_hide();
    };
    static DesktopProgram program;
    gtk::run_guarded([&] {
        program = make();
        gtk::create_splash_window(program.support_folder, [] { program.dispatch(); });
        program.start_up();
        gtk::show_splash_window();
    });
    for (;;) gtk::handle_events(true);
}

}  // namespace platform
