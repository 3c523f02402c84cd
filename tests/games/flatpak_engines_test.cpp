// Flatpak engines: how the settings and Options name one, what Reelrun knows of each app's
// sandbox, and finding the apps of both installations on real folders.
#include "games/flatpak_engines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "games/engines.h"
#include "test_support.h"

namespace {

using namespace testing_support;
using games::Game;

TEST(FlatpakEngines, TheSettingsAndOptionsNameOneEachWay) {
    const auto user = games::FlatpakEngineOf("flatpak:user:org.yamagi.YamagiQ2");
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->per_user);
    EXPECT_EQ(user->id, "org.yamagi.YamagiQ2");
    EXPECT_EQ(games::DescribeFlatpakEngine(*user),
              "Yamagi Quake II (Flatpak org.yamagi.YamagiQ2, your installation)");
    const auto system = games::FlatpakEngineOf("flatpak:system:io.github.ezQuake");
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->per_user);
    const std::string shown = games::DescribeFlatpakEngine(*system);
    EXPECT_EQ(shown, "ezQuake (Flatpak io.github.ezQuake, the system's installation)");
    // What Options shows reads back as the same engine.
    const auto read_back = games::FlatpakEngineOf(shown);
    ASSERT_TRUE(read_back);
    EXPECT_EQ(games::FlatpakSetting(*read_back), "flatpak:system:io.github.ezQuake");
    for (const char* other : {"flatpak:user:org.example.Unknown", "flatpak:other:io.github.ezQuake",
                              "flatpak:io.github.ezQuake", "/usr/games/quakespasm", ""})
        EXPECT_FALSE(games::FlatpakEngineOf(other)) << other;
}

// What Flatpak reads back from the grant is the folder, read-only: its own colons and
// backslashes are escaped, never taken for the access or an escape.
TEST(FlatpakEngines, AGrantNamesTheWholeFolderReadOnly) {
    EXPECT_EQ(games::ReadOnlyGrant("/home/p/Quake"), "--filesystem=/home/p/Quake:ro");
    EXPECT_EQ(games::ReadOnlyGrant("/d/Backup:2023"), "--filesystem=/d/Backup\\:2023:ro");
    EXPECT_EQ(games::ReadOnlyGrant("/d/Quake\\2"), "--filesystem=/d/Quake\\\\2:ro");
    EXPECT_EQ(games::ReadOnlyGrant("/d/\"q\" 2"), "--filesystem=/d/\"q\" 2:ro");
}

TEST(FlatpakEngines, AreSetUpLocationsWithTheirAppAsProgram) {
    games::GameInstall install{"flatpak:user:net.sourceforge.quakespasm.Quakespasm", "", "", ""};
    games::SplitInstallPath(install, '/');
    EXPECT_EQ(install.Exe, "net.sourceforge.quakespasm.Quakespasm");
    EXPECT_FALSE(install.Dir.empty());
}

struct SandboxCase {
    const char* id;
    Game game;
    const char* option;
    const char* staged_in;  // under the home, for the game's data folder
};

void PrintTo(const SandboxCase& c, std::ostream* out) { *out << c.id; }

class Sandboxes : public ::testing::TestWithParam<SandboxCase> {};

TEST_P(Sandboxes, AreWhereTheAppsEngineLooks) {
    games::GameInstall install{std::string("flatpak:user:") + GetParam().id, "", "", ""};
    games::SplitInstallPath(install, '/');
    const games::Engine engine = games::EngineOf(GetParam().game, install);
    EXPECT_TRUE(engine.sandboxed);
    EXPECT_EQ(engine.base_folder_option, GetParam().option);
    const std::string data_folder = GetParam().game == Game::Q2 ? "baseq2" : "id1";
    EXPECT_EQ(games::UserDataFolder(engine, "/home/p", data_folder, '/'), GetParam().staged_in);
}

