// The setup program under Wine, as a user without administrator rights runs it: a silent install
// into the user's programs folder, the Start menu, the Uninstall list and the demo file types, a
// demo opened the way Explorer opens it, and a silent uninstall that takes back exactly that.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>
#include <sstream>

#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "e2e_fixture.h"
#include "registry_guards.h"

namespace e2e {
namespace {

using driver::Program;

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Reelrun";
const std::string kModVerbKey = "Software\\Classes\\SystemFileAssociations\\.dem\\shell\\playmod";

struct FileType {
    const char* extension;
    const char* prog_id;
    const char* friendly_name;
};

constexpr FileType kFileTypes[] = {
    {".dem", "Reelrun.QuakeDemo", "Quake demo"},
    {".qwd", "Reelrun.QuakeWorldDemo", "QuakeWorld demo"},
    {".mvd", "Reelrun.MultiviewDemo", "QuakeWorld multi-view demo"},
    {".dm2", "Reelrun.Quake2Demo", "Quake II demo"},
    {".mvd2", "Reelrun.Quake2MultiviewDemo", "Quake II multi-view demo"},
    {".cin", "Reelrun.Quake2Cinematic", "Quake II cinematic"},
    {".dz", "Reelrun.DzipArchive", "DZip demo archive"},
};

std::string known_folder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// A value under HKEY_CURRENT_USER; nullopt when the key or value is not there.
std::optional<std::string> user_value(const std::string& key, const char* name = "") {
    char data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

bool user_key_exists(const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// A shortcut's target, or with `arguments` what it passes to the target.
std::string shortcut_target(const std::string& link, bool arguments = false) {
    IShellLinkA* shortcut = nullptr;
    std::string target;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shortcut)))) {
        IPersistFile* file = nullptr;
        std::wstring wide(link.begin(), link.end());
        if (SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
            char path[MAX_PATH] = {};
            if (arguments)
                shortcut->GetArguments(path, MAX_PATH);
            else
                shortcut->GetPath(path, MAX_PATH, nullptr, 0);
            target = path;
        }
        if (file != nullptr) file->Release();
        shortcut->Release();
    }
    return target;
}

