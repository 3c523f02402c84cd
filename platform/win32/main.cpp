// Entry point of the Windows program: the splash window, start-up, and the message loop that
// delivers the dispatch timer and the dialogs' events.
#include <windows.h>

#include "core/reelrun.h"
#include "platform/platform.h"
#include "platform/win32/splash_window.h"
#include "platform/win32/windows_dialogs.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Pixel sizes are given at 96 dpi; the windows scale them to the screen's resolution.
    SetProcessDPIAware();
    static platform::win32::WindowsDialogs dialogs;
    static core::Reelrun* app = nullptr;
    platform::win32::run_guarded([&] {
        static core::Reelrun the_app(platform::program_dir(), platform::command_line(), dialogs);
        app = &the_app;
        dialogs.app = app;
        platform::win32::create_splash_window(instance, [] { app->dispatch(); });
        app->start_up();
        ShowWindow(platform::win32::splash_window(), SW_SHOWNORMAL);
        UpdateWindow(platform::win32::splash_window());
    });
    while (platform::win32::pump_message()) {
    }
    return 0;
}
