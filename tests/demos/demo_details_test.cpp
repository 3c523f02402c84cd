// The details reader on the demos the engine tests play (written by make_game_data.py as the games
// record them), plain, compressed and inside a zip archive.
#include "demos/demo_details.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stop_token>
#include <thread>

#include "demo_sources.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using namespace testing_support;

struct DetailsCase {
    const char* name;
    const char* demo;
    const char* type;
    std::string map, title;
    std::vector<std::string> players;
    double seconds;
    std::string pov;  // the recorder, for a client's demo
};

void PrintTo(const DetailsCase& c, std::ostream* out) { *out << c.name; }

// The fixture has the same name as the struct under test, so the struct is written
// demos::DemoDetails throughout.
class DemoDetails : public ::testing::TestWithParam<DetailsCase> {};

void expect_details(const demos::DemoDetails& details, const DetailsCase& c) {
    EXPECT_EQ(details.map, c.map);
    EXPECT_EQ(details.title, c.title);
    EXPECT_EQ(details.players, c.players);
    EXPECT_NEAR(details.seconds, c.seconds, 0.051);
    EXPECT_EQ(details.pov, c.pov);
}

TEST_P(DemoDetails, AreReadFromTheDemo) {
    expect_details(demos::ReadDemoDetails(
                       demos::DemoSource(std::string(ENGINE_DATA_DIR) + "/" + GetParam().demo),
                       GetParam().type),
                   GetParam());
}

