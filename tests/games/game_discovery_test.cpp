// Finding the games: the stores' files as they write them (today's and older forms, escapes,
// non-ASCII paths, damage), and the programs found in a machine's folders, best first.
#include <gtest/gtest.h>

#include "games/game_discovery.h"
#include "games/store_files.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using games::FoundProgram;
using games::Game;
using games::ProgramKind;
using testing_support::TempDir;
using testing_support::write_file;

// Checks game discovery at two levels. The plain tests hand literal text to the readers of the
// stores' files and compare what comes out, with an empty result standing for refused input. The
// Discovery tests build a machine's folders under a temporary root, pass them to the folder
// search, and pass folders on to the program or engine search. Results are flattened to lists of
// strings or flags before comparing, so order and count are checked along with content.
struct VdfCase {
    const char* name;
    std::string text;
    std::vector<std::string> libraries;
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// VdfCase. It makes a failure show the case's name instead of the object's raw bytes.
void PrintTo(const VdfCase& c, std::ostream* out) { *out << c.name; }

class LibraryFolders : public ::testing::TestWithParam<VdfCase> {};

TEST_P(LibraryFolders, AreReadAsSteamWritesThem) {
    EXPECT_EQ(games::SteamLibraryFolders(GetParam().text), GetParam().libraries);
}

// In TodaysForm the "apps" block also pairs a number with a string, "2310" with "123", just as the
// older form pairs "1" with a path, yet it must not become a library. OlderFormWithNumberedKeys
// has named keys beside the numbered ones, and those are passed over. UnbalancedBraces holds a
// complete path but lacks the last brace, and still gives nothing: damaged text is refused whole.
// The last argument turns each case's name into the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Steam, LibraryFolders,
    ::testing::Values(
        VdfCase{"TodaysForm",
                "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
                "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"2310\"\t\t\"123\"\n\t\t}\n\t}\n"
                "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n",
                {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
        VdfCase{"OlderFormWithNumberedKeys",
                "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1580000000\"\n"
                "\t\"ContentStatsID\"\t\t\"-1234\"\n\t\"1\"\t\t\"D:\\\\Games\\\\Steam\"\n"
                "\t\"2\"\t\t\"E:\\\\SteamLibrary\"\n}\n",
                {"D:\\Games\\Steam", "E:\\SteamLibrary"}},
        VdfCase{"NonAsciiPathAndComments",
                "// written by Steam\n\"libraryfolders\" { \"1\" { \"path\" \"D:\\\\Игры\\\\Steam\" } }",
                {"D:\\Игры\\Steam"}},
        VdfCase{"EscapedQuote", "\"libraryfolders\" { \"1\" \"D:\\\\a \\\"b\\\"\" }", {"D:\\a \"b\""}},
        VdfCase{"CutShort", "\"libraryfolders\" { \"1\" { \"path\" \"D:\\\\SteamLib", {}},
        VdfCase{"UnbalancedBraces", "\"libraryfolders\" { \"1\" { \"path\" \"D:\\\\x\" }", {}},
        VdfCase{"ExtraCloseBrace", "\"libraryfolders\" { } }", {}},
        VdfCase{"OtherBlock", "\"AppState\" { \"1\" \"D:\\\\x\" }", {}},
        VdfCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppManifest, GivesTheFolderUnderCommonAndNothingElse) {
    const std::string acf = "\"AppState\"\n{\n\t\"appid\"\t\t\"2310\"\n\t\"name\"\t\t\"Quake\"\n"
                            "\t\"installdir\"\t\t\"Quake\"\n}\n";
    EXPECT_EQ(games::SteamInstallDir(acf), "Quake");
    // The key is spelled "InstallDir" here and "installdir" above, so keys match whatever their
    // case. The space in the folder name is kept.
    EXPECT_EQ(games::SteamInstallDir("\"AppState\" { \"InstallDir\" \"Quake 2\" }"), "Quake 2");
    // The first three values would lead out of the common folder: a parent, a path through
    // parents, and a drive path. The others have a block where a string belongs, no such key, a
    // missing last brace after a complete value, and no block at all.
    for (const char* bad : {"\"AppState\" { \"installdir\" \"..\" }",
                            "\"AppState\" { \"installdir\" \"..\\\\..\\\\Windows\" }",
                            "\"AppState\" { \"installdir\" \"C:\\\\Quake\" }",
                            "\"AppState\" { \"installdir\" { } }", "\"AppState\" { \"appid\" \"1\" }",
                            "\"AppState\" { \"installdir\" \"Quake\"", "not a manifest"})
        EXPECT_EQ(games::SteamInstallDir(bad), "") << bad;
}

// The raw strings leave backslashes alone, so each doubled one is JSON's own escape and comes back
// single.
TEST(EpicManifest, GivesTheInstallLocation) {
    EXPECT_EQ(games::EpicInstallLocation(
                  R"({"FormatVersion": 0, "DisplayName": "Quake", "InstallLocation": "C:\\Program Files\\Epic Games\\Quake", "AppName": "x"})"),
              "C:\\Program Files\\Epic Games\\Quake");
    EXPECT_EQ(games::EpicInstallLocation(R"({"InstallLocation": "D:\\Игры\\Quake"})"),
              "D:\\Игры\\Quake");
    // In turn: a number instead of a string, the key absent, an array at the top, an object never
    // closed although its value is complete, and empty text.
    for (const char* bad : {R"({"InstallLocation": 5})", R"({"DisplayName": "Quake"})",
                            R"(["InstallLocation"])", R"({"InstallLocation": "C:\\Q")", ""})
        EXPECT_EQ(games::EpicInstallLocation(bad), "") << bad;
}

// A machine as the stores and players leave it, in a temporary folder.
class Discovery : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return root_ / relative; }
    // The default content serves where only the file's name matters. Tests write into folders no
    // earlier call made, and write the same path twice, so this counts on write_file to create
    // parents and to replace old content.
    void file(const std::string& relative, const std::string& bytes = "x") {
        write_file(testing_support::utf8_path(at(relative)), bytes);
    }
    // Makes the missing parents too, and a folder that already exists is no error.
    void folder(const std::string& relative) {
        std::filesystem::create_directories(testing_support::utf8_path(at(relative)));
    }
    // Doubles each backslash, the escape that both the library list and the JSON manifests use.
    // Stepping by 2 passes the pair just made; a smaller step would find the inserted one again
    // and never end. For C:\a, the backslash at 2 becomes two and the search goes on from 4.
    static std::string escaped(std::string path) {
        for (std::size_t i = 0; (i = path.find('\\', i)) != std::string::npos; i += 2)
            path.insert(i, 1, '\\');
        return path;
    }
    // The found programs as "<game key> <path below the root> <kind>".
    std::vector<std::string> described(const std::vector<FoundProgram>& found) const {
        std::vector<std::string> lines;
        for (const FoundProgram& program : found) {
            // Drops the root and the separator after it, so each program must lie below root_.
            // With a root of 6 characters, the text from index 7 on is kept.
            std::string path = program.path.substr(root_.str().size() + 1);
            // One spelling of the separator lets the same expected lines hold on Windows and
            // elsewhere.
            for (char& c : path)
                if (c == '\\') c = '/';
            // Indexed by the enumerator's value, so the names must stay in the order ProgramKind
            // declares them, and a new kind needs a name here.
            const char* kinds[] = {"port", "original", "rerelease"};
            lines.push_back(std::string(games::SettingsKeyOf(program.game)) + " " + path + " " +
                            kinds[static_cast<int>(program.kind)]);
        }
        return lines;
    }
    static std::vector<std::string> paths(const std::vector<games::GameFolder>& folders) {
        std::vector<std::string> paths;
        for (const auto& folder : folders) paths.push_back(folder.path);
        return paths;
    }
    // Keeps the order of the folders, so entry i here belongs to entry i of paths().
    static std::vector<bool> registered(const std::vector<games::GameFolder>& folders) {
        std::vector<bool> registered;
        for (const auto& folder : folders) registered.push_back(folder.registered);
        return registered;
    }
    // Google Test builds a new fixture for each test, so each one starts with its own TempDir.
    TempDir root_;
};

TEST_F(Discovery, FindsTheStoresGamesAndTheUsualFoldersBestFirst) {
    // Steam with a second library; Quake's store folder holds the original data, a source port,
    // and the re-release with its own program.
    folder("Steam/steamapps");
    // The list names the Steam folder itself beside the second library, and Steam is also passed
    // in steam_folders below. It holds no game, so it adds nothing to the expected folders.
    file("Steam/steamapps/libraryfolders.vdf",
         "\"libraryfolders\" { \"0\" { \"path\" \"" + escaped(at("Steam")) + "\" } \"1\" { \"path\" \"" +
             escaped(at("Библиотека")) + "\" } }");
    // A manifest gives only the folder's name; the game itself is expected under steamapps/common
    // of the same library.
    file("Библиотека/steamapps/appmanifest_2310.acf", "\"AppState\" { \"installdir\" \"Quake\" }");
    file("Библиотека/steamapps/appmanifest_2320.acf", "\"AppState\" { \"installdir\" \"Quake 2\" }");
    const std::string quake = "Библиотека/steamapps/common/Quake";
    folder(quake + "/id1");
    folder(quake + "/rerelease/id1");
    file(quake + "/quakespasm.exe");
    // The text is 136 bytes long, and bytes 60 to 63, where a Windows program keeps the offset of
    // its PE header, are spaces. They read as 0x20202020, far past the end, so this file must be
    // missing from the programs below.
    file(quake + "/quake.exe", "MZ DOS program of 1996, no PE header" + std::string(100, ' '));
    file(quake + "/rerelease/quake_x64_steam.exe");
    folder("Библиотека/steamapps/common/Quake 2/baseq2");
    file("Библиотека/steamapps/common/Quake 2/quake2.exe");
    // GOG's Hexen II, Epic's Quake II, and Quake II by hand under a usual parent.
    folder("GOG Games/Hexen II/data1");
    file("GOG Games/Hexen II/glh2.exe");
    file("GOG Games/Hexen II/h2mp.exe");  // the mission pack, whose data is not there
    folder("Epic/Manifests");
    file("Epic/Manifests/A1.item", "{\"InstallLocation\": \"" + escaped(at("Epic Games/Quake2")) + "\"}");
    file("Epic/Manifests/B2.item", "{\"InstallLocation\": ");  // damaged: skipped
    folder("Epic Games/Quake2/baseq2");
    // The upper-case name must still be recognised, and the result keeps the spelling on disk.
    file("Epic Games/Quake2/QUAKE2.EXE");
    folder("Games/Quake2/baseq2");
    file("Games/Quake2/q2pro.exe");
    // A folder under a parent is listed even when it holds no game; it merely yields no program
    // later.
    folder("Games/Empty");

    games::PlacesToLook places;
    // The second Steam folder and the second GOG folder do not exist, and must be passed over
    // without spoiling the rest.
    places.steam_folders = {at("Steam"), at("no such Steam")};
    places.gog_game_folders = {at("GOG Games/Hexen II"), at("GOG Games/gone")};
    places.epic_manifests = at("Epic/Manifests");
    places.parents = {at("Games")};
    const std::vector<games::GameFolder> folders = games::GameFoldersIn(places);
    // Steam's folders come first, then GOG's, Epic's and those under the parents. Games/Empty
    // stands before Games/Quake2 although it was made after it.
    const std::vector<std::string> expected_folders{
        at(quake), at("Библиотека/steamapps/common/Quake 2"), at("GOG Games/Hexen II"),
        at("Epic Games/Quake2"), at("Games/Empty"), at("Games/Quake2")};
    EXPECT_EQ(paths(folders), expected_folders);
    // The stores' folders are theirs; the parent's were found by looking.
    EXPECT_EQ(registered(folders), (std::vector<bool>{true, true, true, true, false, false}));

    const auto found = games::FindPrograms(folders);
    // Among the stores' programs the kind decides before the folder: the port and the re-release
    // both come from Quake's folder, yet the two originals stand between them.
    EXPECT_EQ(described(found),
              (std::vector<std::string>{
                  "Quake1 " + quake + "/quakespasm.exe port",
                  "Quake2 Библиотека/steamapps/common/Quake 2/quake2.exe original",
                  "Hexen2 GOG Games/Hexen II/glh2.exe original",
                  "Quake2 Epic Games/Quake2/QUAKE2.EXE original",
                  "Quake1 " + quake + "/rerelease/quake_x64_steam.exe rerelease",
                  // Found by looking: after every store's program, whatever its kind.
                  "Quake2 Games/Quake2/q2pro.exe port",
              }));
    const auto quake_programs = games::ProgramsFor(found, Game::Q);
    // Stops the test here if the count is wrong, since the lines below index both entries.
    ASSERT_EQ(quake_programs.size(), 2u);
    EXPECT_EQ(quake_programs[0].folder, at(quake));
    EXPECT_EQ(games::DescribeFound(quake_programs[0]), at(quake) + " (quakespasm.exe)");
    // The re-release counts as installed in its own subfolder, where its id1 lies, not in the
    // store's folder above.
    EXPECT_EQ(quake_programs[1].folder, at(quake + "/rerelease"));
    EXPECT_NE(games::DescribeFound(quake_programs[1]).find("not been tried"), std::string::npos);
}

// A quake.exe that is a Windows program (a source port under that name) is offered; the DOS one
// of 1996 never is.
TEST_F(Discovery, OffersQuakeExeOnlyWhenWindowsCanRunIt) {
    std::string windows_program(0x100, '\0');
    windows_program.replace(0, 2, "MZ");
    // Offset 0x3c holds the position of the PE header as a little-endian 32-bit number. Setting
    // its low byte to 0x80 and leaving the other three zero points to 0x80, where the signature
    // goes next.
    windows_program[0x3c] = static_cast<char>(0x80);
    // The explicit length keeps the two zero bytes; without it the string would end after "PE".
    windows_program.replace(0x80, 4, std::string("PE\0\0", 4));
    folder("Quake/id1");
    file("Quake/quake.exe", windows_program);
    EXPECT_EQ(described(games::FindPrograms({at("Quake")})),
              std::vector<std::string>{"Quake1 Quake/quake.exe original"});
    // Here the offset is zero and points back to "MZ", which is no PE signature. The id1 folder is
    // still there, so the program alone decides the empty result.
    file("Quake/quake.exe", "MZ" + std::string(0x100, '\0'));
    EXPECT_TRUE(games::FindPrograms({at("Quake")}).empty());
}

// A Unix system: engines in the system's program folders, their data apart (a Steam library,
// game-data-packager's folders); one engine per game, the best one, with the data a store
// registered first.
TEST_F(Discovery, FindsEnginesWithTheDataTheyPlay) {
    for (const char* engine : {"usr/games/darkplaces", "usr/games/quakespasm", "usr/games/quake2",
                               "usr/lib/yamagi-quake2/quake2", "usr/lib/games/ezquake/ezquake"})
        file(engine);
    folder("usr/share/games/quake/id1");
    folder("usr/share/games/quake2/baseq2");
    folder("Steam/steamapps/common/Quake/id1");
    // Only the Steam folder is marked as registered. Both it and usr/share/games/quake hold id1,
    // so the mark is what decides between them.
    const std::vector<games::GameFolder> folders{{at("Steam/steamapps/common/Quake"), true},
                                                 {at("usr/share/games/quake")},
                                                 {at("usr/share/games/quake2")}};
    // The ezquake folder is given first, yet Quake's engine leads the result, so the order of the
    // program folders does not set the order of the engines.
    const auto found = games::FindEngines(
        {at("usr/lib/games/ezquake"), at("usr/lib/yamagi-quake2"), at("usr/games")}, folders);
    EXPECT_EQ(described(found), (std::vector<std::string>{
                                    "Quake1 usr/games/quakespasm port",
                                    "QW-2.2 usr/lib/games/ezquake/ezquake port",
                                    "Quake2 usr/lib/yamagi-quake2/quake2 port",
                                }));
    ASSERT_EQ(found.size(), 3u);
    // Quake's data comes from the registered folder; Quake II has just one folder with baseq2, so
    // its engine gets the unregistered one.
    EXPECT_EQ(found[0].data, at("Steam/steamapps/common/Quake"));
    EXPECT_EQ(found[2].data, at("usr/share/games/quake2"));
    EXPECT_EQ(games::DescribeFound(found[2]),
              at("usr/share/games/quake2") + ", played by " + at("usr/lib/yamagi-quake2/quake2"));
}

// Q2PRO plays every Quake II demo, multi-view ones too: beside Yamagi Quake II it is the one taken.
TEST_F(Discovery, TakesQ2proBeforeYamagiQuake2) {
    for (const char* engine : {"usr/lib/yamagi-quake2/quake2", "usr/local/bin/q2pro"}) file(engine);
    folder("usr/share/games/quake2/baseq2");
    const auto found = games::FindEngines({at("usr/lib/yamagi-quake2"), at("usr/local/bin")},
                                          {{at("usr/share/games/quake2")}});
    EXPECT_EQ(described(found), std::vector<std::string>{"Quake2 usr/local/bin/q2pro port"});
}

// game-data-packager's /usr/games/quake2 starts a game of its choosing and takes no demo; an
// engine without data for its game is not offered either.
TEST_F(Discovery, OffersNoLauncherAndNoEngineWithoutData) {
    file("usr/games/quake2");
    file("usr/games/quakespasm");
    folder("usr/share/games/quake2/baseq2");
    // The two files fail for different reasons: quake2 has its data but is the launcher, while
    // quakespasm is an engine with no id1 to play.
    EXPECT_TRUE(games::FindEngines({at("usr/games")}, {{at("usr/share/games/quake2")}}).empty());
}

struct NetworkPathCase {
    const char* path;
    bool network;
};

TEST(NetworkPaths, AreTheServersAndDevicesNotTheDrives) {
    const NetworkPathCase cases[] = {
        {"\\\\server\\share\\Quake", true},      {"//server/share/Quake", true},
        {"\\\\?\\UNC\\server\\share", true},      {"\\\\.\\pipe\\x", true},
        {"\\/server/share", true},                  {"\\\\?\\C:\\Games\\Quake", false},
        {"C:\\Games\\Quake", false},                  {"/home/player/Quake", false},
        {"\\Games\\Quake", false},                     {"", false},
    };
    for (const NetworkPathCase& c : cases) EXPECT_EQ(games::IsNetworkPath(c.path), c.network) << c.path;
}

// A local folder spelled as a network path: "//tmp/x" is /tmp/x to Linux, "\\\\localhost\\Z$\\x"
// Z:\\x to Windows.
std::string as_network_path(const std::string& path) {
    if (!path.empty() && path[0] == '/') return "/" + path;
    // Expects a path that begins with a drive letter and a colon; the colon at index 1 is what the
    // "$" replaces.
    return "\\\\localhost\\" + path.substr(0, 1) + "$" + path.substr(2);
}

// A store's file or a registry value that names a network location is passed over without
// opening it: here a local folder spelled as one, which would be found if it were opened.
TEST_F(Discovery, PassesOverNetworkPathsUnopened) {
    folder("Steam/steamapps");
    folder("Library/steamapps/common/Quake/id1");
    file("Library/steamapps/common/Quake/quakespasm.exe");
    file("Steam/steamapps/libraryfolders.vdf",
         "\"libraryfolders\" { \"1\" { \"path\" \"" + escaped(as_network_path(at("Library"))) +
             "\" } }");
    folder("GOG Games/Hexen II/data1");
    file("GOG Games/Hexen II/glh2.exe");
    folder("Epic/Manifests");
    folder("Epic Games/Quake2/baseq2");
    file("Epic Games/Quake2/quake2.exe");
    file("Epic/Manifests/A1.item", "{\"InstallLocation\": \"" +
                                       escaped(as_network_path(at("Epic Games/Quake2"))) + "\"}");
    games::PlacesToLook places;
    // Steam's folder and the Epic manifests keep their local spelling so that their files are read
    // and the network path is met inside them. The GOG folder is handed over in network form
    // directly.
    places.steam_folders = {at("Steam")};
    places.gog_game_folders = {as_network_path(at("GOG Games/Hexen II"))};
    places.epic_manifests = at("Epic/Manifests");
    EXPECT_TRUE(games::GameFoldersIn(places).empty());
}

}  // namespace
