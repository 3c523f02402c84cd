// The splash window and the guard around every entry from Windows into the program.
#include "platform/win32/splash_window.h"

#include "platform/platform.h"
#include "platform/win32/resources.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

constexpr int kWidth = 515, kHeight = 127;  // the splash picture's size at 96 dpi

HWND the_splash = nullptr;
HWND the_owner = nullptr;
HBITMAP the_picture = nullptr;
std::function<void()> the_timer_handler;

LRESULT CALLBACK splash_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            run_guarded(the_timer_handler);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, the_picture);
            BITMAP info{};
            GetObject(the_picture, sizeof info, &info);
            SetStretchBltMode(dc, HALFTONE);
            StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth,
                       info.bmHeight, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_NCHITTEST:
            return HTCLIENT;  // it cannot be moved
        case WM_CLOSE:
            // It has no close box, and Alt+F4 would take the dispatch timer with it and leave
            // the program running with no window: the splash goes only when the program hides it.
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

void run_guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ProgramEnd& end) {
        ExitProcess(static_cast<UINT>(end.status));
    } catch (const std::exception& failure) {
        std::string text = "Run-time error: ";
        text += failure.what();
        MessageBoxW(nullptr, wide(text).c_str(), L"Reelrun", MB_OK | MB_ICONERROR);
        ExitProcess(1);
    }
}

HWND create_splash_window(HINSTANCE instance, std::function<void()> on_timer) {
    the_timer_handler = std::move(on_timer);
    the_picture = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(kSplashBitmap), IMAGE_BITMAP, 0, 0, 0));
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = splash_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_WAIT);
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon));
    window_class.lpszClassName = kSplashClass;
    RegisterClassW(&window_class);

    // Scaled from 96 dpi so that the picture keeps its size on the screen.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    int width = MulDiv(kWidth, dpi, 96), height = MulDiv(kHeight, dpi, 96);
    RECT frame{0, 0, width, height};
    const DWORD style = WS_POPUP, ex_style = WS_EX_TOOLWINDOW;
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    the_splash = CreateWindowExW(ex_style, kSplashClass, L"Reelrun", style, x, y, w, h, nullptr,
                                 nullptr, instance, nullptr);
    return the_splash;
}

HWND splash_window() { return the_splash; }
HWND dialog_owner() { return the_owner; }
void set_dialog_owner(HWND owner) { the_owner = owner; }

}  // namespace platform::win32
