// Reelrun Demos on a tree of real files: each demo listed once with what it shows, the search,
// the order, playing a selection, the cache across starts, the watched marks, the window's size.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "demos_window_fixture.h"

namespace {

using namespace library_tests;

TEST_F(DemosWindowTest, ListsEachDemoOnceWithWhatItShowsAndNamesWhatItCannotRead) {
    const auto opened = open();
    EXPECT_EQ(opened->form->title, "Reelrun Demos");
    EXPECT_EQ(rows(*opened).size(), 15u) << status(*opened);
    EXPECT_EQ(counted(*opened), "Showing 15 of 15 demos. Read 13 new or changed files.");
    struct Expected {
        const char* name;
        std::vector<std::string> cells;  // each somewhere in the row
    };
    // Cells in a row are parted by tabs, so a value with a tab on both sides must fill its column:
    // "\tQuake\t" does not match a row whose game is "Quake II". Values without tabs may be part
    // of a longer cell.
    const Expected expected[] = {
        {"quake.dem", {"\tQuake\t", "reelrun (Reelrun test)", "Ranger", "0:02"}},
        {"quakeworld.qwd", {"\tQuakeWorld\t", "Ranger"}},
        {"quake2.dm2", {"\tQuake II\t", "reelrun (Reelrun test)"}},
        {"quake2.mvd2", {"Quake II multi-view", "q2dm1 (The Edge)", "Alpha and Bravo"}},
        {"quakeworld.mvd", {"QuakeWorld multi-view"}},
        {"cinematic.cin", {"Quake II cinematic"}},
        {"quake.dem.gz", {"\tQuake\t", "Ranger"}},
        // A pack's demo names its pack apart from the pack's folder.
        {"demos/first.dem", {"\tpair.zip\tQuake\t", "e1m1 (Reelrun test)", "\t" + path_of("packs")}},
        {"second.qwd", {"\tpair.zip\tQuakeWorld\t", "\t" + path_of("packs")}},
        {"e1m1_p1.dem", {"\tcoop-run.dz\tQuake\t", "\t" + path_of("packs")}},
        {"e1m1_p2.dem", {"\tcoop-run.dz\tQuake\t", "\t" + path_of("packs")}},
        {"damaged.zip", {"cannot be read"}},
        {"hexen.dem", {"\tHexen II\t"}},
        {"hexenworld.qwd", {"\tHexenWorld\t"}},
        {"sin.dm2", {"\tSin\t"}},
    };
    for (const Expected& demo : expected) {
        // An empty row ends the test at once, since each cell looked for below would then fail as
        // well and hide the cause.
        const std::string row = row_of(*opened, demo.name);
        ASSERT_FALSE(row.empty()) << demo.name << " is not listed once";
        for (const std::string& cell : demo.cells)
            EXPECT_NE(row.find(cell), std::string::npos) << demo.name << ": " << row;
    }
    EXPECT_EQ(row_of(*opened, "readme.txt"), "");
}

// A game's staged copy is there only while its demo plays; another engine's demo is named.
TEST_F(DemosWindowTest, StagedCopiesAreNotListedAndValvesDemosAreNamed) {
    // Both copies hold the bytes of real demos, so their content cannot be what keeps them out of
    // the list. The second is in capitals and in another folder, so the name must be known in
    // either case.
    put("quake/id1/tempdemo.dem", engine_demo("quake.dem"));
    put("quake/qw/TEMPDEMO.QWD", engine_demo("quakeworld.qwd"));
    // The length 8 is given because the string would otherwise end before the zero byte, which
    // belongs to the mark at the file's start. The model's name then comes after 1064 more zero
    // bytes, at offset 1072.
    put("portal/portal.dem", std::string("HL2DEMO\0", 8) + std::string(1064, '\0') + "models/x.mdl");
    const auto opened = open();
    EXPECT_EQ(row_of(*opened, "tempdemo.dem"), "");
    EXPECT_EQ(row_of(*opened, "TEMPDEMO.QWD"), "");
    EXPECT_NE(row_of(*opened, "portal.dem")
                  .find("\ta Half-Life 2 or other Source engine demo: Reelrun does not play it\t"),
              std::string::npos)
        << row_of(*opened, "portal.dem");
    // One more than the fixture's 15 demos and one more than its 13 files, both for portal.dem:
    // the two staged copies are missing from the count of files read as well as from the rows.
    EXPECT_EQ(counted(*opened), "Showing 16 of 16 demos. Read 14 new or changed files.");
}

// The words are typed in capitals while the rows hold "Bravo" and "Ranger", so a match must not
// depend on case. Each search replaces the one before, and an empty one brings back all 15 rows.
TEST_F(DemosWindowTest, TheSearchNarrowsToAPlayersDemos) {
    const auto opened = open();
    opened->form->type(DemosWindow::SearchBox, "BRAVO");
    ASSERT_EQ(rows(*opened).size(), 1u);
    EXPECT_NE(rows(*opened).front().find("quake2.mvd2"), std::string::npos);
    EXPECT_EQ(counted(*opened).rfind("Showing 1 of 15 demos.", 0), 0u) << status(*opened);
    // Every word must match: the player and a folder.
    opened->form->type(DemosWindow::SearchBox, "ranger  PACKS");
    // The folder gives five rows, but the damaged pack's row has no player to match "ranger",
    // which leaves four. The two spaces between the words must not count as a word of their own.
    EXPECT_EQ(rows(*opened).size(), 4u);  // the pack's two and the co-op run's two
    opened->form->type(DemosWindow::SearchBox, "");
    EXPECT_EQ(rows(*opened).size(), 15u);
}

TEST_F(DemosWindowTest, AHeaderClickSortsAndASecondTurnsTheOrderRound) {
    const auto opened = open();
    opened->form->click_header(DemosWindow::DemoListView, library::LengthColumn);
    // Takes the lengths as numbers from the window's list, not as the text of the cells. It is
    // called anew after each click, because the click changes the order it reads.
    auto seconds = [&] {
        std::vector<double> all;
        for (const library::DemoRow* row : opened->window->list().shown())
            all.push_back(row->demo.summary.seconds);
        return all;
    };
    const std::vector<double> rising = seconds();
    EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
    // Equal lengths throughout would pass as sorted in both directions, so the ends must differ
    // for the order to prove anything.
    EXPECT_LT(rising.front(), rising.back());
    EXPECT_EQ(opened->form->sort_marks[DemosWindow::DemoListView], std::make_pair(static_cast<int>(library::LengthColumn), true));
    opened->form->click_header(DemosWindow::DemoListView, library::LengthColumn);
    const std::vector<double> falling = seconds();
    // Read from the back, a falling order is a rising one, so the same check serves with reverse
    // iterators.
    EXPECT_TRUE(std::is_sorted(falling.rbegin(), falling.rend()));
    // The rows shown follow the list's order.
    EXPECT_EQ(rows(*opened).front(), library::DemoList::RowText(*opened->window->list().shown().front()));
}

TEST_F(DemosWindowTest, PlayGivesTheSelectedDemosInTheListsOrder) {
    const auto opened = open();
    opened->form->type(DemosWindow::SearchBox, "packs");
    ASSERT_EQ(rows(*opened).size(), 5u);
    // Selected out of order on purpose: rows 3, 0, 1 must be played as 0, 1, 3.
    opened->form->select_items(DemosWindow::DemoListView, {3, 0, 1});
    opened->form->click(DemosWindow::PlayButton);
    ASSERT_EQ(opened->played.size(), 1u);
    const auto& shown = opened->window->list().shown();
    std::vector<std::pair<std::string, int>> given, expected;
    // The path alone does not tell a pack's demos apart, as they share the pack's path. The member
    // number makes each pair unique, so a wrong demo from the right pack fails too.
    for (const library::ChosenDemo& demo : opened->played.front()) given.emplace_back(demo.path, demo.member);
    for (int row : {0, 1, 3}) expected.emplace_back(shown[row]->path, shown[row]->demo.member);
    EXPECT_EQ(given, expected);
    // A double-click plays too, "Play in a mod..." asks for the mod first; nothing selected
    // plays nothing.
    opened->form->click(DemosWindow::DemoListView);
    opened->form->click(DemosWindow::ModButton);
    opened->form->select_items(DemosWindow::DemoListView, {});
    opened->form->click(DemosWindow::PlayButton);
    // One entry for each play asked for, in order: the Play button, the double-click, then the mod
    // button. A fourth entry would mean that Play with nothing selected had played something.
    EXPECT_EQ(opened->in_mod, (std::vector<bool>{false, false, true}));
}

TEST_F(DemosWindowTest, ASecondStartReadsNoDemoAndAChangedFileIsReadAgain) {
    // The window is not kept, so it is gone at the end of this statement. What it leaves for the
    // next start is the cache.
    open();
    {
        const auto again = open();
        EXPECT_EQ(counted(*again), "Showing 15 of 15 demos. Nothing new to read.");
        EXPECT_EQ(rows(*again).size(), 15u);
        EXPECT_NE(row_of(*again, "quake2.mvd2").find("Alpha and Bravo"), std::string::npos);
    }
    put("quake2/quake2.mvd2", engine_demo("quake2-two-maps.mvd2"));
    fs::remove(path_of("quakeworld.mvd"));
    const auto changed = open();
    // Of the 15 demos one file is removed, which leaves 14, and only the replaced one is read. A
    // file that has gone lowers the count of demos but is not counted as changed.
    EXPECT_EQ(counted(*changed), "Showing 14 of 14 demos. Read 1 new or changed file.");
    EXPECT_NE(row_of(*changed, "quake2.mvd2").find("Charlie"), std::string::npos);
    EXPECT_EQ(row_of(*changed, "quakeworld.mvd"), "");
}

// The search finds a game by its name, and the game filter shows one game's demos alone, its
// multi-view demos and cinematics with it.
TEST_F(DemosWindowTest, TheGameIsSearchedAndFiltered) {
    const auto opened = open();
    // Gathers the different values of the Game column. It steps past one tab for each column
    // before it, then takes the text up to the next tab. Being a set, it tells which games are
    // shown, not how many demos each has.
    auto games_shown = [&] {
        std::set<std::string> games;
        for (const std::string& row : rows(*opened)) {
            std::size_t start = 0;
            for (int column = 0; column < library::GameColumn; ++column) start = row.find('\t', start) + 1;
            games.insert(row.substr(start, row.find('\t', start) - start));
        }
        return games;
    };
    opened->form->set_text(DemosWindow::SearchBox, "hexen");
    opened->form->send(DemosWindow::SearchBox, platform::Event::Change);
    EXPECT_EQ(games_shown(), (std::set<std::string>{"Hexen II", "HexenWorld"}));
    opened->form->set_text(DemosWindow::SearchBox, "");
    opened->form->send(DemosWindow::SearchBox, platform::Event::Change);
    // "Quake" begins the names of several other games here, so a filter that matched by the start
    // of the name would fail on its row. Yet "Quake II" must bring in its multi-view demos and its
    // cinematic, whose names in the column are longer.
    const std::pair<const char*, std::set<std::string>> filters[] = {
        {"QuakeWorld", {"QuakeWorld", "QuakeWorld multi-view"}},
        {"Quake II", {"Quake II", "Quake II multi-view", "Quake II cinematic"}},
        {"Quake", {"Quake"}},
        {"Sin", {"Sin"}},
    };
    // The filters follow one another without going back to "All games", so each must replace the
    // one before and not narrow it further.
    for (const auto& [filter, games] : filters) {
        opened->form->set_text(DemosWindow::GameFilter, filter);
        opened->form->send(DemosWindow::GameFilter, platform::Event::Change);
        EXPECT_EQ(games_shown(), games) << filter;
    }
    opened->form->set_text(DemosWindow::GameFilter, "All games");
    opened->form->send(DemosWindow::GameFilter, platform::Event::Change);
    EXPECT_EQ(rows(*opened).size(), 15u);
    // The count of files read is still that of the start: searching and filtering work on the rows
    // already there.
    EXPECT_EQ(counted(*opened), "Showing 15 of 15 demos. Read 13 new or changed files.");
}

// The Size column gives each demo's bytes (a pack's demo unpacked), orders by them, and the
// status line adds up what is shown.
TEST_F(DemosWindowTest, TheSizeOfEachDemoAndOfWhatIsShown) {
    const auto opened = open();
    opened->form->type(DemosWindow::SearchBox, "hexen");
    ASSERT_EQ(rows(*opened).size(), 2u);
    for (const std::string& row : rows(*opened))
        EXPECT_NE(row.find("\t21 bytes\t"), std::string::npos) << row;
    // The whole status line is compared here, because counted() leaves out the bytes. Two demos of
    // 21 bytes each make 42, so the sum covers the rows shown and not all 15.
    EXPECT_EQ(status(*opened), "Showing 2 of 15 demos, 42 bytes. Read 13 new or changed files.");
    opened->form->type(DemosWindow::SearchBox, "");
    // The size expected is that of the recording before it was packed. The pack's own size, or the
    // member's size inside it, would not do.
    EXPECT_NE(row_of(*opened, "demos/first.dem")
                  .find('\t' + library::SizeText(engine_demo("quake-recording.dem").size()) + '\t'),
              std::string::npos)
        << row_of(*opened, "demos/first.dem");
    opened->form->click_header(DemosWindow::DemoListView, library::SizeColumn);
    std::vector<std::uint64_t> sizes;
    for (const library::DemoRow* row : opened->window->list().shown()) sizes.push_back(row->demo.size);
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_LT(sizes.front(), sizes.back());
}

// A game folder's packs of maps and models hold no demo: they are neither counted as read nor
// opened again at the next start.
TEST_F(DemosWindowTest, PacksWithoutADemoAreNotCountedAndNotOpenedAgain) {
    put("quake/id1/maps.zip", testing_support::zip({{"maps/e1m1.bsp", std::string(4000, 'm')},
                                                    {"progs/player.mdl", "IDPO model"}}));
    const auto first = open();
    EXPECT_EQ(counted(*first), "Showing 15 of 15 demos. Read 13 new or changed files.");
    // The first window is still open, so the second one can only know the files from a cache
    // written before any window closed.
    const auto again = open();
    EXPECT_EQ(counted(*again), "Showing 15 of 15 demos. Nothing new to read.");
}

// One way for the cache file to be spoiled. Empty bytes do not mean an empty file: the test then
// cuts the real cache in half, which can only be done once it has been written.
struct CacheDamage {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages in place
// of the raw bytes.
void PrintTo(const CacheDamage& c, std::ostream* out) { *out << c.name; }

class DamagedCacheFile : public DemosWindowTest, public ::testing::WithParamInterface<CacheDamage> {};

TEST_P(DamagedCacheFile, IsReadAfreshAndWrittenAnew) {
    // Writes a good cache first, so that there is a file to damage and the half cut below comes
    // from real content.
    open();
    const fs::path cache_file = cache_ / library::kCacheFileName;
    std::string bytes = GetParam().bytes;
    if (bytes.empty()) bytes = read_file(cache_file).substr(0, read_file(cache_file).size() / 2);
    write_file(cache_file, bytes);
    const auto opened = open();
    // All 13 files are read again, also for the file cut in half: entries from the half that is
    // left are not kept, or the number would be lower.
    EXPECT_EQ(counted(*opened), "Showing 15 of 15 demos. Read 13 new or changed files.");
    EXPECT_EQ(library::ParseCache(read_file(cache_file)).size(), 13u);  // readme.txt is no demo
}

INSTANTIATE_TEST_SUITE_P(
    Library, DamagedCacheFile,
    ::testing::Values(CacheDamage{"cut_in_half", ""}, CacheDamage{"noise", "\x01\x02\xff garbage\n\t\t"},
                      CacheDamage{"another_program_s", "reelrun demo list 1\nF\t1\t2\n"}));

TEST_F(DemosWindowTest, ADemoPlayedToItsEndShowsAsWatchedUntilItChanges) {
    // A mark is tied to the path, the member, the size and the time of change, so the size and
    // time are taken from the file on disk before the window opens. For a pack's demo they are the
    // pack's own.
    const auto entry = platform::entry_of(path_of("quake.dem"));
    const auto pack = platform::entry_of(path_of("packs/pair.zip"));
    ASSERT_TRUE(entry && pack);
    library::MarkWatched(cache_dir_.str(), library::WatchedKey(path_of("quake.dem"), -1, entry->size,
                                                              entry->modified_seconds));
    // Member 1 is second.qwd. Member 0, demos/first.dem, has the same path, size and time and must
    // stay without a tick below.
    library::MarkWatched(cache_dir_.str(), library::WatchedKey(path_of("packs/pair.zip"), 1,
                                                              pack->size, pack->modified_seconds));
    {
        const auto opened = open();
        // The mark is the row's first cell, so a watched row starts with the tick and one not
        // watched starts with the tab after an empty cell. Searching backwards from position 0
        // tests only the start of the row.
        EXPECT_EQ(row_of(*opened, "quake.dem").rfind("\u2713\t", 0), 0u) << row_of(*opened, "quake.dem");
        EXPECT_EQ(row_of(*opened, "second.qwd").rfind("\u2713\t", 0), 0u);
        EXPECT_EQ(row_of(*opened, "demos/first.dem").rfind("\t", 0), 0u);
        EXPECT_EQ(row_of(*opened, "quake.dem.gz").rfind("\t", 0), 0u);
    }
    // Renamed, it is another demo.
    fs::rename(path_of("quake.dem"), path_of("renamed.dem"));
    // A rename keeps the size and the time of change, so the path alone makes the old mark no
    // longer fit.
    const auto opened = open();
    EXPECT_EQ(row_of(*opened, "renamed.dem").rfind("\t", 0), 0u);
}

// Another start that plays a demo to its end marks it: the open window ticks it without a new
// reading, and keeps the search and the selection.
TEST_F(DemosWindowTest, AnOpenWindowTicksADemoAnotherStartMarks) {
    const auto opened = open();
    opened->form->set_text(DemosWindow::SearchBox, "ranger");
    opened->form->send(DemosWindow::SearchBox, platform::Event::Change);
    const std::size_t found = rows(*opened).size();
    ASSERT_EQ(row_of(*opened, "quake.dem").rfind("\t", 0), 0u);
    const auto entry = platform::entry_of(path_of("quake.dem"));
    ASSERT_TRUE(entry);
    library::MarkWatched(cache_dir_.str(), library::WatchedKey(path_of("quake.dem"), -1, entry->size,
                                                              entry->modified_seconds));
    // Timer events are sent by hand in place of real waiting. The number is the one the library
    // itself defines, so the test follows when that changes.
    for (int poll = 0; poll < library::kWatchedLookPolls; ++poll)
        opened->form->send(DemosWindow::DemoListView, platform::Event::Timer);
    EXPECT_EQ(row_of(*opened, "quake.dem").rfind("\u2713\t", 0), 0u) << row_of(*opened, "quake.dem");
    // The count was taken with the search in force. A list built anew without the search would
    // show all 15 rows.
    EXPECT_EQ(rows(*opened).size(), found);
    EXPECT_EQ(row_of(*opened, "quakeworld.qwd").rfind("\t", 0), 0u);
}

// The order the player chose is the order of the next start, shown on its header.
TEST_F(DemosWindowTest, TheOrderIsKeptAcrossStarts) {
    // Declared outside the block so that the order outlives the first window and can be compared
    // with the second.
    std::vector<std::string> ordered;
    {
        const auto opened = open();
        opened->form->click_header(DemosWindow::DemoListView, library::FileColumn);
        opened->form->click_header(DemosWindow::DemoListView, library::FileColumn);
        ordered = rows(*opened);
        opened->form->send(0, platform::Event::CloseBox);
    }
    const auto again = open();
    EXPECT_EQ(rows(*again), ordered);
    // The second click on the same header turned the order round, hence false, where a first click
    // gives true. The extra parentheses keep the comma in the pair's type from splitting the
    // macro's arguments.
    EXPECT_EQ(again->form->sort_marks[DemosWindow::DemoListView],
              (std::pair<int, bool>{library::FileColumn, false}));
    // A column name that is not known must leave the list without a sort column, -1, and the
    // window must still open.
    platform::ini_write("Demos", "SortBy", "Nonsense", settings_dir_ / "reelrun.ini");
    const auto damaged = open();
    EXPECT_EQ(damaged->window->list().sort_column(), -1);
}

TEST_F(DemosWindowTest, TheWindowsSizeAndColumnsAreKeptAndDamageIsPassedOver) {
    {
        const auto opened = open();
        EXPECT_EQ(opened->window->layout().frame, platform::Frame::Resizable);
        // The size is changed on the form, as when a user drags the window's edge, and the close
        // box then has to save it for the windows made below.
        opened->form->size = {1500, 700};
        opened->form->send(0, platform::Event::CloseBox);
        EXPECT_NE(std::find(opened->form->calls.begin(), opened->form->calls.end(), "close"),
                  opened->form->calls.end());
    }
    library::DemosWindowActions none;
    none.places = [] { return std::vector<std::string>{}; };
    // Built without a form: the constructor alone must read the saved settings into the layout.
    const DemosWindow kept(settings_dir_.str(), cache_dir_.str(), none);
    EXPECT_EQ(kept.layout().width, 1500);
    EXPECT_EQ(kept.layout().height, 700);
    // The list takes what the window gained.
    for (const platform::Control& control : kept.layout().controls)
        if (control.id == DemosWindow::DemoListView) {
            // The window gained 1500 - 940 = 560 and all of it goes to the list, which makes 628 +
            // 560 = 1188.
            EXPECT_EQ(control.width, 628 + 1500 - 940);
        }
    // Each damaged value falls back by itself to its default: the width to 1180, not to the
    // nearest size allowed, and the column to 150. The settings number columns from 1, so Column2
    // is columns[1].
    platform::ini_write("Demos", "Width", "99999999", settings_dir_ / "reelrun.ini");
    platform::ini_write("Demos", "Column2", "-4", settings_dir_ / "reelrun.ini");
    const DemosWindow damaged(settings_dir_.str(), cache_dir_.str(), none);
    EXPECT_EQ(damaged.layout().width, 1180);
    for (const platform::Control& control : damaged.layout().controls)
        if (control.id == DemosWindow::DemoListView) {
            EXPECT_EQ(control.columns[1].width, 150);
        }
}

}  // namespace
