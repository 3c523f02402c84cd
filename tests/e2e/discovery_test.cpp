// Reelrun finds the player's games under Wine as a new user's machine holds them: Steam with a
// second library on another drive, GOG's registry key, an Epic manifest and C:\Games, each with
// damaged records beside the good ones. Every key and file a test adds goes when it ends.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "dialogs/options_dialog.h"
#include "e2e_fixture.h"
#include "launchers/launch_protocol.h"
#include "registry_guards.h"

namespace e2e {
namespace {

using driver::Program;
using O = dialogs::OptionsDialog;

std::string known_folder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

void set_text_value(HKEY root, const std::string& key, const char* name, const std::string& text) {
    RegSetKeyValueA(root, key.c_str(), name, REG_SZ, text.c_str(),
                    static_cast<DWORD>(text.size() + 1));
}

// The owner of a file or folder, as a SID's text ("" when it cannot be read).
std::string owner_of(const fs::path& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              &owner, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "";
    std::string text;
    LPSTR sid = nullptr;
    if (ConvertSidToStringSidA(owner, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    LocalFree(descriptor);
    return text;
}

// Gives a file or folder to the Unix account "nobody", as another user's would be: Wine shows a
// file of another Unix account as that account's, not the player's. Only root may do it. Wine
// starts the Unix chown itself but cannot tell how it ended, so the owner is what is waited for.
bool give_to_another_account(const fs::path& path) {
    const std::string player = owner_of(path);
    const auto unix_name = reinterpret_cast<char*(CDECL*)(const wchar_t*)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return false;
    char* name = unix_name(path.wstring().c_str());
    if (name == nullptr) return false;
    std::string command = "Z:\\usr\\bin\\chown nobody \"" + std::string(name) + "\"";
    HeapFree(GetProcessHeap(), 0, name);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return driver::wait_until([&] { return owner_of(path) != player; },
                             std::chrono::milliseconds(3000));
}

// A folder the test makes and removes again, with everything in it.
class MadeFolder {
public:
    explicit MadeFolder(fs::path path) : path_(std::move(path)) {
        made_ = !fs::exists(path_);
        fs::create_directories(path_);
    }
    ~MadeFolder() {
        std::error_code ignored;
        if (made_) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool made_ = false;
};

class Discovery : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(fs::is_directory("Y:\\")) << "tools/wine-session makes the drive Y:";
        // Steam, its first library beside it and its second on drive Y:. Steam keeps its own
        // folder with forward slashes.
        const fs::path steam = root_.path() / "Steam";
        std::string steam_path = steam.string();
        std::replace(steam_path.begin(), steam_path.end(), '\\', '/');
        set_text_value(HKEY_CURRENT_USER, "Software\\Valve\\Steam", "SteamPath", steam_path);
        write_file(steam / "steamapps" / "libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + escaped(steam.string()) +
                       "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"Y:\\\\SteamLibrary\"\n\t}\n}\n");
        write_file(steam / "steamapps" / "appmanifest_2320.acf",
                   "\"AppState\"\n{\n\t\"appid\"\t\t\"2320\"\n\t\"installdir\"\t\t\"Quake 2\"\n}\n");
        write_file(steam / "steamapps" / "appmanifest_9060.acf", "\"AppState\" { \"installdir\" ");
        install_program(steam / "steamapps" / "common" / "Quake 2", "baseq2", "quake2.exe");
        write_file(library_.path() / "steamapps" / "appmanifest_2310.acf",
                   "\"AppState\"\n{\n\t\"appid\"\t\t\"2310\"\n\t\"installdir\"\t\t\"Quake\"\n}\n");
        install_program(quake_, "id1", "quakespasm.exe");
        write_file(quake_ / "id1" / "pak0.pak", "PACK game");
        install_program(quake_ / "rerelease", "id1", "quake_x64_steam.exe");
        // GOG's Hexen II, and a key whose path is no text.
        const std::string gog = "SOFTWARE\\WOW6432Node\\GOG.com\\Games\\";
        set_text_value(HKEY_LOCAL_MACHINE, gog + "1207658909", "path",
                       (root_.path() / "GOG Games" / "Hexen II").string());
        const DWORD number = 7;
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, (gog + "1").c_str(), "path", REG_DWORD, &number,
                        sizeof number);
        install_program(root_.path() / "GOG Games" / "Hexen II", "data1", "glh2.exe");
        // Epic's Sin, and a damaged manifest.
        write_file(epic_manifests_.path() / "ReelrunTest1.item",
                   "{\"DisplayName\": \"Sin\", \"InstallLocation\": \"" +
                       escaped((root_.path() / "Epic Games" / "Sin").string()) + "\"}");
        write_file(epic_manifests_.path() / "ReelrunTest2.item", "{\"InstallLocation\": ");
        install_program(root_.path() / "Epic Games" / "Sin", "base", "sin.exe");
        // Quake II by hand in C:\Games.
        install_program(games_quake2_.path(), "baseq2", "q2pro.exe");
    }

    static std::string escaped(std::string path) {
        for (std::size_t i = 0; (i = path.find('\\', i)) != std::string::npos; i += 2)
            path.insert(i, 1, '\\');
        return path;
    }
    static void install_program(const fs::path& folder, const char* data_folder, const char* exe) {
        fs::create_directories(folder / data_folder);
        fs::copy_file(FAKE_GAME_PATH, folder / exe, fs::copy_options::overwrite_existing);
    }
    std::string saved(const char* key) const {
        char value[4096] = {};
        GetPrivateProfileStringA("Reelrun", key, "", value, sizeof value,
                                 (app_.path() / "reelrun.ini").string().c_str());
        return value;
    }

    RegistryKeyGuard steam_key_{HKEY_CURRENT_USER, "Software\\Valve"};
    RegistryKeyGuard gog_key_{HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\GOG.com"};
    MadeFolder library_{"Y:\\SteamLibrary"};
    fs::path quake_ = library_.path() / "steamapps" / "common" / "Quake";
    // Made with the folders above them that were not there, and removed with them.
    MadeFolder epic_{fs::path(known_folder(CSIDL_COMMON_APPDATA)) / "Epic"};
    MadeFolder epic_manifests_{epic_.path() / "EpicGamesLauncher" / "Data" / "Manifests"};
    MadeFolder games_{"C:\\Games"};
    MadeFolder games_quake2_{games_.path() / "Quake2"};
};

// Find games fills each empty location with the best program found and keeps the one the user
// set; the message names each game, its folder and program. Nothing is saved before OK.
TEST_F(Discovery, FindGamesFillsTheEmptyLocationsAndKeepsASetOne) {
    set_location("QW-2.2", "C:\\Mine\\ezquake.exe");
    set_location("Quake2", "C:\\Mine\\quake2.exe");
    Program program(exe(), "");
    HWND options = driver::wait_for_titled(program, "Reelrun Options (v 2.1)");
    ASSERT_NE(options, nullptr);
    Program::press(options, O::FindGamesButton);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    const std::string quake = quake_.string();
    EXPECT_EQ(Program::message_text(box),
              std::string(dialogs::kGamesFound) + "\rQuake: " + quake + " (quakespasm.exe)" +
                  // Steam's Quake II before the Q2PRO found by looking in C:\Games.
                  "\rQuake II: " + (root_.path() / "Steam" / "steamapps" / "common" / "Quake 2").string() +
                  " (quake2.exe); kept your location C:\\Mine\\quake2.exe" +
                  "\rHexen II: " + (root_.path() / "GOG Games" / "Hexen II").string() + " (glh2.exe)" +
                  "\rSin: " + (root_.path() / "Epic Games" / "Sin").string() + " (sin.exe)" + "\r\r" +
                  dialogs::kGamesFoundEnd);
    Program::press(box, IDOK);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::QuakeBox)), quake + "\\quakespasm.exe");
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::QuakeWorld22Box)), "C:\\Mine\\ezquake.exe");
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::Quake2Box)), "C:\\Mine\\quake2.exe");
    EXPECT_EQ(driver::text_of(GetDlgItem(options, O::SinBox)),
              (root_.path() / "Epic Games" / "Sin" / "sin.exe").string());
    EXPECT_EQ(saved("Quake1"), "");
    Program::press(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_EQ(saved("Quake1"), "");
}

