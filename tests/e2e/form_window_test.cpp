// Dialog windows inside this test's own process, through the same window code the program uses:
// GDI handles belong to a process, and a message that carries a pointer cannot cross into another.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <set>

#include "core/build_config.h"
#include "dialogs/about_box.h"
#include "expected_layouts.h"
#include "platform/win32/form_window.h"

namespace {

using dialogs::AboutBox;

TEST(AboutFrames, TheTenFramesAreLoadedOnceAndFreedWithTheBox) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(
        std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE), nullptr, false);
    HWND box = form->handle();
    HWND logo = GetDlgItem(box, AboutBox::Logo);

    std::set<HGDIOBJ> shown;
    for (int tick = 0; tick < 300; ++tick) {
        SendMessageA(box, WM_TIMER, 1, 0);
        shown.insert(reinterpret_cast<HGDIOBJ>(SendMessageA(logo, STM_GETIMAGE, IMAGE_BITMAP, 0)));
    }
    EXPECT_EQ(shown.size(), 10u);
    for (HGDIOBJ frame : shown) EXPECT_EQ(GetObjectType(frame), static_cast<DWORD>(OBJ_BITMAP));

    SendMessageA(box, WM_COMMAND, MAKEWPARAM(AboutBox::OkButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, AboutBox::OkButton)));
    MSG message;
    while (IsWindow(box) && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    EXPECT_FALSE(IsWindow(box));
    for (HGDIOBJ frame : shown) EXPECT_EQ(GetObjectType(frame), 0u) << frame;
    std::filesystem::current_path(start_dir);
}

// Moved to a screen of 150 % scaling, a dialog lays itself out again at that scaling.
TEST(FormDpi, AnotherScreensScalingLaysTheDialogOutAgain) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(
        std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE), nullptr, false);
    HWND box = form->handle();
    RECT frame;
    GetWindowRect(box, &frame);
    RECT suggested{frame.left, frame.top, frame.left + 600, frame.top + 500};
    SendMessageA(box, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));

    GetWindowRect(box, &frame);
    EXPECT_EQ(frame.right - frame.left, 600);
    EXPECT_EQ(frame.bottom - frame.top, 500);
    for (const e2e::ExpectedControl& c : e2e::kAboutLayout.controls) {
        if (c.width == 0) continue;  // pictures keep their own size
        HWND child = GetDlgItem(box, c.id);
        RECT place;
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, MulDiv(c.left, 144, 96)) << c.id;
        EXPECT_EQ(place.top, MulDiv(c.top, 144, 96)) << c.id;
        EXPECT_EQ(place.right - place.left, MulDiv(c.width, 144, 96)) << c.id;
    }
    // The text is drawn in a font of the new size.
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(box, AboutBox::OkButton),
                                                    WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -MulDiv(8, 144, 72));
    DestroyWindow(box);
    std::filesystem::current_path(start_dir);
}

}  // namespace
