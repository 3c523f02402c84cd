// A game's location as the Options dialog checks it: every spelling of a path that the launcher
// plays from passes, whichever separators it uses, and a program away from its data folder is
// named by its file name.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/options_dialog.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// One parameter of the suite. The function pointer takes only lambdas that capture nothing, so a
// spelling must build its path from its arguments alone.
struct Spelling {
    const char* name;
    // The location of `folder`/`program` under `root` (the platform's own spelling).
    std::string (*spell)(const std::string& root, const std::string& folder,
                         const std::string& program);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Spelling; without it a failure would show the struct's raw bytes.
void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.name; }

std::string with_forward_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

const Spelling kSpellings[] = {
    {"SystemSeparators",
     [](const std::string& root, const std::string& folder, const std::string& program) {
         return root + platform::separator() + folder + platform::separator() + program;
     }},
    {"ForwardSlashes",
     [](const std::string& root, const std::string& folder, const std::string& program) {
         // The root arrives with the system's separators, so the whole joined path is converted,
         // not just the two joints.
         return with_forward_slashes(root + "/" + folder + "/" + program);
     }},
    {"SlashBeforeTheProgram",
     [](const std::string& root, const std::string& folder, const std::string& program) {
         return root + platform::separator() + folder + "/" + program;
     }},
    {"SlashBeforeTheFolder",
     [](const std::string& root, const std::string& folder, const std::string& program) {
         return root + "/" + folder + platform::separator() + program;
     }},
};

class LocationSpelling : public ::testing::TestWithParam<Spelling> {
protected:
    void SetUp() override {
        write_file(root_.path() / "Quake" / "id1" / "pak0.pak", "PACK");
        write_file(root_.path() / "Quake" / "quake.exe", "x");
        // The program exists here and only id1 is absent, so the missing data folder is what gets
        // reported.
        write_file(root_.path() / "Bare" / "quake.exe", "x");
    }
    TempDir root_;
};

TEST_P(LocationSpelling, AProgramBesideItsDataFolderPasses) {
    const std::string location = GetParam().spell(root_.str(), "Quake", "quake.exe");
    // An empty string means that no problem was found.
    EXPECT_EQ(dialogs::LocationProblem(games::Game::Q, location), "") << location;
}

TEST_P(LocationSpelling, AProgramWithoutItsDataFolderIsNamedByItsFileName) {
    const std::string location = GetParam().spell(root_.str(), "Bare", "quake.exe");
    const std::string problem = dialogs::LocationProblem(games::Game::Q, location);
    // Start and end are checked apart because the path between them varies with the temporary root
    // and the spelling.
    EXPECT_TRUE(problem.starts_with("Quake: there is no folder ")) << problem;
    // Catches a file name cut at the wrong separator: splitting Bare/quake.exe only at backslashes
    // would give "beside Bare/quake.exe".
    EXPECT_TRUE(problem.ends_with("id1 beside quake.exe, where Quake keeps its data.")) << problem;
    EXPECT_NE(problem.find("Bare"), std::string::npos) << problem;
}

// Each name becomes a test name's suffix, as in AProgramBesideItsDataFolderPasses/ForwardSlashes,
// so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Options, LocationSpelling, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
