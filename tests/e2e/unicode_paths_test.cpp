// Paths as users have them: in any script, deeper than 260 characters, for demos, games and the
// program's own folder. Wine runs here with the English code page 1252, so every character below
// outside it would turn into '?' in an 8-bit call.
#include "dialogs/options_dialog.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using driver::Program;
using testing_support::checksum;
using testing_support::utf8_path;
using O = dialogs::OptionsDialog;

const std::string kQuakeDemo = "progs/ a Quake demo's bytes";
// UTF-8 names: "Игры" (games), "Программы" (programs), "демо" (demo), "финал" (final),
// "決勝" (final), "Québec", and a game controller emoji from outside the Basic Multilingual Plane.
const std::string kGames = "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B";
const std::string kPrograms =
    "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B";
const std::string kDemo = "\xD0\xB4\xD0\xB5\xD0\xBC\xD0\xBE";
const std::string kFinal = "\xD1\x84\xD0\xB8\xD0\xBD\xD0\xB0\xD0\xBB";
const std::string kFinalJapanese = "\xE6\xB1\xBA\xE5\x8B\x9D";
const std::string kQuebec = "Qu\xC3\xA9" "bec";
const std::string kController = "\xF0\x9F\x8E\xAE";

std::string native(const fs::path& path) { return fs::path(path).make_preferred().string(); }

class UnicodePaths : public ProgramFixture {
protected:
    // Quake's folder with the fake game and its data folder; not yet in the settings.
    fs::path make_quake(const std::string& folder) {
        fs::path game = root_.path() / utf8_path(folder);
        write_file(game / "id1" / "pak0.pak", "PACK game");
        fs::copy_file(FAKE_GAME_PATH, game / "quake.exe");
        return game;
    }

    // The settings file in the profile functions' Unicode form: UTF-16LE after a byte-order mark.
    static void write_unicode_settings(const fs::path& ini, const std::string& utf8_text) {
        std::string bytes = "\xFF\xFE";
        for (wchar_t c : driver::wide(utf8_text)) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>((c >> 8) & 0xFF);
        }
        write_file(ini, bytes);
    }

    fs::path settings() const { return app_.path() / "reelrun.ini"; }

    // Plays the demo with the program in `program_dir` and checks that the game ran in its folder,
    // found the demo staged byte for byte, and that the folder is as before afterwards.
    void expect_plays(const fs::path& game, const std::string& demo_path,
                      const fs::path& program_dir) {
        const auto before = listing(game);
        Program program(native(program_dir / "reelrun.exe"), demo_path);
        EXPECT_EQ(program.wait_for_exit(), 0);
        const std::string log = game_log();
        // The folder the game ran in, however its letters were cased on the way.
        const std::size_t cwd = log.find("cwd: ");
        ASSERT_NE(cwd, std::string::npos) << log;
        const std::string ran_in = log.substr(cwd + 5, log.find('\n', cwd) - cwd - 5);
        EXPECT_TRUE(fs::equivalent(utf8_path(ran_in), game)) << log;
        const std::string staged = "file: id1/tempdemo.dem " + std::to_string(kQuakeDemo.size()) +
                                   " " + std::to_string(checksum(kQuakeDemo)) + "\n";
        EXPECT_NE(log.find(staged), std::string::npos) << log;
        EXPECT_EQ(listing(game), before);
    }
    void expect_plays(const fs::path& game, const std::string& demo_path) {
        expect_plays(game, demo_path, app_.path());
    }
};

struct DemoNameCase {
    const char* name;
    std::string relative_path;  // under the demos folder
};

void PrintTo(const DemoNameCase& c, std::ostream* out) { *out << c.name; }

class UnicodeDemoNames : public UnicodePaths, public ::testing::WithParamInterface<DemoNameCase> {};

