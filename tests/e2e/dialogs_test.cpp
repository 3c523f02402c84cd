// The dialogs of the real reelrun.exe under Wine: layout read back from the windows, and the
// user's ways through them.
#include "dialogs/about_box.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "e2e_fixture.h"
#include "expected_layouts.h"
#include "registry_guards.h"

namespace e2e {
namespace {

using driver::Program;
using O = dialogs::OptionsDialog;

constexpr const char* kOptions = "Reelrun Options (v 2.1)";

// Every control stands at its place with its text (at 96 dpi, Wine's).
void expect_layout(HWND window, const ExpectedDialog& expected) {
    SIZE client = driver::client_size(window);
    EXPECT_EQ(client.cx, expected.width);
    EXPECT_EQ(client.cy, expected.height);
    for (const ExpectedControl& c : expected.controls) {
        HWND child = GetDlgItem(window, c.id);
        ASSERT_NE(child, nullptr) << c.id;
        RECT r = driver::place_in_parent(child);
        EXPECT_EQ(r.left, c.left) << c.id;
        EXPECT_EQ(r.top, c.top) << c.id;
        if (c.width != 0) {
            EXPECT_EQ(r.right - r.left, c.width) << c.id;
            EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
        }
        if (c.text != nullptr) {
            EXPECT_EQ(driver::text_of(child), c.text) << c.id;
        }
    }
}

// Sent, not posted: returns once the dialog has handled the click, for checks that nothing
// came of it. Only for clicks that open no modal window.
void click_and_wait(HWND window, int id) {
    DWORD_PTR ignored;
    SendMessageTimeoutA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(window, id)), SMTO_ABORTIFHUNG, 10000,
                        &ignored);
}

