// The play lists' file and what is done to a list: kept in order across reads, demos added once,
// entries moved, damage passed over; and where a list cut off goes on from.
#include <gtest/gtest.h>

#include "library/play_lists.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using library::ChosenDemo;
using library::PlayList;
using library::PlayLists;
using testing_support::TempDir;

std::vector<ChosenDemo> demos(std::initializer_list<const char*> names) {
    std::vector<ChosenDemo> made;
    for (const char* name : names) made.push_back({std::string("/demos/") + name, -1});
    return made;
}

TEST(PlayLists, AreKeptInTheirOrderAndTakeEachDemoOnce) {
    TempDir folder;
    {
        PlayLists lists(folder.str());
        EXPECT_EQ(lists.add("Evening", demos({"b.dem", "a.dem"})), 2u);
        EXPECT_EQ(lists.add("Evening", demos({"a.dem", "c.dem"})), 1u);
        EXPECT_EQ(lists.add("Marathon\tnight", {{"/demos/pack.zip", 3}, {"/demos/pack.zip", 0}}), 2u);
        // A line break cannot be kept in the file: that demo is passed over.
        EXPECT_EQ(lists.add("Evening", demos({"two\nlines.dem"})), 0u);
        EXPECT_EQ(lists.add("", demos({"a.dem"})), 0u);
        EXPECT_EQ(lists.add("one\nline", demos({"a.dem"})), 0u);
        lists.set_loop("Marathon\tnight", true);
    }
    const PlayLists again(folder.str());
    ASSERT_EQ(again.lists().size(), 2u);
    EXPECT_EQ(again.lists()[0].name, "Evening");
    EXPECT_EQ(again.lists()[0].demos, demos({"b.dem", "a.dem", "c.dem"}));
    EXPECT_FALSE(again.lists()[0].loop);
    const PlayList* marathon = again.find("Marathon\tnight");
    ASSERT_NE(marathon, nullptr);
    EXPECT_TRUE(marathon->loop);
    EXPECT_EQ(marathon->demos, (std::vector<ChosenDemo>{{"/demos/pack.zip", 3}, {"/demos/pack.zip", 0}}));
}

TEST(PlayLists, AChangeTakesInWhatAnotherWindowKept) {
    TempDir folder;
    PlayLists mine(folder.str()), theirs(folder.str());
    mine.add("Mine", demos({"a.dem"}));
    theirs.add("Theirs", demos({"b.dem"}));
    mine.remove("Mine", {0});
    ASSERT_EQ(mine.lists().size(), 2u);
    EXPECT_TRUE(mine.find("Mine")->demos.empty());
    EXPECT_EQ(mine.find("Theirs")->demos, demos({"b.dem"}));
    mine.erase("Theirs");
    EXPECT_EQ(PlayLists(folder.str()).find("Theirs"), nullptr);
}

TEST(PlayLists, EntriesMoveTogetherBeforeTheTarget) {
    struct Case {
        std::vector<int> moved;
        int target;
        std::vector<const char*> order;
        std::vector<int> places;
    };
    const Case cases[] = {
        {{2}, 0, {"c", "a", "b", "d"}, {0}},       // to the top
        {{0}, 4, {"b", "c", "d", "a"}, {3}},       // to the end
        {{1}, 3, {"a", "c", "b", "d"}, {2}},       // one down: before the one after the next
        {{1}, 0, {"b", "a", "c", "d"}, {0}},       // one up
        {{0, 2}, 4, {"b", "d", "a", "c"}, {2, 3}}, // together, in their order
        {{1, 3}, 0, {"b", "d", "a", "c"}, {0, 1}},
        {{1}, 1, {"a", "b", "c", "d"}, {1}},       // where it is
        {{0}, -5, {"a", "b", "c", "d"}, {0}},      // past the top: the top
        {{3}, 99, {"a", "b", "c", "d"}, {3}},      // past the end: the end
        {{7}, 0, {"a", "b", "c", "d"}, {}},        // no such entry
    };
    for (const Case& c : cases) {
        TempDir folder;
        PlayLists lists(folder.str());
        lists.add("L", demos({"a", "b", "c", "d"}));
        EXPECT_EQ(lists.move("L", c.moved, c.target), c.places) << c.target;
        std::vector<ChosenDemo> expected;
        for (const char* name : c.order) expected.push_back({std::string("/demos/") + name, -1});
        EXPECT_EQ(PlayLists(folder.str()).find("L")->demos, expected) << c.target;
    }
}

