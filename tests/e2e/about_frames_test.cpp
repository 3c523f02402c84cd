// The About box's logo inside this test's own process, through the same window code the program
// uses: GDI handles belong to a process, so only here can the test see which bitmaps exist.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <set>

#include "core/build_config.h"
#include "dialogs/about_box.h"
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

}  // namespace
