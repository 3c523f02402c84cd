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

TEST(SizeText, ReadsAsAPersonReadsASize) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},          {1, "1 byte"},           {1023, "1023 bytes"},
        {1024, "1.0 KB"},        {4608, "4.5 KB"},        {10 * 1024, "10 KB"},
        {41u << 20, "41 MB"},    {(1u << 30) + (1u << 29) / 5 * 2, "1.2 GB"},
        {5'000'000'000'000, "4.5 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(library::SizeText(bytes), text) << bytes;
}