// A new user with Quake in a Steam library plays a demo with two clicks after installing: the
// offer, then Yes. No leaves everything as it was.
TEST_F(Discovery, ADemoOfAGameNotSetUpOffersTheGameFound) {
    const auto before = listing(quake_);
    const std::string question = "Reelrun found Quake in " + quake_.string() +
                                 " (quakespasm.exe). Use it for Quake demos?";
    {
        Program program(exe(), demo("a.dem", "progs/"));
        HWND box = program.wait_for_message_box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Program::message_text(box), question);
        Program::press(box, IDNO);
        ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
        box = program.wait_for_message_box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Program::message_text(box),
                  "You have not set up reelrun for demos of this type. Please run 'Reelrun "
                  "Options' from the Start menu.");
        Program::press(box, IDOK);
        EXPECT_EQ(program.wait_for_exit(), 1);
        EXPECT_EQ(game_log(), "");
        EXPECT_FALSE(fs::exists(app_.path() / "reelrun.ini"));
    }
    Program program(exe(), demo("a.dem", "progs/"));
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box), question);
    Program::press(box, IDYES);
    EXPECT_EQ(program.wait_for_exit(), 0);
    const std::string log = game_log();
    EXPECT_NE(log.find("command line: quakespasm.exe +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("file: id1/tempdemo.dem"), std::string::npos) << log;
    EXPECT_EQ(saved("Quake1"), quake_.string() + "\\quakespasm.exe");
    EXPECT_EQ(listing(quake_), before);
}

// A data folder Windows will not let Reelrun write to (as under Program Files) is named with the
// way out before anything is staged, and the folder stays as it was.
TEST_F(ProgramFixture, AGameFolderReelrunMayNotWriteToIsNamed) {
    const fs::path game = fs::path(known_folder(CSIDL_PROGRAM_FILES)) / "Reelrun protected game";
    ASSERT_TRUE(fs::is_directory(game / "id1")) << "tools/wine-session makes it";
    fs::copy_file(FAKE_GAME_PATH, game / "myquake.exe", fs::copy_options::overwrite_existing);
    struct Removed {
        fs::path file;
        ~Removed() {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } removed{game / "myquake.exe"};
    set_location("Quake1", (game / "myquake.exe").string());
    const auto before = listing(game);
    Program program(exe(), demo("a.dem", "progs/"));
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box), launchers::CannotWriteMessage((game / "id1").string()));
    Program::press(box, IDOK);
    EXPECT_EQ(program.wait_for_exit(), 1);
    EXPECT_EQ(game_log(), "");
    EXPECT_EQ(listing(game), before);
}