TEST(PlayLists, DamageIsPassedOver) {
    struct Case {
        const char* text;
        std::size_t lists;
        std::size_t entries;  // of the first
    };
    const Case cases[] = {
        {"reelrun play lists 1\nL\t0\tA\nD\t-1\t/a.dem\nD\t2\t/p.zip\n", 1, 2},
        {"reelrun play lists 9\nL\t0\tA\nD\t-1\t/a.dem\n", 0, 0},          // a form it does not know
        {"reelrun play lists 1\nD\t-1\t/a.dem\nL\t0\tA\n", 0, 0},          // a demo of no list
        {"reelrun play lists 1\nL\t7\tA\n", 0, 0},                         // loops neither way
        {"reelrun play lists 1\nL\t0\t\n", 0, 0},                          // no name
        {"reelrun play lists 1\nL\t0\tA\nD\tx\t/a.dem\nD\t-2\t/b\nD\t-1\t\n", 1, 0},  // bad entries
        {"reelrun play lists 1\nL\t0\tA\nD\t99999999999999999999\t/a.dem\n", 1, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<PlayList> lists = library::ParsePlayLists(c.text);
        ASSERT_EQ(lists.size(), c.lists) << c.text;
        if (!lists.empty()) EXPECT_EQ(lists.front().demos.size(), c.entries) << c.text;
    }
    std::string long_name = "reelrun play lists 1\nL\t0\t" + std::string(library::kMaxPlayListName + 1, 'x') + "\n";
    EXPECT_TRUE(library::ParsePlayLists(long_name).empty());
    // What is written is read back as it was.
    const std::vector<PlayList> kept = {{"A b\tc", true, {{"/x/y z.dem", -1}, {"/p\t.zip", 4}}}, {"B", false, {}}};
    const std::vector<PlayList> read = library::ParsePlayLists(library::PlayListsText(kept));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "A b\tc");
    EXPECT_TRUE(read[0].loop);
    EXPECT_EQ(read[0].demos, kept[0].demos);
}

TEST(PlayListPlaces, AreKeptUntilTheListEnds) {
    TempDir cache;
    library::KeepPlayListPlace(cache.str(), "Evening", 2);
    library::KeepPlayListPlace(cache.str(), "Marathon", 0);
    library::KeepPlayListPlace(cache.str(), "Evening", 3);
    EXPECT_EQ(library::ReadPlayListPlaces(cache.str()),
              (std::map<std::string, std::size_t>{{"Evening", 3}, {"Marathon", 0}}));
    library::KeepPlayListPlace(cache.str(), "Evening", std::nullopt);
    EXPECT_EQ(library::ReadPlayListPlaces(cache.str()), (std::map<std::string, std::size_t>{{"Marathon", 0}}));
    EXPECT_TRUE(library::ParsePlayListPlaces("reelrun play list places 1\nx\tA\n-1\tB\n3\t\n").empty());
    EXPECT_TRUE(library::ParsePlayListPlaces("garbage\n3\tA\n").empty());
}

TEST(PlayListPlaces, AListGoesOnFromTheFirstDemoNotWatchedAfterItsPlace) {
    const PlayList list{"L", false, demos({"a", "b", "c", "d"})};
    struct Case {
        std::optional<std::size_t> place;
        std::set<std::string> watched;
        std::optional<std::size_t> go_on;
    };
    const Case cases[] = {
        {std::nullopt, {"a"}, std::nullopt},            // never cut off
        {1, {"a", "b"}, 2},                             // b played to its end
        {1, {"a"}, 1},                                  // b stopped early
        {1, {"a", "b", "c"}, 3},
        {2, {"c", "d"}, std::nullopt},                  // the rest watched
        {0, {}, std::nullopt},                          // cut off on the first: the top anyway
        {9, {}, std::nullopt},                          // the list is shorter now
    };
    for (const Case& c : cases) {
        const auto watched = [&](const ChosenDemo& demo) {
            return c.watched.contains(demo.path.substr(std::string("/demos/").size()));
        };
        EXPECT_EQ(library::GoOnFrom(list, c.place, watched), c.go_on) << (c.place ? *c.place : 99);
    }
    EXPECT_EQ(library::GoOnQuestion(list, 2, "c.dem"),
              "Go on with the play list L from demo 3 of 4, c.dem, the first you have not watched? "
              "Choose No to play it from the start.");
}

}  // namespace
