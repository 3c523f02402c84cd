// Saves a picture of each of Reelrun's windows (splash, Options, Choose Mod, About, the demo
// chooser, the window between two demos, Reelrun Demos) as BMP files
// into the folder given on the command line, each name followed by the optional suffix (such as
// "-150" for the pictures at 150 %); tools/screenshots.sh turns them into PNG files.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include <shlobj.h>

#include "dialogs/between_demos.h"
#include "library/demos_window.h"
#include "driver.h"
#include "quake_demo.h"
#include "zip_builder.h"

namespace fs = std::filesystem;
using driver::Program;

namespace {

std::string name_suffix;

// Reelrun Demos as a player leaves it: the duels in a play list, the list by folder with the
// duels' folder and the pack open.
void show_play_list_and_folders(HWND window) {
    using library::DemosWindow;
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    HWND list = GetDlgItem(window, DemosWindow::DemoListView);
    driver::select_list_view_rows(list, {0, 1, 2});  // the duels, first in the folders' order
    driver::set_text(GetDlgItem(window, DemosWindow::PlayListName), "Tonight's duels");
    Program::press(window, DemosWindow::AddToListButton);
    pause();
    HWND view = GetDlgItem(window, DemosWindow::ViewChoice);
    SendMessageW(view, CB_SETCURSEL, 1, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(DemosWindow::ViewChoice, CBN_SELCHANGE), reinterpret_cast<LPARAM>(view));
    pause();
    SetForegroundWindow(window);
    pause();
    // Under the top, the duels (second) and the pack (after the duels' three and the runs'
    // folder), each opened with a double-click.
    for (int row : {1, 6}) {
        driver::double_click(driver::list_view_row_middle(list, row));
        pause();
    }
    driver::select_list_view_rows(list, {3});
    pause();
}

bool shoot(HWND window, const fs::path& dir, const char* name) {
    if (window == nullptr) {
        std::cerr << "screenshots: no window for " << name << '\n';
        return false;
    }
    // Let it paint first: once it has answered a message its queue is through the paints that
    // were waiting, and the children's paints follow.
    DWORD_PTR ignored;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return driver::save_screenshot(window, (dir / (name + name_suffix + ".bmp")).string());
}

// Marks `demos` watched, as a start that played them to their end does, in the user's cache
// folder; returns the file, to remove once the picture is taken.
fs::path mark_watched(const std::vector<fs::path>& demos) {
    char local[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local);
    const fs::path file = fs::path(local) / "Reelrun" / "watched-demos";
    fs::create_directories(file.parent_path());
    std::string text = "reelrun watched demos 1\n";
    for (const fs::path& demo : demos) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(demo.string().c_str(), GetFileExInfoStandard, &data)) continue;
        const auto ticks = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
        const long long seconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
        const unsigned long long size =
            (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // The key's path in lower case, its backslashes doubled, as the list writes it.
        std::string key;
        for (char c : demo.string()) {
            if (c == '\\') key += '\\';
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        text += key + "\t-1\t" + std::to_string(size) + "\t" + std::to_string(seconds) + "\n";
    }
    if (FILE* f = std::fopen(file.string().c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return file;
}

HWND titled(const Program& program, const std::string& title) {
    for (int tries = 0; tries < 300; ++tries) {
        for (HWND w : program.windows("ReelrunForm"))
            if (driver::text_of(w) == title) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: screenshots REELRUN_EXE OUTPUT_DIR [NAME_SUFFIX]\n";
        return 2;
    }
    if (argc > 3) name_suffix = argv[3];
    const std::string exe = argv[1];
    const fs::path dir = argv[2];
    fs::create_directories(dir);
    const std::string demo = (fs::temp_directory_path() / "reelrun-screenshot.dem").string();
    { FILE* f = std::fopen(demo.c_str(), "wb"); if (f) std::fclose(f); }
    bool ok = true;
    {
        Program splash(exe, demo);
        ok &= shoot(splash.wait_for_window("ReelrunSplash"), dir, "splash");
    }
    {
        Program options(exe, "");
        HWND window = titled(options, "Reelrun Options (v 2.1)");
        ok &= shoot(window, dir, "options");
        if (window != nullptr) {
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(206, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, 206)));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ok &= shoot(titled(options, "About Reelrun"), dir, "about");
        }
    }
    {
        // Paths as users have them: a Cyrillic user name, a Greek folder.
        Program options(exe, "");
        HWND window = titled(options, "Reelrun Options (v 2.1)");
        if (window != nullptr) {
            driver::set_text(GetDlgItem(window, 101),
                             "C:\\Users\\\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0\\Games\\"
                             "Quake\\quake.exe");
            driver::set_text(GetDlgItem(window, 104),
                             "D:\\\xCE\xA0\xCE\xB1\xCE\xB9\xCF\x87\xCE\xBD\xCE\xAF\xCE\xB4\xCE\xB9\xCE\xB1"
                             "\\Quake2\\quake2.exe");
        }
        ok &= shoot(window, dir, "options-unicode");
    }
    {
        Program mod(exe, "-mod " + demo);
        ok &= shoot(titled(mod, "Choose Mod"), dir, "choose-mod");
    }
    {
        // A new user's first demo with Quake in Steam's own library: the offer. Steam and the
        // game's folder are made for the picture and removed again (a reelrun.ini that sets Quake
        // already would keep the question away).
        const fs::path steam = "C:\\Program Files (x86)\\Steam";
        const bool had_steam = fs::exists(steam);
        const fs::path quake = steam / "steamapps" / "common" / "Quake";
        fs::create_directories(quake / "id1");
        fs::copy_file(exe, quake / "quakespasm.exe", fs::copy_options::overwrite_existing);
        { FILE* f = std::fopen((steam / "steamapps" / "appmanifest_2310.acf").string().c_str(), "wb");
          if (f) { std::fputs("\"AppState\" { \"appid\" \"2310\" \"installdir\" \"Quake\" }", f); std::fclose(f); } }
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Valve\\Steam", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        const char steam_path[] = "C:/Program Files (x86)/Steam";
        RegSetValueExA(key, "SteamPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(steam_path),
                       sizeof steam_path);
        RegCloseKey(key);
        FILE* f = std::fopen(demo.c_str(), "wb");
        if (f) { std::fputs("progs/", f); std::fclose(f); }
        {
            Program offer(exe, demo);
            HWND box = offer.wait_for_message_box();
            ok &= shoot(box, dir, "found-game");
            if (box != nullptr) {
                Program::press(box, IDNO);
                driver::wait_until([&] { return !IsWindow(box); });
            }
            if (HWND message = offer.wait_for_message_box()) Program::press(message, IDOK);
            offer.wait_for_exit();
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Valve");
        std::error_code ignored;
        fs::remove_all(had_steam ? quake : steam, ignored);
    }
    {
        // A match pack as players download it: the chooser with what each demo shows.
        using e2e::quake_demo;
        const std::string pack = (fs::temp_directory_path() / "qdq-e1-runs.zip").string();
        FILE* f = std::fopen(pack.c_str(), "wb");
        if (f) {
            const std::string bytes = testing_support::zip(
                {{"readme.txt", "Quake done Quick: episode 1, easy and nightmare."},
                 {"e1m1_easy_012.dem", quake_demo("e1m1", "the Slipgate Complex", {"Ranger"}, 123)},
                 {"e1m2_nm_047.dem", quake_demo("e1m2", "Castle of the Damned", {"Ranger"}, 475)},
                 {"e1m7_coop_031.dem",
                  quake_demo("e1m7", "the House of Chthon", {"Ranger", "Wizard"}, 318)},
                 {"e1_all_nightmare.dem",
                  quake_demo("e1m1", "the Slipgate Complex", {"Ranger"}, 7384)}});
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        Program chooser(exe, pack);
        ok &= shoot(titled(chooser, "Choose a demo"), dir, "choose-demo");
        std::remove(pack.c_str());
    }
    {
        // Two demos given together; the first, under the name of a staged copy, ends at once
        // without a word, so the window before the second shows without a game set up.
        using e2e::quake_demo;
        const fs::path folder = fs::temp_directory_path() / "reelrun-row";
        fs::create_directories(folder);
        const std::string first = (folder / "tempdemo.dem").string();
        const std::string second = (folder / "e1m2_nm_047.dem").string();
        const std::string bytes = quake_demo("e1m2", "Castle of the Damned", {"Ranger"}, 475);
        if (FILE* f = std::fopen(first.c_str(), "wb")) std::fclose(f);
        if (FILE* f = std::fopen(second.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        Program row(exe, "\"" + first + "\" \"" + second + "\"");
        HWND between = row.wait_for_window("ReelrunForm");
        ok &= shoot(between, dir, "between-demos");
        if (between != nullptr) Program::press(between, dialogs::BetweenDemos::StopButton);
        row.wait_for_exit();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    {
        // Reelrun Demos on a Downloads folder of demos as players keep them: a season's runs in
        // folders, a pack. The user's Downloads folder points there for the picture.
        using e2e::quake_demo;
        const fs::path downloads = fs::temp_directory_path() / "reelrun-downloads";
        auto put = [&](const fs::path& name, const std::string& bytes) {
            fs::create_directories((downloads / name).parent_path());
            if (FILE* f = std::fopen((downloads / name).string().c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        };
        put("qdq/e1m1_easy_012.dem", quake_demo("e1m1", "the Slipgate Complex", {"Ranger"}, 123));
        put("qdq/e1m2_nm_047.dem", quake_demo("e1m2", "Castle of the Damned", {"Ranger"}, 475));
        put("qdq/e1m7_coop_031.dem", quake_demo("e1m7", "the House of Chthon", {"Ranger", "Wizard"}, 318));
        put("duels/final_dm3.dem", quake_demo("dm3", "the Abandoned Base", {"Milton", "Rikoll"}, 12000));
        put("duels/semi_dm6.dem", quake_demo("dm6", "the Dark Zone", {"Milton", "Zero4"}, 6000));
        put("duels/semi_e1m2.dem", quake_demo("e1m2", "Castle of the Damned", {"Rikoll", "Cooller"}, 6000));
        put("e4_runs.zip", testing_support::zip(
            {{"e4m1_nm_105.dem", quake_demo("e4m1", "the Sewage System", {"Ranger"}, 1052)},
             {"e4m3_nm_122.dem", quake_demo("e4m3", "the Elder God Shrine", {"Ranger"}, 1220)}}));
        const char* shell_folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
        const char* downloads_id = "{374DE290-123F-4565-9164-39C4925E467B}";
        char earlier[4096] = {};
        DWORD size = sizeof earlier;
        const bool had = RegGetValueA(HKEY_CURRENT_USER, shell_folders, downloads_id, RRF_RT_REG_SZ,
                                      nullptr, earlier, &size) == ERROR_SUCCESS;
        const std::string folder = downloads.string();
        RegSetKeyValueA(HKEY_CURRENT_USER, shell_folders, downloads_id, REG_SZ, folder.c_str(),
                        static_cast<DWORD>(folder.size() + 1));
        {
            // Two of them played to their end.
            const fs::path watched =
                mark_watched({downloads / "duels" / "final_dm3.dem", downloads / "qdq" / "e1m1_easy_012.dem"});
            Program library(exe, "--library");
            HWND window = titled(library, "Reelrun Demos");
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            if (window != nullptr) show_play_list_and_folders(window);
            ok &= shoot(window, dir, "demos");
            if (window != nullptr) PostMessageA(window, WM_CLOSE, 0, 0);
            library.wait_for_exit();
            std::error_code kept;
            fs::remove(watched, kept);
        }
        if (had)
            RegSetKeyValueA(HKEY_CURRENT_USER, shell_folders, downloads_id, REG_SZ, earlier,
                            static_cast<DWORD>(std::strlen(earlier) + 1));
        else
            RegDeleteKeyValueA(HKEY_CURRENT_USER, shell_folders, downloads_id);
        std::error_code ignored;
        fs::remove_all(downloads, ignored);
    }
    std::remove(demo.c_str());
    return ok ? 0 : 1;
}
