// The list's order: by path as a person reads it (numbers by their value, letters in any case),
// as NaturalCompare tells it and as the keys that the sorts compare must give it.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/natural_order.h"
#include "library/demo_list.h"

namespace {

TEST(NaturalOrder, KeysOrderAsNaturallyBeforeDoes) {
    const std::vector<std::string> texts = {
        "e1m10.dem", "e1m2.dem", "E1M2.dem", "e1m02.dem", "e1m1.dem", "dm3.dem", "DM10.dem",
        "run 007.dem", "run 7a.dem", "run 70.dem", "run.dem", "run-1.dem", "", "0", "00", "9",
        "10", "a/b", "a0b", "a:b", "/demos/2026/final.dem", "/demos/202/final.dem"};
    for (const std::string& a : texts)
        for (const std::string& b : texts) {
            const bool by_keys = core::NaturalKey(a) < core::NaturalKey(b);
            EXPECT_EQ(by_keys, core::NaturallyBefore(a, b)) << '"' << a << "\" and \"" << b << '"';
            // Three ways round: the same order, and 0 for texts neither comes before.
            const int order = core::NaturalCompare(a, b);
            EXPECT_EQ(order < 0, by_keys) << '"' << a << "\" and \"" << b << '"';
            EXPECT_EQ(order == 0, core::NaturalKey(a) == core::NaturalKey(b)) << '"' << a << "\" and \"" << b << '"';
        }
}

TEST(DemoListOrder, FilesAndAPacksDemosComeInTheOrderAPersonReads) {
    library::DemoList list({});
    std::vector<library::LibraryFile> files = {
        {"/d/e1m10.dem", 1, 1, {{-1, "e1m10.dem", {"Quake"}}}},
        {"/d/pack.zip", 1, 1, {{0, "b.dem", {"Quake"}}, {1, "a.dem", {"Quake"}}}},
        {"/d/E1M2.dem", 1, 1, {{-1, "E1M2.dem", {"Quake"}}}},
        {"/d/sub/e1m1.dem", 1, 1, {{-1, "e1m1.dem", {"Quake"}}}},
    };
    list.apply(std::move(files));
    std::vector<std::string> names;
    for (const library::DemoRow* row : list.shown()) names.push_back(row->demo.name);
    EXPECT_EQ(names, (std::vector<std::string>{"E1M2.dem", "e1m10.dem", "b.dem", "a.dem", "e1m1.dem"}));
    // A file read again replaces its rows; one removed goes.
    library::ListUpdate update;
    update.files.push_back({"/d/pack.zip", 2, 2, {{0, "only.dem", {"Quake"}}}});
    update.removed.push_back("/d/e1m10.dem");
    list.apply(update);
    names.clear();
    for (const library::DemoRow* row : list.shown()) names.push_back(row->demo.name);
    EXPECT_EQ(names, (std::vector<std::string>{"E1M2.dem", "only.dem", "e1m1.dem"}));
    EXPECT_EQ(list.total(), 3u);
}

}  // namespace

// Typed on, the search narrows the rows it shows; typed back, it widens them again; either way
// the rows are those and in the order that a search typed at once gives.
TEST(DemoListSearch, TypedOnOrBackShowsWhatTheWholeSearchShows) {
    std::vector<library::LibraryFile> files;
    const char* maps[] = {"e1m1", "e1m2", "e2m1", "dm3", "e1m10"};
    for (int i = 0; i < 5; ++i)
        files.push_back({"/d/" + std::to_string(i) + ".dem", 1, 1,
                         {{-1, std::to_string(i) + ".dem", {"Quake", maps[i], i % 2 ? "Ranger" : "Wizard"}}}});
    auto shown = [](const library::DemoList& list) {
        std::vector<std::string> names;
        for (const library::DemoRow* row : list.shown()) names.push_back(row->demo.name);
        return names;
    };
    library::DemoList typed({});
    std::vector<library::LibraryFile> copy = files;
    typed.apply(std::move(copy));
    typed.sort_by(library::MapColumn);
    typed.sort_by(library::MapColumn);  // falling
    for (const char* search : {"e", "e1", "e1m", "e1m1", "e1m1 r", "e1m1 ranger", "e1m1 r", "e1", "", "wiz", "wizard e2"}) {
        typed.set_search(search);
        library::DemoList whole({});
        std::vector<library::LibraryFile> again = files;
        whole.apply(std::move(again));
        whole.sort_by(library::MapColumn);
        whole.sort_by(library::MapColumn);
        whole.set_search(search);
        EXPECT_EQ(shown(typed), shown(whole)) << search;
        EXPECT_EQ(typed.shown_bytes(), whole.shown_bytes()) << search;
    }
}

TEST(SizeText, ReadsAsAPersonReadsASize) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},          {1, "1 byte"},           {1023, "1023 bytes"},
        {1024, "1.0 KB"},        {4608, "4.5 KB"},        {10 * 1024, "10 KB"},
        {41u << 20, "41 MB"},    {(1u << 30) + (1u << 29) / 5 * 2, "1.2 GB"},
        {5'000'000'000'000, "4.5 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(library::SizeText(bytes), text) << bytes;
}