INSTANTIATE_TEST_SUITE_P(
    Apps, Sandboxes,
    ::testing::Values(
        // The wrapper passes -basedir $XDG_DATA_HOME first: the engine cannot be told another.
        SandboxCase{"net.sourceforge.quakespasm.Quakespasm", Game::Q, "",
                    "/home/p/.var/app/net.sourceforge.quakespasm.Quakespasm/data/id1"},
        // The wrapper copies ezquake, id1 and qw into .ezquake at each start: the demo goes into
        // .ezquake itself, which ezQuake searches as its home.
        SandboxCase{"io.github.ezQuake", Game::QW22, "-basedir",
                    "/home/p/.var/app/io.github.ezQuake/.ezquake"},
        SandboxCase{"org.yamagi.YamagiQ2", Game::Q2, "-datadir",
                    "/home/p/.var/app/org.yamagi.YamagiQ2/.yq2/baseq2"},
        SandboxCase{"com.github.skullernet.q2pro", Game::Q2, "+set basedir",
                    "/home/p/.var/app/com.github.skullernet.q2pro/data/baseq2"}),
    [](const auto& info) {
        std::string name = info.param.id;
        return name.substr(name.rfind('.') + 1);
    });

// A home with Flatpak's installation in it, a system installation beside it, a flatpak program
// and a Steam library.
class FlatpakDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = root_.path() / "home";
        system_ = root_.path() / "var-lib-flatpak";
        bin_ = root_.path() / "bin";
        write_file(bin_ / "flatpak", "#!/bin/sh\n");
        fs::create_directories(home_);
        library_ = root_.path() / "steamapps" / "common" / "Quake 2";
        write_file(library_ / "baseq2" / "pak0.pak", "PACK");
    }
    void install_app(const fs::path& installation, const std::string& id) {
        fs::create_directories(installation / "app" / id / "current" / "active" / "files");
    }
    std::vector<games::FoundProgram> find() {
        return games::FindFlatpakEngines(home_.string(), system_.string(),
                                         games::FindFlatpakProgram({bin_.string()}),
                                         {{library_.string(), true}});
    }
    TempDir root_;
    fs::path home_, system_, bin_, library_;
};

TEST_F(FlatpakDiscovery, FindsTheAppsOfBothInstallationsWithTheDataTheyPlay) {
    install_app(home_ / ".local" / "share" / "flatpak", "org.yamagi.YamagiQ2");
    install_app(system_, "org.yamagi.YamagiQ2");
    install_app(system_, "com.github.skullernet.q2pro");
    // Q2PRO's sandbox holds the data itself.
    write_file(home_ / ".var" / "app" / "com.github.skullernet.q2pro" / "data" / "baseq2" / "pak0.pak",
               "PACK");
    const auto found = find();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, "flatpak:system:com.github.skullernet.q2pro");
    EXPECT_EQ(found[0].data, "");
    EXPECT_EQ(games::DescribeFound(found[0]),
              (home_ / ".var/app/com.github.skullernet.q2pro/data").string() +
                  ", played by Q2PRO (Flatpak)");
    // The player's own installation comes first.
    EXPECT_EQ(found[1].path, "flatpak:user:org.yamagi.YamagiQ2");
    EXPECT_EQ(found[1].data, library_.string());
    EXPECT_EQ(games::DescribeFound(found[1]),
              library_.string() + ", played by Yamagi Quake II (Flatpak)");
}

TEST_F(FlatpakDiscovery, NothingWithoutFlatpakOrTheGamesData) {
    install_app(home_ / ".local" / "share" / "flatpak", "net.sourceforge.quakespasm.Quakespasm");
    EXPECT_TRUE(find().empty()) << "no Quake data anywhere";
    install_app(home_ / ".local" / "share" / "flatpak", "org.yamagi.YamagiQ2");
    EXPECT_EQ(find().size(), 1u);
    fs::remove(bin_ / "flatpak");
    EXPECT_TRUE(find().empty()) << "no flatpak program";
}

// An app folder another account made in the system's installation could run anything as the
// player: it is passed over, as any program of another account's is.
TEST_F(FlatpakDiscovery, AnAppOfAnotherAccountIsNeverOffered) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another account needs root";
    install_app(system_, "org.yamagi.YamagiQ2");
    const fs::path app = system_ / "app" / "org.yamagi.YamagiQ2";
    for (const fs::path& folder : {app, app / "current", app / "current" / "active"})
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(find().empty());
    // A flatpak program another account may change is passed over as well.
    ASSERT_EQ(::chown(app.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((app / "current").c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((app / "current" / "active").c_str(), 0, 0), 0);
    EXPECT_EQ(find().size(), 1u);
    fs::permissions(bin_ / "flatpak", fs::perms::others_write, fs::perm_options::add);
    EXPECT_TRUE(find().empty());
}

}  // namespace
