// Running forms on Windows: their windows among the program's, and the message loop.
#include "platform/form.h"
#include "platform/win32/form_window.h"
#include "platform/win32/splash_window.h"

namespace platform {

namespace {
HWND window_of(FormId form) { return reinterpret_cast<HWND>(form); }
}  // namespace

FormId open_form(std::unique_ptr<FormLogic> logic, FormRole role) {
    // A form alone is shown before the splash window, without an owner. The others are owned by
    // the (hidden) splash window; the main one has a taskbar entry of its own all the same.
    HWND owner = role == FormRole::Alone ? nullptr : win32::splash_window();
    const bool taskbar_entry = role != FormRole::Companion;
    HWND window = win32::FormWindow::open(std::move(logic), owner, taskbar_entry)->handle();
    if (role != FormRole::Companion) win32::set_dialog_owner(window);
    return reinterpret_cast<FormId>(window);
}

bool form_is_shown(FormId form) {
    return form != 0 && IsWindow(window_of(form)) && IsWindowVisible(window_of(form));
}

void bring_form_to_front(FormId form) { SetForegroundWindow(window_of(form)); }

bool handle_messages_until(const std::function<bool()>& done) {
    while (!done()) {
        if (!win32::pump_message()) return false;
    }
    return true;
}

void handle_waiting_messages() {
    MSG waiting;
    while (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE) && waiting.message != WM_QUIT)
        if (!win32::pump_message()) return;
}

namespace win32 {

bool pump_message() {
    MSG message;
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
    if (!FormWindow::pre_translate(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

}  // namespace win32

}  // namespace platform
