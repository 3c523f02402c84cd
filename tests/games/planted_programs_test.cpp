// Discovery on Linux passes over what another account owns (the POSIX side of the owner check):
// a folder in a place anyone may write, or a program file in a folder of the player's.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "games/game_discovery.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using namespace testing_support;

TEST(PlantedPrograms, AreNeverOffered) {
    TempDir root;
    auto at = [&](const std::string& relative) { return root / relative; };
    for (const char* folder : {"Games/Planted/id1", "Games/Own/id1", "Games/Own/baseq2"})
        std::filesystem::create_directories(at(folder));
    for (const char* file : {"Games/Planted/quakespasm.exe", "Games/Own/quakespasm.exe",
                             "Games/Own/ironwail.exe", "Games/Own/quake2.exe"})
        write_file(at(file), "x");
    const uid_t nobody = 65534;
    if (::chown(at("Games/Planted").c_str(), nobody, nobody) != 0 ||
        ::chown(at("Games/Own/ironwail.exe").c_str(), nobody, nobody) != 0)
        GTEST_SKIP() << "only root can give a file to another account";
    EXPECT_NE(platform::why_untrusted(at("Games/Planted")), "");
    EXPECT_NE(platform::why_untrusted(at("Games/Own/ironwail.exe")), "");
    EXPECT_EQ(platform::why_untrusted(at("Games/Own")), "");
    games::PlacesToLook places;
    places.parents = {at("Games")};
    std::vector<std::string> offered;
    for (const games::FoundProgram& found : games::FindPrograms(games::GameFoldersIn(places)))
        offered.push_back(found.path);
    EXPECT_EQ(offered, (std::vector<std::string>{at("Games/Own/quakespasm.exe"),
                                                 at("Games/Own/quake2.exe")}));
}

// The same on a Unix system: an engine another account put in a folder of programs, or data
// another account owns, is passed over for the next one.
TEST(PlantedPrograms, EnginesAndDataOfAnotherAccountAreNeverOffered) {
    TempDir root;
    auto at = [&](const std::string& relative) { return root / relative; };
    for (const char* folder : {"local/bin", "games", "planted-data/id1", "own-data/id1"})
        std::filesystem::create_directories(at(folder));
    for (const char* file : {"local/bin/quakespasm", "games/quakespasm", "games/ezquake"})
        write_file(at(file), "x");
    const uid_t nobody = 65534;
    if (::chown(at("local/bin/quakespasm").c_str(), nobody, nobody) != 0 ||
        ::chown(at("planted-data").c_str(), nobody, nobody) != 0)
        GTEST_SKIP() << "only root can give a file to another account";
    const auto found = games::FindEngines(
        {at("local/bin"), at("games")}, {{at("planted-data"), true}, {at("own-data")}});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, at("games/quakespasm"));
    EXPECT_EQ(found[0].data, at("own-data"));
    EXPECT_EQ(found[1].path, at("games/ezquake"));
    EXPECT_EQ(found[1].data, at("own-data"));
}

// Data of root's that other accounts may change (a folder anyone may write, a game folder whose
// data folder is, a group that is more than its owner) is passed over as another account's is;
// root's own group, which holds no one else, is not.
TEST(PlantedPrograms, DataOthersMayChangeIsNeverOffered) {
    struct Case {
        const char* folder;  // the one whose permissions change: "" the game folder
        fs::perms permissions;
        gid_t group;
        bool offered;
    };
    const gid_t users = 100;
    for (const Case& c :
         {Case{"",
               fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                   fs::perms::others_read | fs::perms::others_exec,
               0, true},
          Case{"", fs::perms::all, 0, false}, Case{"id1", fs::perms::all, 0, false},
          Case{"id1", fs::perms::owner_all | fs::perms::group_all, 0, true},
          Case{"id1", fs::perms::owner_all | fs::perms::group_all, users, false}}) {
        TempDir root;
        auto at = [&](const std::string& relative) { return root / relative; };
        for (const char* folder : {"games", "data/id1"})
            std::filesystem::create_directories(at(folder));
        write_file(at("games/quakespasm"), "x");
        const std::string changed = at(std::string("data/") + c.folder);
        if (::getuid() != 0 || ::chown(changed.c_str(), 0, c.group) != 0)
            GTEST_SKIP() << "only root can give a folder to a group";
        fs::permissions(changed, c.permissions);
        const auto found = games::FindEngines({at("games")}, {{at("data"), true}});
        EXPECT_EQ(found.size(), c.offered ? 1u : 0u)
            << c.folder << " " << static_cast<int>(c.permissions);
    }
}

}  // namespace
