// Keeps Wine's virtual desktop alive for the whole test run: a hidden window and a message loop.
// Its first window starts the desktop; once that is up it creates the file named on its command
// line, so that no test starts before (a test's first window would otherwise start the desktop,
// and the desktop would hold the test's output open for as long as it runs).
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = instance;
    window_class.lpszClassName = "ReelrunTestKeepAlive";
    RegisterClassA(&window_class);
    CreateWindowA("ReelrunTestKeepAlive", "", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (*command_line != '\0')
        CloseHandle(CreateFileA(command_line, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
