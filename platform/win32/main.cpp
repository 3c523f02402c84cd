// Entry point of the Windows program: the splash window, start-up, and the message loop that
// delivers the dispatch timer.
#include <windows.h>

#include "core/reelrun.h"
#include "platform/platform.h"
#include "platform/win32/splash_window.h"

namespace {

// Until the dialogs are built, the two branches that need them end the run.
class PendingDialogs : public core::Dialogs {
public:
    std::string ChooseMod() override { platform::end_program(0); }
    void OpenOptions() override { platform::end_program(0); }
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    PendingDialogs dialogs;
    static core::Reelrun* app = nullptr;
    platform::win32::run_guarded([&] {
        static core::Reelrun the_app(platform::program_dir(), platform::command_line(), dialogs);
        app = &the_app;
        platform::win32::create_splash_window(instance, [] { app->Timer1_Timer(); });
        app->Form_Load();
        ShowWindow(platform::win32::splash_window(), SW_SHOWNORMAL);
        UpdateWindow(platform::win32::splash_window());
    });
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
