// The Windows program's life: the splash window, the hand-over to the program's start-up, and the
// message loop that delivers the dispatch timer and the forms' events.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/form_window.h"
#include "platform/win32/splash_window.h"

namespace platform {

// Windows matches a window to its program by the program's file; the entry's name is not needed.
int run_desktop_program(int, char**, const char*, const std::function<DesktopProgram()>& make) {
    // Pixel sizes are given at 96 dpi; the windows scale them to the screen's resolution.
    SetProcessDPIAware();
    static DesktopProgram program;
    win32::run_guarded([&] {
        program = make();
        win32::create_splash_window(GetModuleHandleW(nullptr), [] { program.dispatch(); });
        program.start_up();
        ShowWindow(win32::splash_window(), SW_SHOWNORMAL);
        UpdateWindow(win32::splash_window());
    });
    while (win32::pump_message()) {
    }
    return 0;
}

}  // namespace platform
