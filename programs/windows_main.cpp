// Entry point of the Windows program: the splash window, the hand-over to the program's start-up,
// and the message loop that delivers the dispatch timer and the forms' events.
#include <windows.h>

#include "app/form_dialogs.h"
#include "app/reelrun.h"
#include "platform/platform.h"
#include "platform/win32/form_window.h"
#include "platform/win32/splash_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Pixel sizes are given at 96 dpi; the windows scale them to the screen's resolution.
    SetProcessDPIAware();
    static app::FormDialogs dialogs;
    static app::Reelrun* program = nullptr;
    platform::win32::run_guarded([&] {
        static app::Reelrun the_program(platform::program_folders(), platform::command_line(), dialogs);
        program = &the_program;
        dialogs.program = program;
        platform::win32::create_splash_window(instance, [] { program->dispatch(); });
        program->start_up();
        ShowWindow(platform::win32::splash_window(), SW_SHOWNORMAL);
        UpdateWindow(platform::win32::splash_window());
    });
    while (platform::win32::pump_message()) {
    }
    return 0;
}