// A control anywhere inside `window` whose text begins with `start`; nullptr when there is none.
HWND control_starting_with(HWND window, const std::string& start) {
    struct Search {
        const std::string& start;
        HWND found = nullptr;
    } search{start};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (driver::text_of(child).rfind(s->start, 0) != 0) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A process a test started through the shell: ended if the test left it running, and closed.
struct StartedProcess {
    HANDLE process;
    // Its exit status once it has ended; 259 (STILL_ACTIVE) when it has not within 30 seconds.
    DWORD exit_status() const {
        DWORD status = STILL_ACTIVE;
        if (WaitForSingleObject(process, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &status);
        return status;
    }
    ~StartedProcess() {
        if (process == nullptr) return;
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
        CloseHandle(process);
    }
};

class Installer : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        CoInitialize(nullptr);
        install_dir_ = fs::path(known_folder(CSIDL_LOCAL_APPDATA)) / "Programs" / "Reelrun";
        start_menu_ = fs::path(known_folder(CSIDL_PROGRAMS)) / "Reelrun";
        ASSERT_FALSE(fs::exists(install_dir_)) << "left by an earlier run";
        remove_reelrun_keys();  // of a run that ctest or a user ended half-way
    }
    void TearDown() override {
        // Whatever a failed test left behind goes, so that the next starts from nothing.
        std::error_code ignored;
        fs::remove_all(install_dir_, ignored);
        fs::remove_all(start_menu_, ignored);
        remove_reelrun_keys();
        CoUninitialize();
        ProgramFixture::TearDown();
    }

    // Everything the installer, the uninstaller and these tests register under Reelrun's names
    // and file types, for the user and for the machine. No other program in the test prefix
    // has these file types.
    static void remove_reelrun_keys() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kUninstallKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Reelrun");
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (const FileType& type : kFileTypes) {
                RegDeleteTreeA(root, (std::string("Software\\Classes\\") + type.extension).c_str());
                RegDeleteTreeA(root, (std::string("Software\\Classes\\") + type.prog_id).c_str());
            }
            RegDeleteTreeA(root, "Software\\Classes\\SystemFileAssociations\\.dem");
            RegDeleteTreeA(root, "Software\\Classes\\.gz");
            RegDeleteTreeA(root, "Software\\Classes\\Reelrun.CompressedDemo");
        }
        // The machine may know .zip files (Wine's own folder view): only the user's entries go.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Classes\\.zip");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Classes\\Reelrun.DemoArchive");
    }

    void run_setup() {
        Program setup(SETUP_PATH, "/S");
        ASSERT_EQ(setup.wait_for_exit(driver::milliseconds(30000)), 0);
    }
    // The uninstaller copies itself aside (as Un.exe in the temporary folder), starts the copy
    // and returns at once; it is done when the copy has ended.
    void run_uninstaller() {
        Program uninstall((install_dir_ / "uninstall.exe").string(), "/S");
        EXPECT_EQ(uninstall.wait_for_exit(driver::milliseconds(30000)), 0);
        EXPECT_TRUE(driver::wait_until(
            [&] {
                return !fs::exists(install_dir_ / "uninstall.exe") &&
                       driver::processes_named("Un.exe") == 0;
            },
            driver::milliseconds(30000)));
    }

    // Quake's location in the installed program's settings.
    void set_installed_quake(const fs::path& game) {
        WritePrivateProfileStringA("Reelrun", "Quake1", (game / "quake.exe").make_preferred().string().c_str(),
                                   (install_dir_ / "reelrun.ini").string().c_str());
    }
    // Runs a verb of a file's type as Explorer does; `open.hProcess` is the program it started.
    static void open_as_explorer_does(const char* verb, const std::string& file, SHELLEXECUTEINFOA& open) {
        open = {};
        open.cbSize = sizeof open;
        open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        open.lpVerb = verb;
        open.lpFile = file.c_str();
        open.nShow = SW_SHOWNORMAL;
        ASSERT_TRUE(ShellExecuteExA(&open)) << driver::system_message(GetLastError());
        ASSERT_NE(open.hProcess, nullptr);
    }

    // Starts a verb of a file's context menu as Explorer finds it: among the verbs of the
    // type's handler (the user's classes over the machine's), then among those that every file
    // of the type gets whatever its handler (SystemFileAssociations). Wine's shell looks in the
    // handler alone. Returns the process started, or nullptr when the menu has no such verb.
    static HANDLE start_context_menu_verb(const std::string& extension, const std::string& verb,
                                          const std::string& file) {
        const auto classes_value = [](const std::string& key) -> std::optional<std::string> {
            for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
                char data[2048] = {};
                DWORD size = sizeof data;
                if (RegGetValueA(root, ("Software\\Classes\\" + key).c_str(), "", RRF_RT_REG_SZ,
                                 nullptr, data, &size) == ERROR_SUCCESS)
                    return std::string(data);
            }
            return std::nullopt;
        };
        std::optional<std::string> command;
        if (const auto handler = classes_value(extension))
            command = classes_value(*handler + "\\shell\\" + verb + "\\command");
        if (!command)
            command = classes_value("SystemFileAssociations\\" + extension + "\\shell\\" + verb +
                                    "\\command");
        if (!command) return nullptr;
        const std::size_t at = command->find("%1");
        if (at != std::string::npos) command->replace(at, 2, file);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(nullptr, command->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &started))
            return nullptr;
        CloseHandle(started.hThread);
        return started.hProcess;
    }

    fs::path install_dir_, start_menu_;
};