TEST_P(UnicodeDemoNames, ArePlayedByteForByte) {
    fs::path game = make_quake("game");
    set_location("Quake1", native(game / "quake.exe"));
    expect_plays(game, demo(GetParam().relative_path, kQuakeDemo));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UnicodeDemoNames,
    ::testing::Values(DemoNameCase{"CyrillicFolderAndName", kDemo + "/" + kFinal + ".dem"},
                      DemoNameCase{"JapaneseName", kFinalJapanese + ".dem"},
                      DemoNameCase{"EmojiFolderAndName",
                                   "clan" + kController + "/clan" + kController + ".dem"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnicodePaths, GameFolderSetInAUnicodeSettingsFile) {
    fs::path game = make_quake(kGames + "/Quake");
    write_unicode_settings(settings(), "[Reelrun]\r\nQuake1=" + native(game / "quake.exe") + "\r\n");
    expect_plays(game, demo("a.dem", kQuakeDemo));
}

TEST_F(UnicodePaths, ProgramFolderUnderACyrillicName) {
    // As after an install into the profile of a user with a Cyrillic name.
    const fs::path program_dir = root_.path() / utf8_path(kPrograms) / "Reelrun";
    fs::create_directories(program_dir.parent_path());
    fs::copy(app_.path(), program_dir, fs::copy_options::recursive);
    fs::path game = make_quake("game");
    WritePrivateProfileStringW(L"Reelrun", L"Quake1", (game / "quake.exe").wstring().c_str(),
                               (program_dir / "reelrun.ini").wstring().c_str());
    expect_plays(game, demo("a.dem", kQuakeDemo), program_dir);
}

TEST_F(UnicodePaths, DemoPathOver300Characters) {
    fs::path game = make_quake("game");
    set_location("Quake1", native(game / "quake.exe"));
    std::string deep;
    for (char letter : {'a', 'b', 'c', 'd'}) deep += std::string(70, letter) + "/";
    const std::string demo_path = demo(deep + kFinal + ".dem", kQuakeDemo);
    ASSERT_GT(demo_path.size(), 300u);
    expect_plays(game, demo_path);
}

// Wine 8 starts no program whose own path passes 260 characters, so the game's folder stays just
// below: what Reelrun stages and records in it (id1\tempdemo.dem, the run journal's paths) passes.
TEST_F(UnicodePaths, GameFolderWhoseFilesPassThe260CharacterLimit) {
    // Windows counts UTF-16 units: the game's folder takes 245 of them.
    const std::size_t base = root_.path().wstring().size() + 1 + driver::wide(kGames).size() + 1;
    fs::path game = make_quake(kGames + "/" + std::string(245 - base, 'g'));
    ASSERT_EQ(game.wstring().size(), 245u);
    ASSERT_GT((game / "id1" / "tempdemo.dem").wstring().size(), 260u);
    write_unicode_settings(settings(), "[Reelrun]\r\nQuake1=" + native(game / "quake.exe") + "\r\n");
    expect_plays(game, demo("a.dem", kQuakeDemo));
}

TEST_F(UnicodePaths, RunCutOffInACyrillicGameFolderIsPutRightByTheNextStart) {
    fs::path game = make_quake(kGames + "/Quake");
    write_unicode_settings(settings(), "[Reelrun]\r\nQuake1=" + native(game / "quake.exe") + "\r\n");
    const auto before = listing(game);
    games_play_until_told();
    {
        Program program(exe(), demo(kFinal + ".dem", kQuakeDemo));
        ASSERT_TRUE(driver::wait_until([&] { return game_log().find("waiting\n") != std::string::npos; }));
        program.terminate();
    }
    end_game();
    ASSERT_TRUE(driver::wait_until([&] { return game_log().find("cwd: ") != std::string::npos; }))
        << "the game ends when told";
    ASSERT_TRUE(driver::wait_until([&] { return claim_is_free("Quake1"); }));
    ASSERT_NE(listing(game), before) << "the cut-off run left its files";

    // A staged file the user changed meanwhile stays, named as Explorer shows it.
    const fs::path changed = game / "id1" / "dem_play.cfg";
    write_file(changed, "the user's own now");
    Program again(exe(), "");
    HWND box = again.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(Program::message_text(box).find(native(changed) + " (changed since"), std::string::npos)
        << Program::message_text(box);
    Program::press(box, IDOK);
    HWND options = driver::wait_for_titled(again, "Reelrun Options (v 2.1)");
    ASSERT_NE(options, nullptr);
    auto after = listing(game);
    EXPECT_EQ(after.erase("id1/dem_play.cfg"), 1u);
    EXPECT_EQ(after, before) << "everything else was put right";
    PostMessageW(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(again.wait_for_exit(), 0);
}

class UnicodeOptions : public UnicodePaths {
protected:
    HWND open_options(Program& program) {
        HWND options = driver::wait_for_titled(program, "Reelrun Options (v 2.1)");
        EXPECT_NE(options, nullptr);
        return options;
    }
    static void click(HWND window, int id) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    }
    // A location as the system's own profile function reads it back.
    std::string saved(const std::string& key) const {
        wchar_t value[4096] = {};
        GetPrivateProfileStringW(L"Reelrun", driver::wide(key).c_str(), L"", value, 4096,
                                 settings().wstring().c_str());
        return driver::utf8(value);
    }
};

TEST_F(UnicodeOptions, TypedCyrillicLocationIsSavedAndPlays) {
    fs::path game = make_quake(kGames + "/Quake");
    const std::string location = native(game / "quake.exe");
    {
        Program program(exe(), "");
        HWND options = open_options(program);
        ASSERT_NE(options, nullptr);
        driver::set_text(GetDlgItem(options, O::QuakeBox), location);
        EXPECT_EQ(driver::text_of(GetDlgItem(options, O::QuakeBox)), location);
        click(options, O::OkButton);
        EXPECT_EQ(program.wait_for_exit(), 0);
    }
    EXPECT_EQ(saved("Quake1"), location);
    EXPECT_TRUE(read_file(settings()).starts_with("\xFF\xFE")) << "the Unicode form";
    expect_plays(game, demo("a.dem", kQuakeDemo));
}

TEST_F(UnicodeOptions, CyrillicLocationChosenWithBrowseIsSavedAndPlays) {
    fs::path game = make_quake(kGames + "/Quake");
    {
        Program program(exe(), "");
        HWND options = open_options(program);
        ASSERT_NE(options, nullptr);
        click(options, O::QuakeBrowse);
        HWND picker = driver::wait_for_titled(program, "Location of Quake");
        ASSERT_NE(picker, nullptr);
        driver::set_text(GetDlgItem(picker, 0x47c), native(game / "quake.exe"));
        click(picker, IDOK);
        // The choice comes back lower-cased letter by letter (the Cyrillic ones are not letters
        // of the C locale), and names the same file.
        std::string shown;
        EXPECT_TRUE(driver::wait_until([&] {
            shown = driver::text_of(GetDlgItem(options, O::QuakeBox));
            return !shown.empty();
        }));
        EXPECT_TRUE(fs::equivalent(utf8_path(shown), game / "quake.exe")) << shown;
        click(options, O::OkButton);
        EXPECT_EQ(program.wait_for_exit(), 0);
        EXPECT_EQ(saved("Quake1"), shown);
    }
    expect_plays(game, demo("a.dem", kQuakeDemo));
}

TEST_F(UnicodeOptions, AnsiSettingsWithALatin1PathKeepWorkingAndKeepTheirOtherLocations) {
    fs::path game = make_quake("Jeux/" + kQuebec);
    // Today's file: 8-bit, in code page 1252 ("\xE9" is "é").
    const std::string ansi_location = "Quake1=" + native(root_.path() / "Jeux") + "\\Qu\xE9" "bec\\quake.exe";
    write_file(settings(), "[Reelrun]\r\n" + ansi_location + "\r\nSin=C:\\Sin\\sin.exe\r\n");
    expect_plays(game, demo("a.dem", kQuakeDemo));

    // Saving one location through Options keeps the others, and the file stays 8-bit while the
    // code page holds every location.
    {
        Program program(exe(), "");
        HWND options = open_options(program);
        ASSERT_NE(options, nullptr);
        driver::set_text(GetDlgItem(options, O::Quake2Box), "C:\\Quake2\\quake2.exe");
        click(options, O::OkButton);
        EXPECT_NE(keep_locations_that_look_wrong(program).find("C:\\Quake2\\quake2.exe"),
                  std::string::npos);
        EXPECT_EQ(program.wait_for_exit(), 0);
    }
    EXPECT_EQ(saved("Quake1"), native(game / "quake.exe"));
    EXPECT_EQ(saved("Sin"), "C:\\Sin\\sin.exe");
    EXPECT_EQ(saved("Quake2"), "C:\\Quake2\\quake2.exe");
    EXPECT_NE(read_file(settings()).find(ansi_location), std::string::npos) << read_file(settings());

    // A Cyrillic location moves the file to the Unicode form, with every other location in it.
    const std::string cyrillic = "C:\\" + kGames + "\\Sin\\sin.exe";
    {
        Program program(exe(), "");
        HWND options = open_options(program);
        ASSERT_NE(options, nullptr);
        driver::set_text(GetDlgItem(options, O::SinBox), cyrillic);
        click(options, O::OkButton);
        EXPECT_NE(keep_locations_that_look_wrong(program).find(cyrillic), std::string::npos);
        EXPECT_EQ(program.wait_for_exit(), 0);
    }
    EXPECT_TRUE(read_file(settings()).starts_with("\xFF\xFE"));
    EXPECT_EQ(saved("Sin"), cyrillic);
    EXPECT_EQ(saved("Quake1"), native(game / "quake.exe"));
    EXPECT_EQ(saved("Quake2"), "C:\\Quake2\\quake2.exe");
    expect_plays(game, demo("b.dem", kQuakeDemo));
}

}  // namespace
}  // namespace e2e
