// Reelrun Demos' play lists and its view by folder, on the fixture's tree of real files: a list
// made, reordered, looped, played from an entry and kept across starts; packs and folders opened
// and played as a tree.
#include <gtest/gtest.h>

#include "demos_window_fixture.h"

namespace {

using namespace library_tests;
using platform::Event;

// Selects the list's rows at `rows`, each one found.
void select_rows(MemoryForm& form, const std::vector<int>& rows) {
    for (int row : rows) ASSERT_GE(row, 0);
    form.select_items(DemosWindow::DemoListView, rows);
}

TEST_F(DemosWindowTest, APlayListIsMadeReorderedLoopedAndKept) {
    {
        const auto opened = open();
        select_rows(*opened->form, {row_holding(*opened, "\tquake.dem\t"), row_holding(*opened, "\tquakeworld.qwd\t"),
                              row_holding(*opened, "\tquake2.dm2\t")});
        opened->form->type(DemosWindow::PlayListName, "Evening");
        opened->form->click(DemosWindow::AddToListButton);
        // In the list's order.
        EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"quake.dem", "quake2.dm2", "quakeworld.qwd"}));
        EXPECT_EQ(opened->form->items[DemosWindow::PlayListName], std::vector<std::string>{"Evening"});
        // Added again: each demo once.
        opened->form->click(DemosWindow::AddToListButton);
        EXPECT_EQ(play_list_shown(*opened).size(), 3u);
        // Dragged: the last before the first.
        opened->form->select_items(DemosWindow::PlayListView, {2});
        opened->form->move_selected(DemosWindow::PlayListView, 0);
        EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"quakeworld.qwd", "quake.dem", "quake2.dm2"}));
        EXPECT_EQ(opened->form->selected_items(DemosWindow::PlayListView), std::vector<int>{0});
        // Ctrl+Down, as the window asks it, and the Down button: the same.
        opened->form->move_selected(DemosWindow::PlayListView, 2);
        EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"quake.dem", "quakeworld.qwd", "quake2.dm2"}));
        opened->form->click(DemosWindow::DownButton);
        EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"quake.dem", "quake2.dm2", "quakeworld.qwd"}));
        EXPECT_EQ(opened->form->selected_items(DemosWindow::PlayListView), std::vector<int>{2});
        opened->form->click(DemosWindow::UpButton);
        EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"quake.dem", "quakeworld.qwd", "quake2.dm2"}));
        opened->form->tick(DemosWindow::LoopCheck, true);
        // Removed, and another list begun by name.
        opened->form->select_items(DemosWindow::PlayListView, {0});
        opened->form->click(DemosWindow::RemoveFromListButton);
        EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"quakeworld.qwd", "quake2.dm2"}));
        opened->form->type(DemosWindow::PlayListName, "Later");
        EXPECT_TRUE(play_list_shown(*opened).empty());
        EXPECT_FALSE(opened->form->is_checked(DemosWindow::LoopCheck));
        opened->form->click(DemosWindow::AddToListButton);
        opened->form->choose(DemosWindow::PlayListName, "Evening");
        opened->form->send(0, Event::CloseBox);
    }
    const auto again = open();
    EXPECT_EQ(again->form->text(DemosWindow::PlayListName), "Evening");
    EXPECT_EQ(again->form->items[DemosWindow::PlayListName], (std::vector<std::string>{"Evening", "Later"}));
    EXPECT_EQ(play_list_shown(*again), (std::vector<std::string>{"quakeworld.qwd", "quake2.dm2"}));
    EXPECT_TRUE(again->form->is_checked(DemosWindow::LoopCheck));
    // Played from the entry selected, by the button and by Enter in the list.
    again->form->select_items(DemosWindow::PlayListView, {1});
    again->form->click(DemosWindow::PlayListButton);
    again->form->send(DemosWindow::PlayListView, Event::Enter);
    ASSERT_EQ(again->played_lists.size(), 2u);
    EXPECT_EQ(again->played_lists[0].second, 1u);
    EXPECT_EQ(again->played_lists[0].first.name, "Evening");
    EXPECT_TRUE(again->played_lists[0].first.loop);
    EXPECT_EQ(again->played_lists[0].first.demos,
              (std::vector<library::ChosenDemo>{{path_of("quakeworld.qwd"), -1}, {path_of("quake2/quake2.dm2"), -1}}));
    EXPECT_TRUE(again->played.empty());
}

// A demo added before the list is named goes to a list of its own name; a pack's demo and a
// demo gone from the list keep their entries.
TEST_F(DemosWindowTest, APlayListNeedsNoNameFirstAndKeepsWhatIsGone) {
    auto opened = open();
    select_rows(*opened->form, {row_holding(*opened, "\tsecond.qwd\t"), row_holding(*opened, "\tquake.dem\t")});
    opened->form->click(DemosWindow::AddToListButton);
    EXPECT_EQ(opened->form->text(DemosWindow::PlayListName), "Play list");
    EXPECT_EQ(play_list_shown(*opened), (std::vector<std::string>{"second.qwd", "quake.dem"}));
    opened->form->type(DemosWindow::PlayListName, "");
    opened->form->click(DemosWindow::AddToListButton);
    EXPECT_EQ(opened->form->text(DemosWindow::PlayListName), "Play list 2");
    fs::remove(path_of("quake.dem"));
    opened.reset();
    const auto again = open();
    again->form->choose(DemosWindow::PlayListName, "Play list");
    EXPECT_EQ(play_list_shown(*again), (std::vector<std::string>{"second.qwd", "quake.dem"}));
}