// The .gz case puts a compressed demo inside the zip, so its bytes pass through two unpackers
// here.
TEST_P(DemoDetails, AreReadFromTheDemoInAnArchive) {
    TempDir dir;
    const std::string bytes = read_file(std::string(ENGINE_DATA_DIR) + "/" + GetParam().demo);
    write_file(dir.path() / "pack.zip",
               zip({{"readme.txt", "gg"}, {std::string("demos/") + GetParam().demo, bytes}}));
    expect_details(demos::ReadDemoDetails(ArchiveDemoNamed((dir.path() / "pack.zip").string(),
                                                           std::string("demos/") + GetParam().demo),
                                          GetParam().type),
                   GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, DemoDetails,
    ::testing::Values(
        DetailsCase{"Quake", "quake.dem", "Q1", "reelrun", "Reelrun test", {"Ranger"}, 2.9, "Ranger"},
        DetailsCase{"QuakeCompressed", "quake.dem.gz", "Q1", "reelrun", "Reelrun test", {"Ranger"},
                    2.9, "Ranger"},
        DetailsCase{"QuakeRecording", "quake-recording.dem", "Q1", "e1m1", "Reelrun test",
                    {"Ranger"}, 2.9, "Ranger"},
        DetailsCase{"QuakeWorld", "quakeworld.qwd", "QW", "reelrun", "Reelrun test", {"Ranger"},
                    3.1, "Ranger"},
        DetailsCase{
            "Multiview", "quakeworld.mvd", "MVD", "reelrun", "Reelrun test", {"Ranger"}, 3.1},
        DetailsCase{"Quake2", "quake2.dm2", "Q2", "reelrun", "Reelrun test", {}, 2.9},
        // The server's recording client, in a slot of its own, is no player.
        DetailsCase{"Quake2Multiview", "quake2.mvd2", "MVD2", "q2dm1", "The Edge",
                    {"Alpha", "Bravo"}, 3.0},
        DetailsCase{"Quake2MultiviewCompressed", "quake2.mvd2.gz", "MVD2", "q2dm1", "The Edge",
                    {"Alpha", "Bravo"}, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Parts that are not set leave no comma or empty brackets behind: with the game alone, the line is
// just its name.
TEST(DemoDetailsLine, NamesWhatIsKnown) {
    demos::DemoDetails details;
    details.game = "Quake";
    EXPECT_EQ(demos::DescribeDemo(details), "Quake");
    details.map = "e1m1";
    details.title = "the Slipgate Complex";
    details.players = {"Ranger", "Wizard", "Shambler"};
    // 3725.9 is 1 hour, 2 minutes and 5.9 seconds, shown as 1:02:05: the fraction is dropped, not
    // rounded, and the minutes are padded once there are hours. The 65 below gives 1:05, without
    // hours or padding.
    details.seconds = 3725.9;
    EXPECT_EQ(demos::DescribeDemo(details),
              "Quake, e1m1 (the Slipgate Complex), Ranger, Wizard and Shambler, 1:02:05");
    details.seconds = 65;
    details.players = {"Ranger"};
    EXPECT_EQ(demos::DescribeDemo(details), "Quake, e1m1 (the Slipgate Complex), Ranger, 1:05");
    details.more_levels = 1;
    EXPECT_EQ(demos::DescribeDemo(details),
              "Quake, e1m1 (the Slipgate Complex) + 1 more level, Ranger, 1:05");
}

// A Quake demo of several levels, as a speedrun of a whole episode records it: each level starts
// with its server info, and the clock starts again at each.
std::string le32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
    return bytes;
}

// Builds one level as a frame with the server info, then a frame with the clock for every half
// second from one time to the other, both included.
std::string quake_level(const std::string& map, const std::string& title, float from, float to) {
    // A frame in a Quake demo is the message's length, three view angles (12 bytes, zero here) and
    // the message.
    auto frame = [](const std::string& message) {
        std::string bytes =
            le32(static_cast<std::uint32_t>(message.size())) + std::string(12, '\0');
        return bytes + message;
    };
    // The clock message is byte 7 and a float. memcpy takes the float's bits as they are; a cast
    // would convert the number instead.
    auto time = [](float seconds) {
        std::uint32_t bits;
        std::memcpy(&bits, &seconds, 4);
        return std::string("\x07") + le32(bits);
    };
    // Server info: protocol 15, one player, the game type, the title, then the lists of models and
    // sounds. The first model, maps/e1m1.bsp, is where the map's name comes from. The length 2 is
    // given because a literal would otherwise end at its zero byte, and two zeros close a list:
    // one ends the last name, the other is an empty name.
    std::string info = std::string("\x0b") + le32(15) + std::string("\x01\x00", 2) + title +
                       std::string(1, '\0') + "maps/" + map + ".bsp" + std::string(1, '\0') +
                       "progs/player.mdl" + std::string(2, '\0') + "weapons/r_exp3.wav" +
                       std::string(2, '\0');
    std::string bytes = frame(info);
    // Halves are exact in binary, so the clock reaches the end time itself: from 1 to 61 makes 121
    // frames.
    for (float t = from; t <= to; t += 0.5f) bytes += frame(time(t));
    return bytes;
}

TEST(DemoDetails, OfSeveralLevelsNameTheFirstAndAddUpTheirLengths) {
    TempDir dir;
    // The line with the CD track stands once, at the head of the file, not before each level.
    write_file(dir.path() / "e1.dem", "-1\n" + quake_level("e1m1", "the Slipgate Complex", 1, 61) +
                                          quake_level("e1m2", "Castle of the Damned", 1, 31) +
                                          quake_level("e1m3", "the Necropolis", 2, 12));
    const demos::DemoDetails details =
        demos::ReadDemoDetails(demos::DemoSource(dir / "e1.dem"), "Q1");
    EXPECT_EQ(details.map, "e1m1");
    EXPECT_EQ(details.title, "the Slipgate Complex");
    EXPECT_EQ(details.more_levels, 2);
    // A level's length is its last clock less its first, so the third, from 2 to 12, counts 10 and
    // not 12. The sum of 100 seconds is the 1:40 below.
    EXPECT_NEAR(details.seconds, 60 + 30 + 10, 0.01);
    EXPECT_EQ(demos::DescribeDemo(details),
              "Quake, e1m1 (the Slipgate Complex) + 2 more levels, 1:40");
}

// A co-op demo's point of view is the player whose entity the view is set to (svc_setview: the
// slot + 1), by the name that slot has; a view from no player's entity names no one.
TEST(DemoDetails, TheRecordersViewIsNamed) {
    auto frame = [](const std::string& message) {
        return le32(static_cast<std::uint32_t>(message.size())) + std::string(12, '\0') + message;
    };
    auto setview = [](int entity) {
        return std::string("\x05") + static_cast<char>(entity & 0xff) + static_cast<char>(entity >> 8);
    };
    const std::string names = std::string("\x0d\x00", 2) + "Ranger" + '\0' + "\x0d\x01" + "  Wizard " + '\0';
    const std::pair<int, const char*> views[] = {{2, "Wizard"}, {1, "Ranger"}, {0, ""}, {300, ""}};
    for (const auto& [entity, pov] : views) {
        TempDir dir;
        write_file(dir.path() / "coop.dem", "-1\n" + quake_level("e1m1", "the Slipgate Complex", 1, 3) +
                                                frame(names + setview(entity)) +
                                                quake_level("e1m2", "Castle of the Damned", 1, 2));
        const demos::DemoDetails details = demos::ReadDemoDetails(demos::DemoSource(dir / "coop.dem"), "Q1");
        EXPECT_EQ(details.pov, pov) << entity;
        EXPECT_EQ(details.players, (std::vector<std::string>{"Ranger", "Wizard"}));
        EXPECT_EQ(demos::SummariseDemo(details).pov, pov);
    }
}

// A server's recording across a map change: each level begins with its server data; the first
// names the map, the frames of all add up; the game folder is the recording's.
TEST(DemoDetails, OfAQuake2MultiviewDemoOfTwoMaps) {
    const demos::DemoDetails two = demos::ReadDemoDetails(
        demos::DemoSource(std::string(ENGINE_DATA_DIR) + "/quake2-two-maps.mvd2"), "MVD2");
    EXPECT_EQ(two.more_levels, 1);
    EXPECT_NEAR(two.seconds, 6.0, 0.01);
    EXPECT_EQ(demos::DescribeDemo(two), "Quake II multi-view, q2dm1 (The Edge) + 1 more level, "
                                        "Alpha, Bravo and Charlie, 0:06");
    EXPECT_EQ(two.game_folder, "");
    const demos::DemoDetails mod = demos::ReadDemoDetails(
        demos::DemoSource(std::string(ENGINE_DATA_DIR) + "/quake2-mod.mvd2"), "MVD2");
    EXPECT_EQ(mod.game_folder, "opentdm");
    EXPECT_EQ(mod.map, "q2dm2");
}

// Protocol version 2012 with the extended limits: the flags come in a word of their own, and the
// configstrings are numbered anew (the world model at 63, the players from 12862, 13630 ends them).
TEST(DemoDetails, OfAQuake2MultiviewDemoWithExtendedLimits) {
    auto word = [](int value) {
        return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    };
    std::string gamestate = std::string("\x04\x25\0\0\0", 5) + word(2012) + word(4) +
                            std::string("\x01\0\0\0", 4) + std::string("\0", 1) + word(-1 & 0xffff);
    gamestate += word(63) + "maps/mdm1.bsp" + '\0' + word(12862) + "Delta\\female/athena" + '\0' +
                 word(32 + 1) + "maps/old.bsp" + '\0' + word(13630);
    std::string demo = "MVD2" + word(static_cast<int>(gamestate.size())) + gamestate;
    for (int i = 0; i < 15; ++i) demo += word(5) + std::string("\x06\0\xff\0\0", 5);
    demo += word(0);
    TempDir dir;
    write_file(dir.path() / "big.mvd2", demo);
    const demos::DemoDetails details =
        demos::ReadDemoDetails(demos::DemoSource(dir / "big.mvd2"), "MVD2");
    EXPECT_EQ(details.map, "mdm1");
    EXPECT_EQ(details.players, std::vector<std::string>{"Delta"});
    EXPECT_NEAR(details.seconds, 1.5, 0.01);
}

// A server's recording of 400 levels of 255 players each, every one another name: the details
// keep so many names, once each, without their blanks and cut to what a game shows, and say that
// there were others.
TEST(DemoDetails, KeepABoundedListOfPlayersHoweverManyTheDemoMeets) {
    auto word = [](int value) {
        return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    };
    std::string demo = "MVD2";
    for (int level = 0; level < 400; ++level) {
        std::string gamestate = std::string("\x04\x25\0\0\0", 5) + word(2012) + word(4) +
                                std::string("\x01\0\0\0", 4) + std::string("\0", 1) + word(-1 & 0xffff);
        gamestate += word(63) + "maps/mdm1.bsp" + '\0';
        for (int player = 0; player < 255; ++player) {
            std::string name = std::to_string(level) + "-" + std::to_string(player);
            if (level == 0 && player < 2) name = "  Ranger ";
            if (level == 0 && player == 2) name = std::string(1000, 'n');
            gamestate += word(12862 + player) + name + "\\male/grunt" + '\0';
        }
        gamestate += word(13630);
        demo += word(static_cast<int>(gamestate.size())) + gamestate;
        demo += word(5) + std::string("\x06\0\xff\0\0", 5);
    }
    demo += word(0);
    TempDir dir;
    write_file(dir.path() / "marathon.mvd2", demo);
    const demos::DemoDetails details =
        demos::ReadDemoDetails(demos::DemoSource(dir / "marathon.mvd2"), "MVD2");
    ASSERT_EQ(details.players.size(), demos::kMaxPlayers);
    EXPECT_EQ(details.players[0], "Ranger");
    EXPECT_EQ(details.players[1], std::string(demos::kMaxPlayerNameBytes, 'n'));
    EXPECT_EQ(details.players[2], "0-3");
    EXPECT_TRUE(details.more_players);
    EXPECT_EQ(details.more_levels, 399);
    const std::string players = demos::SummariseDemo(details).players;
    EXPECT_TRUE(players.starts_with("Ranger, " + details.players[1] + ", 0-3, ")) << players;
    EXPECT_TRUE(players.ends_with(", 0-32 and others")) << players;
}

// A demo that would take minutes to read (64 GiB of empty frames in a zip, 64 MiB packed, with no
// signature for detection to find early): asked to stop, from another thread while it reads or
// before it starts, detection and the details reader end with what they found by then.
TEST(DemoDetails, StopWhenAskedWhateverIsLeftToRead) {
    TempDir dir;
    write_file(dir.path() / "pack.zip", zip({zeros_after("endless.dem", "-1\n", 64 * 1024)}));
    const auto archive = std::make_shared<const archives::Archive>((dir.path() / "pack.zip").string());
    const archives::ArchiveDemo& member = archive->demos().at(0);
    // The wait starts when the token is made, just before the call that takes it. The detached
    // thread keeps its own share of the stop source, which would otherwise be gone when this
    // lambda returns.
    auto stopped_after = [](std::chrono::milliseconds wait) {
        auto stop = std::make_shared<std::stop_source>();
        std::thread([stop, wait] {
            std::this_thread::sleep_for(wait);
            stop->request_stop();
        }).detach();
        return stop->get_token();
    };
    EXPECT_EQ(demos::DescribeArchiveDemo(archive, member, stopped_after(std::chrono::milliseconds(100)))
                  .game,
              "not a demo Reelrun knows");
    // A source stays stopped once asked, so this call needs a new one to be interrupted while
    // reading. The game comes from the type passed in, hence it is known even though no server
    // info was reached.
    const demos::DemoDetails details = demos::ReadDemoDetails(
        demos::DemoSource(archive, member), "Q1", stopped_after(std::chrono::milliseconds(100)));
    EXPECT_EQ(details.game, "Quake");
    EXPECT_TRUE(details.map.empty());

    // Here the token is already stopped when the call begins, and the game must still be filled
    // in.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(demos::ReadDemoDetails(demos::DemoSource(archive, member), "Q1", stopped.get_token()).game,
              "Quake");
}

}  // namespace