// A folder another account made in C:\\Games, or a program file another account put in a folder of
// the player's, is never offered, though each would come first: the planted folder's name sorts
// before the player's, and QuakeSpasm before Ironwail. Find games offers the player's own program.
TEST_F(ProgramFixture, FindGamesNeverOffersWhatAnotherAccountPlanted) {
    MadeFolder games("C:\\Games");
    const fs::path planted = games.path() / "Planted";
    const fs::path own = games.path() / "Quake";
    for (const fs::path& folder : {planted / "id1", own / "id1"}) fs::create_directories(folder);
    for (const fs::path& program :
         {planted / "quakespasm.exe", own / "quakespasm.exe", own / "ironwail.exe"})
        fs::copy_file(FAKE_GAME_PATH, program);
    if (!give_to_another_account(planted) || !give_to_another_account(own / "quakespasm.exe"))
        GTEST_SKIP() << "only root can give a file to another account";
    Program program(exe(), "");
    HWND options = driver::wait_for_titled(program, "Reelrun Options (v 2.1)");
    ASSERT_NE(options, nullptr);
    Program::press(options, O::FindGamesButton);
    HWND box = program.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Program::message_text(box), std::string(dialogs::kGamesFound) +
                                              "\rQuake: C:\\Games\\Quake (ironwail.exe)\r\r" +
                                              dialogs::kGamesFoundEnd);
    Program::press(box, IDOK);
    ASSERT_TRUE(driver::wait_until([&] { return !IsWindow(box); }));
    Program::press(options, O::CancelButton);
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
}  // namespace e2e