TEST_F(Installer, InstallsForTheUserAndUninstallsCleanly) {
    run_setup();
    // The program's files by name, as the build made them, and nothing else.
    std::set<std::string> expected{"uninstall.exe"}, installed;
    std::istringstream names(RELEASE_FILES);
    for (std::string name; std::getline(names, name, '|');) {
        expected.insert(name);
        EXPECT_EQ(read_file(install_dir_ / name), read_file(fs::path(APP_DIR) / name)) << name;
    }
    for (const auto& entry : fs::recursive_directory_iterator(install_dir_))
        if (entry.is_regular_file())
            installed.insert(fs::relative(entry.path(), install_dir_).generic_string());
    EXPECT_EQ(installed, expected);
    const std::string exe = (install_dir_ / "reelrun.exe").make_preferred().string();
    EXPECT_EQ(shortcut_target((start_menu_ / "Reelrun Options.lnk").string()), exe);
    EXPECT_EQ(shortcut_target((start_menu_ / "Reelrun Demos.lnk").string()), exe);
    EXPECT_EQ(shortcut_target((start_menu_ / "Reelrun Demos.lnk").string(), true), "--library");
    EXPECT_EQ(shortcut_target((start_menu_ / "Uninstall Reelrun.lnk").string()),
              (install_dir_ / "uninstall.exe").make_preferred().string());
    EXPECT_EQ(user_value(kUninstallKey, "DisplayName"), "Reelrun");
    EXPECT_EQ(user_value(kUninstallKey, "DisplayVersion"), "2.1");
    EXPECT_EQ(user_value(kUninstallKey, "Publisher"), "Reelrun");
    EXPECT_EQ(user_value(kUninstallKey, "DisplayIcon"), exe + ",0");
    EXPECT_TRUE(user_value(kUninstallKey, "EstimatedSize").has_value());
    for (const FileType& type : kFileTypes) {
        const std::string classes = "Software\\Classes\\";
        EXPECT_EQ(user_value(classes + type.extension), type.prog_id) << type.extension;
        EXPECT_TRUE(user_value(classes + type.extension + "\\OpenWithProgids", type.prog_id));
        EXPECT_EQ(user_value(classes + type.prog_id), type.friendly_name);
        EXPECT_EQ(user_value(classes + type.prog_id + "\\DefaultIcon"), exe + ",0");
        EXPECT_EQ(user_value(classes + type.prog_id + "\\shell\\open\\command"),
                  "\"" + exe + "\" \"%1\"");
        // Open stays in Explorer's menu for a selection of up to 100 demos.
        EXPECT_EQ(user_value(classes + type.prog_id + "\\shell\\open", "MultiSelectModel"), "Player");
    }
    // Quake and Hexen II demos also play in a mod, from the file's context menu, whichever
    // program opens them.
    EXPECT_EQ(user_value(kModVerbKey), "Play in a &mod...");
    EXPECT_EQ(user_value(kModVerbKey + "\\command"), "\"" + exe + "\" -mod \"%1\"");

    run_uninstaller();
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(start_menu_));
    EXPECT_FALSE(user_key_exists(kUninstallKey));
    EXPECT_FALSE(user_key_exists("Software\\Reelrun"));
    for (const FileType& type : kFileTypes) {
        EXPECT_FALSE(user_key_exists(std::string("Software\\Classes\\") + type.extension));
        EXPECT_FALSE(user_key_exists(std::string("Software\\Classes\\") + type.prog_id));
    }
    EXPECT_FALSE(user_key_exists("Software\\Classes\\SystemFileAssociations\\.dem"));
}

// Windows knows "match.mvd.gz" as a ".gz" file, and a match pack as a ".zip" file: Reelrun is
// offered under Open with for them, never made their handler, whether or not another program has
// the type, and the uninstaller takes back only its own entries.
TEST_F(Installer, CompressedFilesAndArchivesAreOnlyOfferedUnderOpenWith) {
    const std::string exe = (install_dir_ / "reelrun.exe").make_preferred().string();
    for (const auto& [extension, prog_id] : {std::pair{".gz", "Reelrun.CompressedDemo"},
                                             std::pair{".zip", "Reelrun.DemoArchive"}}) {
        SCOPED_TRACE(extension);
        const std::string key = std::string("Software\\Classes\\") + extension;
        const std::string prog_key = std::string("Software\\Classes\\") + prog_id;
        run_setup();
        EXPECT_FALSE(user_value(key).has_value());
        EXPECT_TRUE(user_value(key + "\\OpenWithProgids", prog_id));
        EXPECT_EQ(user_value(prog_key + "\\shell\\open\\command"), "\"" + exe + "\" \"%1\"");
        EXPECT_EQ(user_value(prog_key + "\\shell\\open", "MultiSelectModel"), "Player");
        run_uninstaller();
        EXPECT_FALSE(user_key_exists(key));
        EXPECT_FALSE(user_key_exists(prog_key));

        RegistryKeyGuard archiver_type(HKEY_CURRENT_USER, key);
        RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, "Archiver.x", 11);
        run_setup();
        EXPECT_EQ(user_value(key), "Archiver.x");
        run_uninstaller();
        EXPECT_EQ(user_value(key), "Archiver.x");
        EXPECT_FALSE(user_key_exists(key + "\\OpenWithProgids"));
    }
}

