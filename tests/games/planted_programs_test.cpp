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
    EXPECT_NE(platform::untrusted_owner(at("Games/Planted")), "");
    EXPECT_NE(platform::untrusted_owner(at("Games/Own/ironwail.exe")), "");
    EXPECT_EQ(platform::untrusted_owner(at("Games/Own")), "");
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

}  // namespace
