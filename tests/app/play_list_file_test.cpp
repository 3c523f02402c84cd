// The play list file a window hands to the start that plays it: what is written is read back,
// a file of the first form (a program replaced under an open window) still plays, damage is
// refused.
#include <gtest/gtest.h>

#include "app/play_list.h"

namespace {

TEST(PlayListFile, IsReadBackAsItWasWritten) {
    const app::PlayList written{"ctf", {{"/demos/a b.dem", std::nullopt}, {"/demos/p.zip", 3}}, "Evening\tlate", 1, true};
    const std::optional<app::PlayList> read = app::ParsePlayList(app::PlayListText(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mod, "ctf");
    EXPECT_EQ(read->name, "Evening\tlate");
    EXPECT_EQ(read->first, 1u);
    EXPECT_TRUE(read->loop);
    ASSERT_EQ(read->demos.size(), 2u);
    EXPECT_EQ(read->demos[1].path, "/demos/p.zip");
    EXPECT_EQ(read->demos[1].member, std::optional<std::size_t>(3));
    EXPECT_FALSE(read->demos[0].member);
}

TEST(PlayListFile, TheFirstFormStillPlaysAndDamageIsRefused) {
    const std::string first_form = std::string("ctf\n-1\n/demos/a.dem") + '\0' + "2\n/demos/p.zip" + '\0';
    const std::optional<app::PlayList> old = app::ParsePlayList(first_form);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->mod, "ctf");
    EXPECT_EQ(old->demos.size(), 2u);
    EXPECT_TRUE(old->name.empty());
    EXPECT_EQ(old->first, 0u);
    const std::string entries = std::string("-1\n/demos/a.dem") + '\0';
    for (const std::string& damaged : {
             "reelrun play list 2\n\n1\t0\tL\n" + entries,   // starts past its only demo
             "reelrun play list 2\n\n0\t2\tL\n" + entries,   // loops neither way
             "reelrun play list 2\n\nx\t0\tL\n" + entries,
             "reelrun play list 2\n\n0\t0\n" + entries,
             "reelrun play list 2\n../id1\n0\t0\t\n" + entries,  // not a mod's folder
             std::string("reelrun play list 2\n\n0\t0\tL"),
         })
        EXPECT_FALSE(app::ParsePlayList(damaged)) << damaged;
}

}  // namespace