// The common real case of another player: installed for all users, its file type among the
// machine's classes. The installer leaves the type to it, and offers Reelrun under Open with.
TEST_F(Installer, AMachineWideHandlerKeepsItsFileType) {
    const std::string machine_key = "Software\\Classes\\.qwd";
    const std::string user_key = "Software\\Classes\\.qwd";
    HKEY existing = nullptr;
    ASSERT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, machine_key.c_str(), 0, KEY_READ, &existing),
              ERROR_SUCCESS)
        << "the prefix has a machine-wide .qwd of its own";
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, machine_key.c_str(), nullptr, REG_SZ,
                              "MachinePlayer.qwd", 18),
              ERROR_SUCCESS);
    RegistryKeyGuard machine_type(HKEY_LOCAL_MACHINE, machine_key);
    run_setup();
    EXPECT_FALSE(user_value(user_key).has_value()) << "the installer took the type over";
    EXPECT_TRUE(user_value(user_key + "\\OpenWithProgids", "Reelrun.QuakeWorldDemo"));
    EXPECT_EQ(user_value("Software\\Classes\\.dem"), "Reelrun.QuakeDemo");
    run_uninstaller();
    EXPECT_FALSE(user_key_exists(user_key));
}

TEST_F(Installer, AnotherProgramsFileTypeKeepsItsHandler) {
    const std::string key = "Software\\Classes\\.dm2";
    RegistryKeyGuard other_type(HKEY_CURRENT_USER, key);
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, "OtherPlayer.dm2", 16);
    run_setup();
    EXPECT_EQ(user_value(key), "OtherPlayer.dm2");
    EXPECT_TRUE(user_value(key + "\\OpenWithProgids", "Reelrun.Quake2Demo"));
    EXPECT_EQ(user_value("Software\\Classes\\.dem"), "Reelrun.QuakeDemo");

    run_uninstaller();
    EXPECT_EQ(user_value(key), "OtherPlayer.dm2");
    EXPECT_FALSE(user_key_exists(key + "\\OpenWithProgids"));
}

// Windows shows the user's classes (HKCU\Software\Classes) merged over the machine's in
// HKEY_CLASSES_ROOT, where the shell looks a file type up; Wine 8 shows only the machine's. This
// copies what the installer registered for the user to where Wine's shell finds it, and takes it
// away again.
class UserClassesSeenByWine {
public:
    UserClassesSeenByWine() {
        for (const FileType& type : kFileTypes) copy(type.extension), copy(type.prog_id);
    }
    ~UserClassesSeenByWine() {
        for (const FileType& type : kFileTypes) {
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("Software\\Classes\\") + type.extension).c_str());
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("Software\\Classes\\") + type.prog_id).c_str());
        }
    }

private:
    static void copy(const std::string& name) {
        const std::string key = "Software\\Classes\\" + name;
        HKEY from, to;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &from) != ERROR_SUCCESS) return;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &to, nullptr) == ERROR_SUCCESS) {
            RegCopyTreeA(from, nullptr, to);
            RegCloseKey(to);
        }
        RegCloseKey(from);
    }
};

