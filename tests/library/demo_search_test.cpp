// The search's folding and matching: case and accents aside, every word somewhere.
#include <gtest/gtest.h>

#include "library/demo_search.h"

namespace {

using library::FoldForSearch;
using library::MatchesEveryWord;
using library::SearchWords;

// Both members are C strings, so a case ends at its first null byte.
struct FoldCase {
    const char* text;
    const char* folded;
};

// GoogleTest finds this by argument-dependent lookup and prints the folded text for a case instead
// of its raw bytes.
void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.folded; }

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, LowersAndDropsAccents) { EXPECT_EQ(FoldForSearch(GetParam().text), GetParam().folded); }

INSTANTIATE_TEST_SUITE_P(
    Search, Folding,
    ::testing::Values(FoldCase{"Ranger", "ranger"}, FoldCase{"\u00c9RIC", "eric"},
                      FoldCase{"\u0141ukasz \u017b\u00f3\u0142w", "lukasz zolw"},
                      FoldCase{"Stra\u00dfe", "strase"},
                      FoldCase{"e\u0301t\u00e9", "ete"},  // a combining accent
                      FoldCase{"\u0412\u0410\u0421\u042f \u0401", "\u0432\u0430\u0441\u044f \u0451"},
                      FoldCase{"\u039e\u0395\u039d\u039f\u03a3", "\u03be\u03b5\u03bd\u03bf\u03c3"},
                      FoldCase{"2\u00d73", "2\u00d73"},  // a sign, no letter: as it is
                      FoldCase{"bad \xff byte", "bad \xff byte"},
                      FoldCase{"\xc3", "\xc3"},  // a sequence cut short
                      FoldCase{"\U0001F600 DM3", "\U0001F600 dm3"}));

TEST(Search, EveryWordMustMatchSomewhere) {
    // The row is folded first because SearchWords yields folded words; line breaks part its
    // fields.
    const std::string row = FoldForSearch("final.mvd\nDM3 (The Abandoned Base)\nMilton and \u00c9ric\n/demos/2026");
    // No words means nothing can fail to match, so an empty search keeps the row.
    EXPECT_TRUE(MatchesEveryWord(row, SearchWords("")));
    EXPECT_TRUE(MatchesEveryWord(row, SearchWords("  eric   dm3 ")));
    // A word may match inside a longer one: "abandon" is found in "abandoned".
    EXPECT_TRUE(MatchesEveryWord(row, SearchWords("ABANDON 2026")));
    EXPECT_FALSE(MatchesEveryWord(row, SearchWords("eric e1m1")));
    EXPECT_EQ(SearchWords(" A  b\tC "), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