void click(HWND window, int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

void type(HWND window, int id, const std::string& text) {
    driver::set_text(GetDlgItem(window, id), text);
}

class Dialogs : public ProgramFixture {
protected:
    std::string ini() const { return app_ / "reelrun.ini"; }
    // A saved location as the system's own profile function reads it.
    std::string saved(const char* key) const {
        wchar_t value[4096] = {};
        GetPrivateProfileStringW(L"Reelrun", driver::wide(key).c_str(), L"", value, 4096,
                                 driver::wide(ini()).c_str());
        return driver::utf8(value);
    }
    // Starts without a demo and returns the Options dialog.
    HWND open_options(Program& program) {
        HWND splash = program.wait_for_created("ReelrunSplash");
        EXPECT_NE(splash, nullptr) << "the splash window comes first";
        HWND options = driver::wait_for_titled(program, kOptions);
        EXPECT_NE(options, nullptr);
        EXPECT_FALSE(IsWindowVisible(splash));
        return options;
    }
    // Starts without a demo and opens the About box from the Options dialog: both windows.
    std::pair<HWND, HWND> open_options_and_about(Program& program) {
        HWND options = open_options(program);
        if (options == nullptr) return {nullptr, nullptr};
        click(options, O::AboutButton);
        HWND about = driver::wait_for_titled(program, "About Reelrun");
        EXPECT_NE(about, nullptr);
        return {options, about};
    }
};

TEST_F(Dialogs, OptionsLayoutFocusAndStoredLocations) {
    set_location("Quake1", "C:\\Quake\\quake.exe");
    set_location("HW", "C:\\Hexen\\hwcl.exe");
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    expect_layout(options, kOptionsLayout);
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::QuakeBox)), "C:\\Quake\\quake.exe");
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::HexenWorldBox)), "C:\\Hexen\\hwcl.exe");
    LONG style = GetWindowLongA(options, GWL_STYLE);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(options, nullptr), &info);
    EXPECT_EQ(info.hwndFocus, GetDlgItem(options, O::QuakeBox));
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST_F(Dialogs, OkWithoutSettingsFileWritesTheSevenKeysInOrder) {
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    click(options, O::OkButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
    std::string text = read_file(ini());
    std::size_t last = 0;
    for (const char* key : {"Quake1=", "QW-2.2=", "QW-2.1=", "Quake2=", "Hexen2=", "HW=", "Sin="}) {
        std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in\n" << text;
        EXPECT_GE(at, last) << key;
        last = at;
    }
}

// The choice for a demo's end is a list to pick from, shown as saved; picking is an edit, and OK
// saves it.
TEST_F(Dialogs, DemoEndIsPickedFromTheListAndSaved) {
    set_location("WhenDemoEnds", "Stay");
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    HWND choice = GetDlgItem(options, O::DemoEndChoice);
    EXPECT_EQ(driver::text_of(choice), "Stay in the game");
    EXPECT_EQ(GetWindowLongA(choice, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessageA(choice, CB_GETCOUNT, 0, 0), 2);
    // As the user picks with the keyboard: the list selects, and the dialog hears of it.
    SendMessageA(choice, CB_SETCURSEL, 0, 0);
    SendMessageA(options, WM_COMMAND, MAKEWPARAM(O::DemoEndChoice, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(choice));
    EXPECT_EQ(driver::text_of(choice), "Quit the game");
    // Closing now asks whether to save the edit; Yes saves it.
    PostMessageA(options, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box), dialogs::kSaveQuestion);
    Program::press(box, IDYES);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(saved("WhenDemoEnds"), "Quit");
}

TEST_F(Dialogs, CloseBoxAfterAnEditAsks) {
    for (int answer : {IDNO, IDYES, IDCANCEL}) {
        set_location("Quake1", "old");
        Program program(exe(), "");
        HWND options = open_options(program);
        ASSERT_NE(options, nullptr);
        type(options, O::QuakeBox, "C:\\New\\quake.exe");
        PostMessageA(options, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND box = program.wait_for_message_box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Program::message_text(box), dialogs::kSaveQuestion);
        EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
        EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
        EXPECT_NE(GetDlgItem(box, IDCANCEL), nullptr);
        Program::press(box, answer);
        if (answer == IDCANCEL) {
            // Closed by mistake: back in the dialog, the edit still there.
            ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
            EXPECT_TRUE(program.running());
            EXPECT_EQ(driver::text_of(GetDlgItem(options, O::QuakeBox)), "C:\\New\\quake.exe");
            click(options, O::CancelButton);
        }
        if (answer == IDYES) {
            ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
            keep_locations_that_look_wrong(program);  // the new one is not there
        }
        EXPECT_EQ(program.wait_for_exit(), 0);
        EXPECT_EQ(saved("Quake1"), answer == IDYES ? "C:\\New\\quake.exe" : "old");
    }
}

TEST_F(Dialogs, CloseBoxWithoutEditsEndsAtOnce) {
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    type(options, O::HalfLifeBox, "half-life.exe");  // emptied at once, and no edit
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::HalfLifeBox)), "");
    PostMessageA(options, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(Dialogs, CancelAndEscapeAfterEditsWriteNothing) {
    for (bool escape : {false, true}) {
        Program program(exe(), "");
        HWND options = open_options(program);
        ASSERT_NE(options, nullptr);
        type(options, O::QuakeWorld22Box, "C:\\QW\\qwcl.exe");
        if (escape)
            driver::press_key(options, VK_ESCAPE);
        else
            click(options, O::CancelButton);
        EXPECT_EQ(program.wait_for_exit(), 0);
        EXPECT_FALSE(fs::exists(ini()));
    }
}

// Enter presses the default button, OK, as in every Windows dialog.
TEST_F(Dialogs, EnterSavesLikeOk) {
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    type(options, O::SinBox, "C:\\Sin\\sin.exe");
    driver::press_key(options, VK_RETURN);
    EXPECT_EQ(keep_locations_that_look_wrong(program),
              "Some game locations look wrong:\rSin: there is no file C:\\Sin\\sin.exe.\r\r"
              "Reelrun needs each game's program file, in the folder that holds the game's data "
              "folder. Save these locations anyway?");
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(saved("Sin"), "C:\\Sin\\sin.exe");
}

TEST_F(Dialogs, BrowseCancelKeepsTheBoxAndAChoiceIsLowerCased) {
    write_file(root_.path() / "Games" / "QUAKE.EXE", "x");
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    type(options, O::QuakeBox, "typed");
    click(options, O::QuakeBrowse);
    HWND picker = driver::wait_for_titled(program, "Location of Quake");
    ASSERT_NE(picker, nullptr);
    click(picker, IDCANCEL);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(picker); }));
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::QuakeBox)), "typed");

    click(options, O::QuakeBrowse);
    picker = driver::wait_for_titled(program, "Location of Quake");
    ASSERT_NE(picker, nullptr);
    const std::string chosen = (root_.path() / "Games" / "QUAKE.EXE").make_preferred().string();
    type(picker, 0x47c, chosen);
    click(picker, IDOK);
    std::string lowered = chosen;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(driver::wait_until(
        [&] { return driver::text_of(GetDlgItem(options, O::QuakeBox)) == lowered; }))
        << driver::text_of(GetDlgItem(options, O::QuakeBox));
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST_F(Dialogs, HalfLifeBrowseShowsTheDisabledMessage) {
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    click(options, O::HalfLifeBrowse);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box), dialogs::kHalfLifeMessage);
    Program::press(box, IDOK);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    EXPECT_TRUE(program.running());
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST_F(Dialogs, FailedSaveKeepsTheDialogAndItsEdits) {
    fs::create_directories(ini());  // a folder where the settings file should be
    Program program(exe(), "");
    HWND options = open_options(program);
    ASSERT_NE(options, nullptr);
    type(options, O::Quake2Box, "C:\\Quake2\\quake2.exe");
    click(options, O::OkButton);
    keep_locations_that_look_wrong(program);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(Program::message_text(box).find("could not save the game locations to " + ini()),
              std::string::npos)
        << Program::message_text(box);
    Program::press(box, IDOK);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::Quake2Box)), "C:\\Quake2\\quake2.exe");
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST_F(Dialogs, AboutOpensOnceAnimatesAndClosesWithEscape) {
    Program program(exe(), "");
    auto [options, about] = open_options_and_about(program);
    ASSERT_NE(about, nullptr);
    expect_layout(about, kAboutLayout);
    EXPECT_EQ(driver::text_of(GetDlgItem(about, dialogs::AboutBox::Version)), "Version 2.1");
    EXPECT_EQ(driver::text_of(GetDlgItem(about, dialogs::AboutBox::HomePageLink)),
              REELRUN_HOME_PAGE);
    EXPECT_EQ(GetWindowLongA(about, GWL_STYLE) & WS_SYSMENU, 0);  // no close box
    // The logo changes frame by frame.
    HWND logo = GetDlgItem(about, dialogs::AboutBox::Logo);
    auto frame = [&] { return SendMessageA(logo, STM_GETIMAGE, IMAGE_BITMAP, 0); };
    ASSERT_TRUE(driver::wait_until([&] { return frame() != 0; }));
    LRESULT first = frame();
    EXPECT_TRUE(driver::wait_until([&] { return frame() != first; }));

    click_and_wait(options, O::AboutButton);
    int abouts = 0;
    for (HWND w : program.windows())
        if (driver::text_of(w) == "About Reelrun") ++abouts;
    EXPECT_EQ(abouts, 1);

    SetForegroundWindow(about);
    driver::press_key(about, VK_ESCAPE);
    EXPECT_TRUE(driver::wait_until([&] { return !IsWindowVisible(about); }));
    EXPECT_TRUE(IsWindowVisible(options));
    EXPECT_TRUE(program.running());
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// A message box keeps every window of the program behind it from taking input.
TEST_F(Dialogs, MessageBoxDisablesTheWindowsBehindIt) {
    Program program(exe(), "");
    auto [options, about] = open_options_and_about(program);
    ASSERT_NE(about, nullptr);
    // Wine has no system information tool: its button says so in a message box.
    click(about, dialogs::AboutBox::SystemInfoButton);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), about);
    EXPECT_FALSE(IsWindowEnabled(about));
    EXPECT_FALSE(IsWindowEnabled(options));
    Program::press(box, IDOK);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    EXPECT_TRUE(driver::wait_until([&] { return IsWindowEnabled(about) && IsWindowEnabled(options); }));

    click(options, O::HalfLifeBrowse);
    box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindowEnabled(about));
    EXPECT_FALSE(IsWindowEnabled(options));
    Program::press(box, IDOK);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// The home page opens for a release over the link, not on the press, and not for a press dragged