// Opened as Explorer opens a double-clicked file, from a folder whose path has blanks.
TEST_F(Installer, DoubleClickedDemoPlays) {
    run_setup();
    UserClassesSeenByWine merged_view;
    fs::path game = install("Quake1", "game", "quake.exe", {"id1"});
    set_installed_quake(game);
    write_file(game / "id1" / "pak0.pak", "PACK game");
    const auto before = listing(game);
    const std::string demo_path = demo("my demos/first demo.dem", "progs/");

    SHELLEXECUTEINFOA open{};
    ASSERT_NO_FATAL_FAILURE(open_as_explorer_does("open", demo_path, open));
    EXPECT_EQ(StartedProcess{open.hProcess}.exit_status(), 0u);
    const std::string log = game_log();
    EXPECT_NE(log.find("command line: quake.exe +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("file: id1/tempdemo.dem"), std::string::npos) << log;
    EXPECT_EQ(listing(game), before);
    EXPECT_TRUE(fs::is_directory(install_dir_ / "journal")) << "the run keeps its record there";

    run_uninstaller();
    // The user's settings stay after an uninstall, and with them the folder; the record folder
    // of the runs, empty once they are over, goes.
    EXPECT_TRUE(fs::exists(install_dir_ / "reelrun.ini"));
    EXPECT_FALSE(fs::exists(install_dir_ / "reelrun.exe"));
    EXPECT_FALSE(fs::exists(install_dir_ / "journal"));
}

// The setup as a user clicks through it: the welcome, the components, the folder, and the finish
// page, whose ticked box opens Reelrun Options.
TEST_F(Installer, PagesLeadFromTheWelcomeToReelrunOptions) {
    Program setup(SETUP_PATH, "");
    HWND wizard = driver::wait_for_titled(setup, "Reelrun 2.1 Setup", driver::milliseconds(30000));
    ASSERT_NE(wizard, nullptr);
    constexpr int kNext = 1;  // the wizard's Next, Install and Finish button
    // Each page is up once its text is; then Next moves on.
    auto next_page_once = [&](const std::string& text) {
        HWND found = nullptr;
        EXPECT_TRUE(driver::wait_until([&] { return (found = control_starting_with(wizard, text)); }))
            << "no page shows: " << text;
        Program::press(wizard, kNext);
        return found;
    };
    next_page_once("This installs Reelrun 2.1, which plays Quake, QuakeWorld,");
    next_page_once("Check the components you want to install");
    HWND folder = nullptr;
    ASSERT_TRUE(driver::wait_until([&] { return (folder = control_starting_with(wizard, "C:\\")); }));
    EXPECT_EQ(fs::path(driver::text_of(folder)), install_dir_);
    Program::press(wizard, kNext);

    HWND open_options = nullptr;
    ASSERT_TRUE(driver::wait_until(
        [&] { return (open_options = control_starting_with(wizard, "Open Reelrun Options now")); },
        driver::milliseconds(30000)));
    EXPECT_NE(control_starting_with(wizard, "Reelrun is installed. It looks for your games first"), nullptr);
    EXPECT_EQ(SendMessageA(open_options, BM_GETCHECK, 0, 0), BST_CHECKED);
    Program::press(wizard, kNext);
    EXPECT_EQ(setup.wait_for_exit(driver::milliseconds(30000)), 0);

    HWND options = nullptr;
    EXPECT_TRUE(driver::wait_until([&] { return (options = FindWindowA(nullptr, dialogs::kOptionsTitle)); },
                                   driver::milliseconds(30000)));
    if (options != nullptr) Program::press(options, dialogs::OptionsDialog::CancelButton);
    EXPECT_TRUE(driver::wait_until([] { return driver::processes_named("reelrun.exe") == 0; }));
    EXPECT_TRUE(fs::exists(install_dir_ / "reelrun.exe"));
    run_uninstaller();
}

// A new user with Quake in Steam: after installing, a double-clicked demo offers the Quake that
// Reelrun found, and Yes plays it: two clicks.
TEST_F(Installer, ANewUserWithQuakeInSteamPlaysWithTwoClicks) {
    run_setup();
    UserClassesSeenByWine merged_view;
    RegistryKeyGuard valve(HKEY_CURRENT_USER, "Software\\Valve");
    const fs::path steam = root_.path() / "Steam";
    const std::string steam_path = steam.string();
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Valve\\Steam", "SteamPath", REG_SZ,
                    steam_path.c_str(), static_cast<DWORD>(steam_path.size() + 1));
    write_file(steam / "steamapps" / "appmanifest_2310.acf",
               "\"AppState\"\n{\n\t\"appid\"\t\t\"2310\"\n\t\"installdir\"\t\t\"Quake\"\n}\n");
    const fs::path quake = steam / "steamapps" / "common" / "Quake";
    write_file(quake / "id1" / "pak0.pak", "PACK game");
    fs::copy_file(FAKE_GAME_PATH, quake / "quakespasm.exe");
    const auto before = listing(quake);

    SHELLEXECUTEINFOA open{};
    ASSERT_NO_FATAL_FAILURE(open_as_explorer_does("open", demo("first demo.dem", "progs/"), open));
    const StartedProcess closed{open.hProcess};
    HWND offer = nullptr;
    ASSERT_TRUE(driver::wait_until([&] {
        offer = FindWindowA("#32770", "Reelrun");
        return offer != nullptr && IsWindowVisible(offer);
    }));
    EXPECT_EQ(Program::message_text(offer),
              "Reelrun found Quake in " + quake.string() +
                  " (quakespasm.exe). Use it for Quake demos?");
    Program::press(offer, IDYES);
    EXPECT_EQ(closed.exit_status(), 0u);
    const std::string log = game_log();
    EXPECT_NE(log.find("command line: quakespasm.exe +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << log;
    char saved[MAX_PATH] = {};
    GetPrivateProfileStringA("Reelrun", "Quake1", "", saved, sizeof saved,
                             (install_dir_ / "reelrun.ini").string().c_str());
    EXPECT_EQ(std::string(saved), (quake / "quakespasm.exe").string());
    EXPECT_EQ(listing(quake), before);
    run_uninstaller();
}

// "Play in a mod..." from the demo's context menu: Reelrun asks for the mod, and the game loads it;
// also where another player opens .dem files, installed for the user or for the machine.
struct DemoTypeOwner {
    const char* name;
    HKEY root;  // where the other player registered .dem; nullptr: nobody did
};

void PrintTo(const DemoTypeOwner& c, std::ostream* out) { *out << c.name; }

class ModVerb : public Installer, public ::testing::WithParamInterface<DemoTypeOwner> {};

TEST_P(ModVerb, ContextMenuPlaysADemoInAMod) {
    const HKEY other_root = GetParam().root;
    std::optional<RegistryKeyGuard> other_type, other_prog_id;
    if (other_root != nullptr) {
        other_type.emplace(other_root, "Software\\Classes\\.dem");
        other_prog_id.emplace(other_root, "Software\\Classes\\OtherPlayer.dem");
        const auto set = [&](const char* key, const std::string& text) {
            RegSetKeyValueA(other_root, key, nullptr, REG_SZ, text.c_str(),
                            static_cast<DWORD>(text.size() + 1));
        };
        set("Software\\Classes\\.dem", "OtherPlayer.dem");
        set("Software\\Classes\\OtherPlayer.dem\\shell\\open\\command", "otherplayer.exe \"%1\"");
    }
    run_setup();
    // The other player keeps the type.
    if (other_root == HKEY_CURRENT_USER) {
        EXPECT_EQ(user_value("Software\\Classes\\.dem"), "OtherPlayer.dem");
    } else if (other_root == HKEY_LOCAL_MACHINE) {
        EXPECT_FALSE(user_value("Software\\Classes\\.dem").has_value());
    }
    fs::path game = install("Quake1", "game", "quake.exe", {"id1", "arcane"});
    write_file(game / "arcane" / "progs.dat", "the mod's progs");
    set_installed_quake(game);
    const auto before = listing(game);
    const std::string demo_path = demo("my demos/mod demo.dem", "progs/");

    const StartedProcess closed{start_context_menu_verb(".dem", "playmod", demo_path)};
    ASSERT_NE(closed.process, nullptr) << "the demo's context menu has no Play in a mod...";
    // The chooser offers the mod installed in the game's folder.
    HWND chooser = nullptr;
    ASSERT_TRUE(driver::wait_until([&] {
        chooser = FindWindowA(nullptr, "Choose Mod");
        return chooser != nullptr && IsWindowVisible(chooser);
    }));
    HWND combo = GetDlgItem(chooser, dialogs::ModDialog::ModBox);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("arcane")),
              5);
    driver::set_text(combo, "arcane");
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(dialogs::ModDialog::OkButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser, dialogs::ModDialog::OkButton)));
    EXPECT_EQ(closed.exit_status(), 0u);
    const std::string log = game_log();
    EXPECT_NE(log.find("command line: quake.exe -game arcane +exec dem_play.cfg -nojoy -noipx\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(listing(game), before);
    run_uninstaller();
    EXPECT_FALSE(user_key_exists("Software\\Classes\\SystemFileAssociations\\.dem"));
    if (other_root != nullptr) {
        HANDLE after = start_context_menu_verb(".dem", "playmod", demo_path);
        EXPECT_EQ(after, nullptr) << "the verb outlived the uninstall";
        if (after != nullptr) CloseHandle(after);
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, ModVerb,
                         ::testing::Values(DemoTypeOwner{"ReelrunOpensDemos", nullptr},
                                           DemoTypeOwner{"AnotherPlayerForTheUser", HKEY_CURRENT_USER},
                                           DemoTypeOwner{"AnotherPlayerForTheMachine",
                                                         HKEY_LOCAL_MACHINE}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run cut off before the uninstall left its record: the uninstaller keeps it (and the folder),
// because it names files still in a game's folder that a later Reelrun can take out again.
TEST_F(Installer, UninstallKeepsTheRecordOfACutOffRun) {
    run_setup();
    const fs::path journal = install_dir_ / "journal" / "Quake1.journal";
    write_file(journal, "reelrun journal 3\ncopying\tC:\\Quake\\id1\\tempdemo.dem\n");
    run_uninstaller();
    EXPECT_FALSE(fs::exists(install_dir_ / "reelrun.exe"));
    EXPECT_EQ(read_file(journal), "reelrun journal 3\ncopying\tC:\\Quake\\id1\\tempdemo.dem\n");
    fs::remove_all(install_dir_);
}

}  // namespace
}  // namespace e2e