// By folder: the folder looked in at the top and open, its folders closed; a pack opens like a
// folder of its members; a folder's row plays every demo under it; a search opens what it found.
TEST_F(DemosWindowTest, TheViewByFolderOpensPacksLikeFolders) {
    {
        const auto opened = open();
        opened->form->choose(DemosWindow::ViewChoice, "By folder");
        const std::vector<std::string>& shown = rows(*opened);
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown[0].find("\t\u2013 " + demos_.str() + "\t"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("\t15 demos\t"), std::string::npos) << shown[0];
        const int packs = row_holding(*opened, "+ packs\t");
        ASSERT_GE(packs, 0);
        EXPECT_EQ(row_holding(*opened, "\tfirst.dem\t"), -1);
        EXPECT_GE(row_holding(*opened, "\t    quake.dem\t"), 0);  // at the top, beside the folders
        opened->form->select_items(DemosWindow::DemoListView, {packs});
        opened->form->click(DemosWindow::DemoListView);  // a double-click
        EXPECT_TRUE(opened->played.empty());
        const int pair = row_holding(*opened, "+ pair.zip\t");
        ASSERT_GE(pair, 0) << rows(*opened)[static_cast<std::size_t>(packs) + 1];
        EXPECT_NE(rows(*opened)[static_cast<std::size_t>(pair)].find("\t2 demos\t"), std::string::npos);
        EXPECT_GE(row_holding(*opened, "+ coop-run.dz\t"), 0);
        opened->form->select_items(DemosWindow::DemoListView, {pair});
        opened->form->click(DemosWindow::DemoListView);
        const int first = row_holding(*opened, "demos/first.dem\tpair.zip\t");
        ASSERT_EQ(first, pair + 1);
        EXPECT_NE(rows(*opened)[static_cast<std::size_t>(first)].find("\t            demos/first.dem\t"),
                  std::string::npos);
        // Play with a pack's row selected plays its demos; a folder's, all under it.
        opened->form->select_items(DemosWindow::DemoListView, {pair});
        opened->form->click(DemosWindow::PlayButton);
        ASSERT_EQ(opened->played.size(), 1u);
        EXPECT_EQ(opened->played[0], (std::vector<library::ChosenDemo>{{path_of("packs/pair.zip"), 0},
                                                                        {path_of("packs/pair.zip"), 1}}));
        opened->form->select_items(DemosWindow::DemoListView, {packs});
        opened->form->click(DemosWindow::PlayButton);
        ASSERT_EQ(opened->played.size(), 2u);
        EXPECT_EQ(opened->played[1].size(), 5u);  // the pair, the co-op run's two, the damaged one
        // The search shows what it found, its folders open.
        opened->form->type(DemosWindow::SearchBox, "gz");
        ASSERT_EQ(rows(*opened).size(), 4u);
        EXPECT_NE(rows(*opened)[1].find("\u2013 sub\t"), std::string::npos);
        EXPECT_NE(rows(*opened)[2].find("\u2013 deeper\t"), std::string::npos);
        EXPECT_NE(rows(*opened)[3].find("\t            quake.dem.gz\t"), std::string::npos);
        EXPECT_EQ(counted(*opened).rfind("Showing 1 of 15 demos.", 0), 0u) << status(*opened);
        opened->form->send(0, Event::CloseBox);
    }
    const auto again = open();
    EXPECT_EQ(again->form->text(DemosWindow::ViewChoice), "By folder");
    again->form->select_items(DemosWindow::DemoListView, {0});
    again->form->send(DemosWindow::DemoListView, Event::Enter);  // the top closes
    ASSERT_EQ(rows(*again).size(), 1u);
    EXPECT_NE(rows(*again)[0].find("\t+ " + demos_.str() + "\t"), std::string::npos);
    again->form->choose(DemosWindow::ViewChoice, "All demos");
    EXPECT_EQ(rows(*again).size(), 15u);
}

// Two windows open: a list one of them makes, and a change to it, show in the other.
TEST_F(DemosWindowTest, AnotherWindowsPlayListShowsInAnOpenWindow) {
    const auto mine = open();
    const auto theirs = open();
    theirs->form->select_items(DemosWindow::DemoListView, {0, 1});
    theirs->form->type(DemosWindow::PlayListName, "Shared");
    theirs->form->click(DemosWindow::AddToListButton);
    auto look = [&] {
        for (int poll = 0; poll < library::kWatchedLookPolls; ++poll) mine->form->send(0, Event::Timer);
    };
    look();
    EXPECT_EQ(mine->form->items[DemosWindow::PlayListName], std::vector<std::string>{"Shared"});
    mine->form->choose(DemosWindow::PlayListName, "Shared");
    ASSERT_EQ(play_list_shown(*mine).size(), 2u);
    const std::string first = play_list_shown(*mine)[0];
    // Reordered there, within the same second: the same size, another text.
    theirs->form->select_items(DemosWindow::PlayListView, {0});
    theirs->form->click(DemosWindow::DownButton);
    look();
    EXPECT_EQ(play_list_shown(*mine)[1], first);
}

}  // namespace
