// Dialog windows inside this test's own process, through the same window code the program uses:
// GDI handles belong to a process, and a message that carries a pointer cannot cross into another.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "core/build_config.h"
#include "launchers/session.h"
#include "dialogs/about_box.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "expected_layouts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/resources.h"

namespace {

using dialogs::AboutBox;

// Opens the real dialogs in the test's own process, sends them timer, scaling and click messages
// directly, and then examines their pictures, fonts, places and icons. Since SendMessage returns
// only after the window has handled the message, results can be read on the next line without
// waiting. The current directory belongs to the whole process, so each test notes it before
// opening a dialog and puts it back at the end. The dialogs are also closed within the test, as
// windows and GDI objects would otherwise stay for the tests that follow.
TEST(AboutFrames, TheTenFramesAreLoadedOnceAndFreedWithTheBox) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(
        std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE), nullptr, false);
    HWND box = form->handle();
    HWND logo = GetDlgItem(box, AboutBox::Logo);

    // A set counts each handle once. If frames were loaded again on later rounds, new handles
    // would appear and the count would pass 10.
    std::set<HGDIOBJ> shown;
    for (int tick = 0; tick < 300; ++tick) {
        // The timer message is sent by hand, so 300 steps take no real waiting time.
        SendMessageA(box, WM_TIMER, 1, 0);
        shown.insert(reinterpret_cast<HGDIOBJ>(SendMessageA(logo, STM_GETIMAGE, IMAGE_BITMAP, 0)));
    }
    EXPECT_EQ(shown.size(), 10u);
    for (HGDIOBJ frame : shown) EXPECT_EQ(GetObjectType(frame), static_cast<DWORD>(OBJ_BITMAP));

    SendMessageA(box, WM_COMMAND, MAKEWPARAM(AboutBox::OkButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, AboutBox::OkButton)));
    // The box may need further messages before it is gone, so they are dispatched here until its
    // handle is no longer a window.
    MSG message;
    while (IsWindow(box) && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    EXPECT_FALSE(IsWindow(box));
    // GetObjectType gives 0 for a handle that is no longer a GDI object, which shows that the
    // frame was freed.
    for (HGDIOBJ frame : shown) EXPECT_EQ(GetObjectType(frame), 0u) << frame;
    std::filesystem::current_path(start_dir);
}

// The logo's picture at the window's scaling, and its corner (the reel's background) drawn in the
// dialog's own face colour.
struct ShownLogo {
    // These starting values are what a missing picture gives back; they differ from any real logo,
    // so the checks fail instead of passing by chance.
    int width = 0, height = 0;
    COLORREF corner = CLR_INVALID;
};

ShownLogo shown_logo(HWND box) {
    SendMessageW(box, WM_TIMER, 1, 0);  // the next frame, at the window's present scaling
    auto picture = reinterpret_cast<HBITMAP>(
        SendMessageW(GetDlgItem(box, AboutBox::Logo), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP size{};
    if (GetObjectW(picture, sizeof size, &size) == 0) return {};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    ShownLogo shown{size.bmWidth, size.bmHeight, GetPixel(dc, 0, 0)};
    // The picture belongs to the dialog: it is only taken out of the device context here, not
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return shown;
}

TEST(AboutLogo, GrowsWithTheScalingAndHasTheDialogsBackground) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(
        std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE), nullptr, false);
    HWND box = form->handle();
    ShownLogo at_96 = shown_logo(box);
    EXPECT_EQ(at_96.width, 32);
    EXPECT_EQ(at_96.height, 32);
    EXPECT_EQ(at_96.corner, GetSysColor(COLOR_BTNFACE));

    RECT frame;
    GetWindowRect(box, &frame);
    // Both halves of the first parameter hold the new dpi, across and down. The message must come
    // with a window frame; the present one will do, as only the logo is looked at.
    SendMessageA(box, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&frame));
    ShownLogo at_144 = shown_logo(box);
    // 32 pixels at 96 dpi become 32 * 144 / 96 = 48.
    EXPECT_EQ(at_144.width, 48);
    EXPECT_EQ(at_144.height, 48);
    EXPECT_EQ(at_144.corner, GetSysColor(COLOR_BTNFACE));
    DestroyWindow(box);
    std::filesystem::current_path(start_dir);
}