// off the link. Wine opens addresses through the program named in its WineBrowser settings.
TEST_F(Dialogs, LinkOpensTheHomePageOnReleaseOverIt) {
    RegistryValueGuard browser(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", "Browsers");
    browser.set(URL_LOGGER);
    const fs::path url_log = "C:\\opened-urls.log";
    fs::remove(url_log);
    struct RemovedAtTheEnd {
        fs::path path;
        ~RemovedAtTheEnd() { std::error_code ignored; fs::remove(path, ignored); }
    } log_goes{url_log};
    auto opened = [&] { return fs::exists(url_log) ? read_file(url_log) : std::string(); };

    Program program(exe(), "");
    auto [options, about] = open_options_and_about(program);
    ASSERT_NE(about, nullptr);
    HWND link = GetDlgItem(about, dialogs::AboutBox::HomePageLink);
    // Sent, not posted: each returns once the link has handled it, and an address it opens has
    // been handed to the browser program by then.
    auto mouse = [&](UINT message, WPARAM keys, int x, int y) {
        DWORD_PTR ignored;
        SendMessageTimeoutA(link, message, keys, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 10000, &ignored);
    };
    // Pressed, then dragged off and released far away: nothing opens. Pressed and held: still
    // nothing. Released over the link: the home page, once.
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, 4, 4);
    mouse(WM_LBUTTONUP, 0, 400, 300);
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, 4, 4);
    mouse(WM_LBUTTONUP, 0, 5, 5);
    EXPECT_TRUE(driver::wait_until([&] { return !opened().empty(); }));
    // Every address handed over has reached the log once no browser program runs.
    EXPECT_TRUE(driver::wait_until([] { return driver::processes_named("winebrowser.exe") == 0; }));
    EXPECT_EQ(opened(), std::string(REELRUN_HOME_PAGE) + "/\n");
    click(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

class ModChooser : public ProgramFixture {};

TEST_F(ModChooser, TypedModReachesQuakesCommandLine) {
    WritePrivateProfileStringA("Quake", "ModDir1", "ctf", (app_ / "mods.ini").c_str());
    WritePrivateProfileStringA("Quake", "ModDir3", "rogue", (app_ / "mods.ini").c_str());
    install("Quake1", "quake", "quake.exe", {"id1"});
    Program program(exe(), "-mod " + demo("a.dem", "progs/"));
    HWND chooser = driver::wait_for_titled(program, "Choose Mod");
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(program.windows("ReelrunSplash").empty());  // before the splash window
    expect_layout(chooser, kModLayout);
    HWND combo = GetDlgItem(chooser, dialogs::ModDialog::ModBox);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 5);
    // Read as wide text: the list's text crosses from the other process that way whole.
    wchar_t entry[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"rogue");
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"");
    type(chooser, dialogs::ModDialog::ModBox, "mymod");
    SetForegroundWindow(chooser);
    driver::press_key(chooser, VK_RETURN);
    // A mod the list does not hold: kept for next time if the user wants, in the first free slot.
    HWND question = program.wait_for_message_box();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(Program::message_text(question), dialogs::RememberModQuestion("mymod"));
    Program::press(question, IDYES);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_NE(game_log().find("command line: quake.exe -game mymod +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << game_log();
    char kept[64] = {};
    GetPrivateProfileStringA("Quake", "ModDir2", "", kept, sizeof kept, (app_ / "mods.ini").c_str());
    EXPECT_STREQ(kept, "mymod");
}

TEST_F(ModChooser, CancelEndsWithNothingStaged) {
    fs::path game = install("Quake1", "quake", "quake.exe", {"id1"});
    auto before = listing(game);
    Program program(exe(), "-mod " + demo("a.dem", "progs/"));
    HWND chooser = driver::wait_for_titled(program, "Choose Mod");
    ASSERT_NE(chooser, nullptr);
    click(chooser, dialogs::ModDialog::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(game_log(), "");
    EXPECT_EQ(listing(game), before);
}

TEST_F(ModChooser, OkWithoutATextStaysOpen) {
    Program program(exe(), "-mod " + demo("a.dem", "progs/"));
    HWND chooser = driver::wait_for_titled(program, "Choose Mod");
    ASSERT_NE(chooser, nullptr);
    click_and_wait(chooser, dialogs::ModDialog::OkButton);
    EXPECT_TRUE(IsWindowVisible(chooser));
    click(chooser, dialogs::ModDialog::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
}  // namespace e2e
