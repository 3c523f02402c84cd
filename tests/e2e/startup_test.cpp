// The real reelrun.exe under Wine: the splash window, its reports and its silent exit.
#include "dialogs/options_dialog.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using driver::Program;

class Startup : public ProgramFixture {};

TEST_F(Startup, SplashThenUndetectableDemoMessage) {
    // The file exists but holds nothing that marks a demo type, so the run gets past the
    // missing-file report and ends in the detection one.
    Program program(exe(), demo("a.dem", "nothing to see"));
    HWND splash = program.wait_for_created("ReelrunSplash");
    ASSERT_NE(splash, nullptr);
    SIZE size = driver::client_size(splash);
    EXPECT_EQ(size.cx, 515);
    EXPECT_EQ(size.cy, 127);
    // Both styles are one early snapshot. The tool-window bit is checked from it, while the
    // topmost bit is read afresh in a loop because it may be set only later.
    LONG style = GetWindowLongA(splash, GWL_STYLE), ex_style = GetWindowLongA(splash, GWL_EXSTYLE);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so zero rules out a plain border as well
    // as a title bar.
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    // Put above the other windows during the start-up, and kept so once hidden.
    EXPECT_TRUE(driver::wait_until(
        [&] { return (GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
    EXPECT_NE(ex_style & WS_EX_TOOLWINDOW, 0);  // no taskbar entry
    EXPECT_EQ(driver::text_of(splash), "Reelrun");

    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver::text_of(box), "Reelrun");
    EXPECT_EQ(Program::message_text(box),
              "Cannot detect demo type. This does not appear to be a valid demo file.");
    // This holds for a hidden splash and for a destroyed one, as IsWindowVisible is false for
    // both.
    EXPECT_FALSE(IsWindowVisible(splash));
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
}

TEST_F(Startup, TheSplashCannotBeClosedByTheUser) {
    Program program(exe(), "");
    HWND splash = program.wait_for_created("ReelrunSplash");
    ASSERT_NE(splash, nullptr);
    // Alt+F4 and a close request from outside, during the wait before the dispatch.
    PostMessageA(splash, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Both messages are posted, not sent, so the test goes on without waiting for the splash to
    // handle them.
    PostMessageA(splash, WM_CLOSE, 0, 0);
    HWND options = driver::wait_for_titled(program, "Reelrun Options (v 2.1)");
    ASSERT_NE(options, nullptr) << "the dispatch still runs";
    PostMessageA(options, WM_COMMAND, MAKEWPARAM(dialogs::OptionsDialog::CancelButton, BN_CLICKED), 0);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// What Explorer shows in the file's properties, and what Windows reads before it starts it.
TEST_F(Startup, VersionAndManifestAreEmbedded) {
    const std::string path = exe();
    DWORD ignored = 0;
    // The size is 0 when the file has no version resource, which leaves the string empty and stops
    // the test. The values queried below point into this buffer, so it must outlive them.
    std::string info(GetFileVersionInfoSizeA(path.c_str(), &ignored), '\0');
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    // A missing entry gives an empty string, so it fails the comparisons below instead of
    // dereferencing null.
    auto text = [&](const char* name) {
        char* value = nullptr;
        UINT size = 0;
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &size))
            return std::string();
        return std::string(value);
    };
    EXPECT_EQ(text("ProductName"), "Reelrun");
    EXPECT_EQ(text("FileVersion"), "2.1");
    EXPECT_EQ(text("ProductVersion"), "2.1");
    EXPECT_NE(text("LegalCopyright"), "");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
    // MAKELONG takes the low word first: minor 1, then major 2, which gives 0x00020001 for version
    // 2.1.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 2));

    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    HRSRC manifest = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifest, nullptr);
    // The resource has no terminating zero, so its length comes from SizeofResource. The copy must
    // be made before FreeLibrary unmaps the bytes.
    const std::string xml(static_cast<const char*>(LockResource(LoadResource(image, manifest))),
                          SizeofResource(image, manifest));
    FreeLibrary(image);
    for (const char* setting : {"Microsoft.Windows.Common-Controls", "PerMonitorV2", "asInvoker",
                                "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(xml.find(setting), std::string::npos) << setting;
}

TEST_F(Startup, MissingDemoIsNamed) {
    // The message is compared whole, so the path is given the native separators before it is
    // passed and expected back.
    const std::string missing = (root_.path() / "missing.dem").make_preferred().string();
    Program program(exe(), missing);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box),
              "Reelrun cannot find the demo " + missing +
                  ". It may have been moved, renamed or deleted.");
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
}

TEST_F(Startup, StagedDemoEndsAtOnceWithoutAWindow) {
    // The test creates neither file, yet no missing-demo box may appear: the name alone decides,
    // in either case of letters.
    for (const char* name : {"C:\\Quake\\id1\\tempdemo.dem", "C:\\QUAKE\\ID1\\TEMPDEMO.DEM"}) {
        Program program(exe(), name);
        // Starts as true so that a wait that never sets it fails the check.
        bool window_seen = true;
        EXPECT_EQ(program.wait_for_exit_watching(window_seen), 0) << name;
        EXPECT_FALSE(window_seen) << name;
    }
}

TEST_F(Startup, QuotedPathWithBlanksIsPlayed) {
    fs::path game = install("Quake1", "my quake", "quake.exe", {"id1"});
    std::string quoted = "\"";
    quoted += demo("my demo.dem", "progs/");
    quoted += '"';
    Program program(exe(), quoted);
    EXPECT_EQ(program.wait_for_exit(), 0);
    // The closing newline is part of the match, so an extra argument after -noipx would fail it.
    EXPECT_NE(game_log().find("command line: quake.exe +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << game_log();
}

}  // namespace
}  // namespace e2e