// Drawn into a picture of its own, the link's underline (its longest row of ink) ends where the
// ink of its characters does.
TEST(AboutLink, UnderlineEndsWhereTheTextEnds) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(
        std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE), nullptr, false);
    HWND link = GetDlgItem(form->handle(), AboutBox::HomePageLink);
    RECT area;
    GetClientRect(link, &area);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen: a new memory context holds a single-colour bitmap, and one made to
    // match it would have no colours to compare.
    HBITMAP picture = CreateCompatibleBitmap(screen, area.right, area.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, picture);
    // The control paints into the given context, so the result doesn't depend on what the screen
    // shows.
    SendMessageW(link, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);

    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    int underline_row = -1, longest = 0;
    // A row without ink keeps -1 and so never counts as the furthest right.
    std::vector<int> rightmost(static_cast<std::size_t>(area.bottom), -1);
    for (int y = 0; y < area.bottom; ++y) {
        int inked = 0;
        for (int x = 0; x < area.right; ++x) {
            if (GetPixel(dc, x, y) == background) continue;
            ++inked;
            rightmost[static_cast<std::size_t>(y)] = x;
        }
        // Only a longer row replaces the present one, so of several equal rows the topmost is
        // taken as the underline.
        if (inked > longest) longest = inked, underline_row = y;
    }
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    DestroyWindow(form->handle());
    std::filesystem::current_path(start_dir);

    // This needs a row above the underline, or the range searched next would be empty. The check
    // stands after the clean-up because a failed ASSERT leaves the test at once.
    ASSERT_GT(underline_row, 0);
    // The range stops before the underline's row, so only the characters' ink counts.
    const int text_end = *std::max_element(rightmost.begin(), rightmost.begin() + underline_row);
    const int underline_end = rightmost[static_cast<std::size_t>(underline_row)];
    EXPECT_GT(text_end, area.right / 2) << "the address is drawn";
    EXPECT_LE(std::abs(underline_end - text_end), 2) << "text ends at " << text_end;
}

// Moved to a screen of 150 % scaling, a dialog lays itself out again at that scaling.
TEST(FormDpi, AnotherScreensScalingLaysTheDialogOutAgain) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(
        std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE), nullptr, false);
    HWND box = form->handle();
    RECT frame;
    GetWindowRect(box, &frame);
    // The suggested size is deliberately a round one, so the checks below show that the window
    // took it over from the message.
    RECT suggested{frame.left, frame.top, frame.left + 600, frame.top + 500};
    SendMessageA(box, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));

    GetWindowRect(box, &frame);
    EXPECT_EQ(frame.right - frame.left, 600);
    EXPECT_EQ(frame.bottom - frame.top, 500);
    for (const e2e::ExpectedControl& c : e2e::kAboutLayout.controls) {
        if (c.width == 0) continue;  // pictures and etched lines size themselves
        HWND child = GetDlgItem(box, c.id);
        RECT place;
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
        // MulDiv rounds to the nearest whole number: the OK button's left edge of 246 becomes 369,
        // and its width of 75 becomes 112.5 and so 113.
        EXPECT_EQ(place.left, MulDiv(c.left, 144, 96)) << c.id;
        EXPECT_EQ(place.top, MulDiv(c.top, 144, 96)) << c.id;
        EXPECT_EQ(place.right - place.left, MulDiv(c.width, 144, 96)) << c.id;
    }
    // The text is drawn in a font of the new size.
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(box, AboutBox::OkButton),
                                                    WM_GETFONT, 0, 0)),
               sizeof font, &font);
    // A negative height means the height of the characters without the extra leading: 8 points at
    // 144 dpi are 8 * 144 / 72 = 16 pixels.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, 144, 72));
    DestroyWindow(box);
    std::filesystem::current_path(start_dir);
}

}  // namespace

namespace {

// The room a control's text needs in the control's own font: wrapped to the control's width
// where the control wraps, on one line otherwise.
SIZE needed_for(HWND control, bool wraps) {
    const int length = GetWindowTextLengthW(control);
    // GetWindowTextW also writes a terminator, which needs the extra place; the resize below takes
    // it off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    RECT place;
    GetClientRect(control, &place);
    HDC dc = GetDC(control);
    // A fresh device context has the system's default font, so measuring without this would give
    // the wrong size.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT room{0, 0, wraps ? place.right : 100000, 0};
    // DT_CALCRECT draws nothing and changes `room` to the size needed. When wrapping, a single
    // word wider than the control widens the rectangle, so the caller's width check notices it.
    DrawTextW(dc, text.c_str(), length, &room,
              DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {room.right, room.bottom};
}

// Every label's and button's text fits its control: a button's on one line with a margin, a
// label's wrapped to its width within its height.
void expect_texts_fit(HWND dialog, const char* where) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t window_class[32] = {};
        GetClassNameW(child, window_class, 32);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (GetWindowTextLengthW(child) == 0) continue;
        RECT place;
        GetClientRect(child, &place);
        const std::wstring kind = window_class;
        // Group boxes have the class Button too; the type bits of the style tell them apart.
        if (kind == L"Button" && (style & BS_TYPEMASK) != BS_GROUPBOX) {
            const SIZE needed = needed_for(child, false);
            // The 8 pixels are the margin for both sides together: a button 49 wide has room for
            // 41 pixels of text.
            EXPECT_LE(needed.cx + 8, place.right) << where << ": button " << GetDlgCtrlID(child);
            EXPECT_LE(needed.cy, place.bottom) << where << ": button " << GetDlgCtrlID(child);
        } else if (kind == L"Static" && (style & SS_TYPEMASK) <= SS_RIGHT) {
            const bool wraps = (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP;
            const SIZE needed = needed_for(child, wraps);
            EXPECT_LE(needed.cx, place.right) << where << ": label " << GetDlgCtrlID(child);
            EXPECT_LE(needed.cy, place.bottom) << where << ": label " << GetDlgCtrlID(child);
        }
    }
}

// Any name other than "About" and "Mod" gives the Options dialog, so a misspelt name would test
// that one again instead of failing.
std::unique_ptr<platform::FormLogic> dialog_named(const std::string& name) {
    if (name == "About") return std::make_unique<AboutBox>(APP_DIR, REELRUN_HOME_PAGE);
    if (name == "Mod") return std::make_unique<dialogs::ModDialog>(APP_DIR);
    // Made at the first call for Options and kept until the process ends, so it outlives every
    // dialog built with it.
    static launchers::Session session(APP_DIR);
    return std::make_unique<dialogs::OptionsDialog>(session, [] {});
}

// The parameter is a name for dialog_named.
class TextsFit : public ::testing::TestWithParam<const char*> {};

// At 96 dpi and at 150 % (144 dpi), where the dialog lays itself out again.
TEST_P(TextsFit, AtBothScalings) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(dialog_named(GetParam()), nullptr, false);
    HWND dialog = form->handle();
    expect_texts_fit(dialog, "96 dpi");
    RECT frame;
    GetWindowRect(dialog, &frame);
    RECT suggested{frame.left, frame.top, frame.left + 1000, frame.top + 800};
    SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    expect_texts_fit(dialog, "144 dpi");
    DestroyWindow(dialog);
    std::filesystem::current_path(start_dir);
}

// Runs the test once per name. A new dialog has to be added here, in the ProgramIcon list and in
// dialog_named.
INSTANTIATE_TEST_SUITE_P(Dialogs, TextsFit, ::testing::Values("About", "Mod", "Options"));

class ProgramIcon : public ::testing::TestWithParam<const char*> {};

// The title bar, the taskbar and Alt+Tab show the program's icon, large and small.
TEST_P(ProgramIcon, IsEveryDialogsIcon) {
    const auto start_dir = std::filesystem::current_path();
    auto* form = platform::win32::FormWindow::open(dialog_named(GetParam()), nullptr, true);
    HWND dialog = form->handle();
    // LoadIconW returns a shared icon, the same handle for each load of this resource. That lets
    // the large icon be compared by handle, and it must not be destroyed.
    const HICON program_icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon));
    ASSERT_NE(program_icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)), program_icon);
    ICONINFO small{};
    // The small icon is judged by its size instead of its handle. GetIconInfo creates new bitmaps
    // for the caller, which is why they are deleted below.
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL2, 0)),
                            &small));
    BITMAP mask{};
    GetObjectW(small.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, GetSystemMetrics(SM_CXSMICON));
    // An icon in black and white has no colour bitmap, only the mask.
    if (small.hbmColor != nullptr) DeleteObject(small.hbmColor);
    DeleteObject(small.hbmMask);
    DestroyWindow(dialog);
    std::filesystem::current_path(start_dir);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ProgramIcon, ::testing::Values("About", "Mod", "Options"));

}  // namespace
