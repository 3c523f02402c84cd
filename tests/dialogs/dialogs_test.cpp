// The dialogs' logic on an in-memory window: what each handler does, what Save writes and when,
// the mod list, the animation and the system information button.
#include <gtest/gtest.h>

#include "core/build_config.h"
#include "core/lower_case.h"
#include "dialogs/about_box.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/system_info.h"
#include "launch_fixture.h"
#include "native_program.h"
#include "memory_form.h"

namespace {

using namespace testing_support;
using dialogs::AboutBox;
using platform::Event;
using dialogs::ModDialog;
using dialogs::OptionsDialog;
using O = OptionsDialog;

// Runs one handler of a window; the status when it ended the program, -1 when it did not.
template <typename F>
int ends_with(F&& action) {
    // A handler ends the program by throwing platform::ProgramEnd, so catching it here lets the
    // test go on to look at the files and the journal. An exception of another type is not caught
    // and fails the test.
    try {
        action();
    } catch (const platform::ProgramEnd& end) {
        return end.status;
    }
    // The tests expect status 0 when a window ends the program, so -1 cannot be mistaken for it.
    return -1;
}

// Each test gets a new session, a dialog on it and an in-memory form on the dialog. SetUp does not
// load the form, so a test writes the settings it needs first and calls load() after that;
// settings written later would not show in the boxes.
class Options : public LaunchFixture {
protected:
    void SetUp() override {
        // The base class sets itself up first, because the session and the settings paths are made
        // from its program_ folder.
        LaunchFixture::SetUp();
        app_ = std::make_unique<launchers::Session>(program_.string());
        // The form as on Windows, each game's program beside its data; OptionsWithData below
        // has the boxes for data apart.
        dialog_ = std::make_unique<OptionsDialog>(*app_, [this] { ++about_opened_; },
                                                  games::FindGames, false);
        form_ = std::make_unique<MemoryForm>(*dialog_);
    }
    std::string ini() const { return (program_ / "reelrun.ini").string(); }
    // A missing key or a missing file reads as an empty text, so an empty result does not tell
    // "never saved" from "saved empty". Tests that care about the difference, or about the exact
    // bytes, look at read_file(ini()) or at whether the file exists.
    std::string saved(const char* key) const { return platform::ini_read("Reelrun", key, ini()); }

    // The three depend on one another in this order: the dialog is built on the session and the
    // form on the dialog. Members are destroyed in reverse, so the form goes first and the session
    // last; keep the order when adding to them.
    std::unique_ptr<launchers::Session> app_;
    std::unique_ptr<OptionsDialog> dialog_;
    std::unique_ptr<MemoryForm> form_;
    // Counts the calls of the callback that SetUp hands to the dialog for its About button; no
    // real About box is opened in these tests.
    int about_opened_ = 0;
};

TEST_F(Options, LoadFillsTheBoxesAndCountsNoEdit) {
    platform::ini_write("Reelrun", "Quake1", "C:\\Quake\\quake.exe", ini());
    platform::ini_write("Reelrun", "HW", "C:\\HW\\hwcl.exe", ini());
    form_->load();
    EXPECT_EQ(form_->title, "Reelrun Options (v 2.1)");
    EXPECT_EQ(form_->text(O::QuakeBox), "C:\\Quake\\quake.exe");
    EXPECT_EQ(form_->text(O::HexenWorldBox), "C:\\HW\\hwcl.exe");
    EXPECT_EQ(form_->text(O::HalfLifeBox), "");
    // Filling the boxes sends change events just as typing does. This line proves that some were
    // sent, so the next one really shows that the dialog does not take its own loading for an edit
    // by the user; with no events it would pass for nothing.
    EXPECT_GT(form_->changes_sent, 0);
    EXPECT_FALSE(dialog_->OptionsChanged());
}

struct EditCase {
    const char* name;
    int box;
    std::string typed;
    // Whether the typing makes OptionsChanged() true, and with it whether the close box asks
    // before it closes.
    bool counts;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class OptionsEdits : public Options, public ::testing::WithParamInterface<EditCase> {};

TEST_P(OptionsEdits, DecideWhetherClosingAsks) {
    form_->load();
    form_->type(GetParam().box, GetParam().typed);
    EXPECT_EQ(dialog_->OptionsChanged(), GetParam().counts);
    // This holds in every case, but it matters in the HalfLife one: "hl.exe" is typed into that
    // very box, and neither the text nor an edit may remain.
    EXPECT_EQ(form_->text(O::HalfLifeBox), "");
    // No answer is queued in platform::posix::answers(), so a question gets the default No. Both
    // kinds of case therefore end with status 0, and only the journal tells whether the question
    // was put.
    int status = ends_with([&] { form_->send(0, Event::CloseBox); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::count(result_journal().begin(), result_journal().end(),
                         std::string("question: ") + dialogs::kSaveQuestion),
              GetParam().counts ? 1 : 0);
}

// The last argument turns each case's name into the end of the test's name. GoogleTest wants these
// unique within the suite and made of letters, digits and underscores only, so a new case needs a
// name of that kind.
INSTANTIATE_TEST_SUITE_P(Boxes, OptionsEdits,
                         ::testing::Values(EditCase{"Quake", O::QuakeBox, "q.exe", true},
                                           EditCase{"QuakeWorld21", O::QuakeWorld21Box, "x", true},
                                           EditCase{"Sin", O::SinBox, "x", true},
                                           EditCase{"HexenWorld", O::HexenWorldBox, "x", true},
                                           EditCase{"HalfLife", O::HalfLifeBox, "hl.exe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes are compared as a whole: the order of the keys, the \r\n line ends, and that an empty
// location is still written as its key with nothing after the equals sign. WhenDemoEnds follows
// the seven locations with the choice shown by default, and the HalfLifeBox has no key at all.
TEST_F(Options, OkWithoutSettingsFileWritesTheSevenKeysInOrder) {
    form_->load();
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
    EXPECT_EQ(read_file(ini()), "[Reelrun]\r\nQuake1=\r\nQW-2.2=\r\nQW-2.1=\r\nQuake2=\r\nHexen2=\r\n"
                                "HW=\r\nSin=\r\nWhenDemoEnds=Quit\r\n");
}

// What the game does when a demo ends: shown as saved (quitting when nothing is), a change counts
// as an edit, and OK saves the choice where the launchers read it.
struct DemoEndCase {
    const char* name;
    const char* saved_before;  // nullptr: no such key
    const char* shown;
    const char* chosen;  // nullptr: left as shown
    const char* saved_after;
    // What games::ReadDemoEnd makes of the saved file, so the test covers the text in the file and
    // its meaning to the reader of it.
    games::DemoEnd read_back;
};

void PrintTo(const DemoEndCase& c, std::ostream* out) { *out << c.name; }

class OptionsDemoEnd : public Options, public ::testing::WithParamInterface<DemoEndCase> {};

TEST_P(OptionsDemoEnd, IsShownChosenAndSaved) {
    const DemoEndCase& c = GetParam();
    // With nullptr nothing is written, so the dialog meets a folder without a settings file and
    // not a key with an empty value.
    if (c.saved_before != nullptr) platform::ini_write("Reelrun", "WhenDemoEnds", c.saved_before, ini());
    form_->load();
    EXPECT_EQ(form_->items[O::DemoEndChoice],
              (std::vector<std::string>{"Quit the game", "Stay in the game"}));
    EXPECT_EQ(form_->text(O::DemoEndChoice), c.shown);
    // What is shown may differ from what is saved, as with "later" shown as "Quit the game", but
    // that alone is not an edit and closing would not ask about it.
    EXPECT_FALSE(dialog_->OptionsChanged());
    if (c.chosen != nullptr) {
        form_->choose(O::DemoEndChoice, c.chosen);
        EXPECT_TRUE(dialog_->OptionsChanged());
    }
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
    // OK writes the choice in the dialog's own spelling even when the user changed nothing: "STAY"
    // in the file becomes "Stay", and the unknown "later" becomes "Quit".
    EXPECT_EQ(saved("WhenDemoEnds"), c.saved_after);
    EXPECT_EQ(games::ReadDemoEnd(program_.string()), c.read_back);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, OptionsDemoEnd,
    ::testing::Values(
        DemoEndCase{"NothingSaved", nullptr, "Quit the game", nullptr, "Quit", games::DemoEnd::QuitGame},
        DemoEndCase{"StaySaved", "Stay", "Stay in the game", nullptr, "Stay",
                    games::DemoEnd::StayInGame},
        DemoEndCase{"StayInAnyCase", "STAY", "Stay in the game", nullptr, "Stay",
                    games::DemoEnd::StayInGame},
        DemoEndCase{"UnknownValueQuits", "later", "Quit the game", nullptr, "Quit",
                    games::DemoEnd::QuitGame},
        DemoEndCase{"ChooseStay", nullptr, "Quit the game", "Stay in the game", "Stay",
                    games::DemoEnd::StayInGame},
        DemoEndCase{"ChooseQuit", "Stay", "Stay in the game", "Quit the game", "Quit",
                    games::DemoEnd::QuitGame}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Options, SaveWritesEachBoxExactlyAsShown) {
    form_->load();
    // The blanks at both ends are the point of this text. The raw file must hold them as typed,
    // while saved() gives the text without them, so the two checks on Quake1 below differ on
    // purpose.
    form_->type(O::QuakeBox, " C:\\Games\\Quake\\WinQuake.exe ");
    form_->type(O::Hexen2Box, "D:\\H2\\h2.exe");
    form_->type(O::HexenWorldBox, "D:\\H2\\hwcl.exe");
    form_->type(O::SinBox, "E:\\Sin\\sin.exe");
    // One Yes is enough for four locations because a single question names them all. A second
    // question would find no answer left, get the default No, and OK would not end the program.
    platform::posix::answers() = {platform::Answer::Yes};  // none of them is here: keep them
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
    EXPECT_EQ(saved("Quake1"), "C:\\Games\\Quake\\WinQuake.exe");  // the reader trims, as Windows
    EXPECT_NE(read_file(ini()).find("Quake1= C:\\Games\\Quake\\WinQuake.exe \r\n"), std::string::npos);
    EXPECT_EQ(saved("Hexen2"), "D:\\H2\\h2.exe");
    EXPECT_EQ(saved("HW"), "D:\\H2\\hwcl.exe");
    EXPECT_EQ(saved("Sin"), "E:\\Sin\\sin.exe");
}

// A Flatpak engine is shown by its name and installation, accepted as it is, and saved in the
// settings' own form.
TEST_F(Options, AFlatpakEngineIsShownByNameAndSavedInTheSettingsForm) {
    // The settings' form has three parts: "flatpak", the installation and the application's ID.
    // Here the installation is "user", which the box words as "your installation".
    platform::ini_write("Reelrun", "Quake2", "flatpak:user:org.yamagi.YamagiQ2", ini());
    form_->load();
    EXPECT_EQ(form_->text(O::Quake2Box),
              "Yamagi Quake II (Flatpak org.yamagi.YamagiQ2, your installation)");
    // The settings' form may also be typed straight into a box. No answer is queued, so a question
    // about either engine would get No and make the OK below give -1 instead of 0.
    form_->type(O::QuakeWorld22Box, "flatpak:system:io.github.ezQuake");
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);  // nothing to question
    // The box held the readable wording, not this text, so saving has to turn it back. Were the
    // box written as shown, the file would hold a description in place of the engine's reference.
    EXPECT_EQ(saved("Quake2"), "flatpak:user:org.yamagi.YamagiQ2");
    EXPECT_EQ(saved("QW-2.2"), "flatpak:system:io.github.ezQuake");
}

TEST_F(Options, CloseBoxYesWritesNoLeavesTheFile) {
    platform::ini_write("Reelrun", "Quake1", "old", ini());
    // Taken before the form is loaded, so the comparison covers the loading, the typing and the
    // close box together: none of them may touch the file until a save is agreed to.
    const std::string before = read_file(ini());
    form_->load();
    form_->type(O::QuakeBox, "new");
    EXPECT_EQ(ends_with([&] { form_->send(0, Event::CloseBox); }), 0);  // No by default
    EXPECT_EQ(read_file(ini()), before);

    // The answers are used up in order: the first Yes agrees to save the edits, the second keeps
    // the location "new", which is no file here. With only the first, the second question would
    // get No and nothing would be saved.
    platform::posix::answers() = {platform::Answer::Yes, platform::Answer::Yes};
    // The same dialog is used again. The earlier end of the program was an exception that only
    // left the handler, so the typed "new" is still in the box and still counts as an edit.
    EXPECT_EQ(ends_with([&] { form_->send(0, Event::CloseBox); }), 0);
    EXPECT_EQ(saved("Quake1"), "new");
}

// Closed by mistake: Cancel in the question goes back to the dialog with every edit.
TEST_F(Options, CloseBoxCancelReturnsToTheDialog) {
    form_->load();
    form_->type(O::QuakeBox, "C:\\New\\quake.exe");
    platform::posix::answers() = {platform::Answer::Cancel};
    EXPECT_EQ(ends_with([&] { form_->send(0, Event::CloseBox); }), -1);
    // There was no settings file before, so its absence shows that Cancel in the question saved
    // nothing, not even the unchanged keys.
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_EQ(form_->text(O::QuakeBox), "C:\\New\\quake.exe");
    EXPECT_TRUE(dialog_->OptionsChanged());
}

TEST_F(Options, CancelAfterEditsWritesNothingAndAsksNothing) {
    form_->load();
    form_->type(O::QuakeWorld22Box, "x");
    // The typed text is an edit, about which the close box would ask. The Cancel button discards
    // it without a question, hence the empty journal below.
    EXPECT_EQ(ends_with([&] { form_->click(O::CancelButton); }), 0);
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_TRUE(result_journal().empty());
}

// Opened from Reelrun Demos, which goes on: Cancel, OK and the close box close the dialog and
// hand back to the window instead of ending the program.
TEST_F(Options, OpenedFromAnotherWindowEndsByClosingAndHandingBack) {
    int handed_back = 0;
    // The function given here is called in place of ending the program, so the ways out give -1
    // from ends_with and are counted in handed_back.
    dialog_->end_with([&] { ++handed_back; });
    form_->load();
    EXPECT_EQ(ends_with([&] { form_->click(O::CancelButton); }), -1);
    EXPECT_EQ(handed_back, 1);
    EXPECT_NE(std::find(form_->calls.begin(), form_->calls.end(), "close"), form_->calls.end());
    // Nothing was edited, so the close box asks nothing and takes the same way out. The count of 2
    // shows that the function is kept after its first call and not used up by it.
    EXPECT_EQ(ends_with([&] { form_->send(0, Event::CloseBox); }), -1);
    EXPECT_EQ(handed_back, 2);
}

TEST_F(Options, FailedSaveKeepsTheDialogAndTheEdits) {
    fs::create_directories(ini());  // a folder where the file should be: no write succeeds
    form_->load();
    form_->type(O::QuakeBox, "C:\\Quake\\quake.exe");
    platform::posix::answers() = {platform::Answer::Yes};  // keep the location that is not here
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), -1);
    // The journal holds two entries in order: first the question about the location that is not
    // here, then the message about the failed save, which must name the file that could not be
    // written.
    ASSERT_EQ(result_journal().size(), 2u);
    EXPECT_NE(result_journal()[1].find("could not save the game locations to " + ini()),
              std::string::npos);
    EXPECT_EQ(form_->text(O::QuakeBox), "C:\\Quake\\quake.exe");
    // One Yes agrees to save the edits and one keeps the location, so the close box gets as far as
    // the write, which fails again. The dialog must then stay open (-1), or the edits would be
    // lost although the user asked to save them.
    platform::posix::answers() = {platform::Answer::Yes, platform::Answer::Yes};
    EXPECT_EQ(ends_with([&] { form_->send(0, Event::CloseBox); }), -1);
}

// On OK each location that cannot be a game's program is named with what is wrong; the user
// keeps them (Yes) or goes back to the dialog (No) with nothing saved.
struct LocationCase {
    const char* name;
    std::string typed;  // relative to the test's folder
    std::string said;   // in the question; empty: no question, saved at once
};

void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

class OptionsLocations : public Options, public ::testing::WithParamInterface<LocationCase> {
protected:
    std::string at(const std::string& relative) const {
        // An empty text has to stay empty. Joined to the test's folder it would name that folder,
        // and the "Nothing" case would test a folder typed in the box instead of an empty box.
        return relative.empty() ? "" : (root_.path() / relative).string();
    }
};

TEST_P(OptionsLocations, AreCheckedOnOk) {
    const LocationCase& c = GetParam();
    install("Quake1", "Quake", "quake.exe", {"id1"});
    // Bare gets the same program as the Quake folder but no id1 beside it. The file itself is
    // therefore acceptable, and the missing data folder is the only thing left for the question to
    // name.
    fs::create_directories(root_.path() / "Bare");
    fs::copy_file(FAKE_GAME_PATH, root_.path() / "Bare" / "quake.exe");
    form_->load();
    form_->type(O::QuakeBox, at(c.typed));
    // No answer is queued here, so an end with status 0 already means that nothing was asked; the
    // empty journal confirms that no message came up either.
    if (c.said.empty()) {
        EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
        EXPECT_TRUE(result_journal().empty());
        EXPECT_EQ(saved("Quake1"), at(c.typed));
        return;
    }
    // The table is written before the test's folder exists, so its texts say {root} where the path
    // belongs. The loop puts the real path in for each one, 6 being the length of "{root}":
    // "{root}/Quake is a folder" then begins with the path of this run.
    std::string said = c.said;
    for (std::size_t at_root; (at_root = said.find("{root}")) != std::string::npos;)
        said.replace(at_root, 6, root_.path().string());
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), -1);  // No by default
    // The whole journal is compared, so there is exactly one question. Its lines are parted by
    // "\r", and an empty line stands between the complaint and the closing words.
    EXPECT_EQ(result_journal(),
              std::vector<std::string>{std::string("question: ") + dialogs::kLocationsLookWrong +
                                       "\r" + said + "\r\r" + dialogs::kSaveAnyway});
    EXPECT_NE(saved("Quake1"), at(c.typed)) << "saved although the user went back";
    EXPECT_EQ(form_->text(O::QuakeBox), at(c.typed));

    // The same dialog with the same text, now answered with Yes: the check only warns, and the
    // user may save a location that looks wrong.
    platform::posix::answers() = {platform::Answer::Yes};
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
    EXPECT_EQ(saved("Quake1"), at(c.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Typed, OptionsLocations,
    ::testing::Values(
        LocationCase{"GamesProgram", "Quake/quake.exe", ""},
        LocationCase{"Nothing", "", ""},
        LocationCase{"AFolder", "Quake",
                     "Quake: {root}/Quake is a folder. Choose the game's program file in it, such "
                     "as quake.exe."},
        LocationCase{"NoSuchFile", "Quake/quak.exe", "Quake: there is no file {root}/Quake/quak.exe."},
        LocationCase{"ProgramWithoutTheDataFolder", "Bare/quake.exe",
                     "Quake: there is no folder {root}/Bare/id1 beside quake.exe, where Quake keeps "
                     "its data."}),
    [](const auto& info) { return std::string(info.param.name); });

// The chosen path as the box keeps it: lower-cased where file names ignore case.
std::string as_kept(const std::string& chosen) {
    // For example HWCL.EXE is kept as hwcl.exe where names ignore case. Elsewhere the chosen
    // spelling has to stay, because another spelling could name another file or none.
    return platform::file_names_ignore_case() ? core::LowerCase(chosen) : chosen;
}

TEST_F(Options, BrowseOffersTheExecutablesAndLowersTheChoice) {
    form_->load();
    form_->type(O::HexenWorldBox, "C:\\old\\hw.exe");
    form_->file_answers = {"C:\\Games\\HexenWorld\\HWCL.EXE"};
    form_->click(O::HexenWorldBrowse);
    ASSERT_EQ(form_->file_requests.size(), 1u);
    const auto& request = form_->file_requests[0];
    EXPECT_EQ(request.title, "Location of HexenWorld");
    // The chooser starts from what the box holds, here the typed path and not a saved one.
    EXPECT_EQ(request.initial_name, "C:\\old\\hw.exe");
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|3D Game Engines (*.exe)|*.exe");
    // The filter string holds two pairs of label and pattern, and the index counts from one, so 2
    // picks the second pair, *.exe.
    EXPECT_EQ(request.filter_index, 2);
    EXPECT_EQ(request.initial_dir, std::string(1, platform::separator()));
    EXPECT_EQ(form_->text(O::HexenWorldBox), as_kept("C:\\Games\\HexenWorld\\HWCL.EXE"));
    // TextBox() gives the path of the last Browse, in the same spelling as the box. The next test
    // shows that it is emptied when the choice is cancelled.
    EXPECT_EQ(dialog_->TextBox(), as_kept("C:\\Games\\HexenWorld\\HWCL.EXE"));
}

TEST_F(Options, BrowseCancelledLeavesTheBoxAfterAnEarlierChoice) {
    form_->load();
    form_->type(O::QuakeWorld22Box, "C:\\QW\\qwcl.exe");
    // One answer for two Browse clicks: the first click takes it, and the second finds none left,
    // which the form treats as a cancelled chooser.
    form_->file_answers = {"C:\\A\\A.EXE"};
    form_->click(O::QuakeBrowse);  // chosen
    form_->click(O::QuakeWorld22Browse);  // cancelled
    EXPECT_EQ(form_->text(O::QuakeBox), as_kept("C:\\A\\A.EXE"));
    EXPECT_EQ(form_->text(O::QuakeWorld22Box), "C:\\QW\\qwcl.exe");
    // The last choice is emptied by the cancel. The box must keep its own text all the same,
    // taking neither this empty path nor the A.EXE chosen for the other box.
    EXPECT_EQ(dialog_->TextBox(), "");
}

TEST_F(Options, BrowseCancelledCountsNoEdit) {
    form_->load();
    form_->click(O::QuakeWorld21Browse);
    EXPECT_EQ(form_->text(O::QuakeWorld21Box), "");
    EXPECT_FALSE(dialog_->OptionsChanged());
}

TEST_F(Options, HalfLifeShowsTheDisabledMessage) {
    form_->load();
    form_->click(O::HalfLifeBox);
    form_->click(O::HalfLifeBrowse);
    // Two equal messages are expected, one for the click in the box itself and one for its Browse
    // button. Neither may go on to open a file chooser.
    std::vector<std::string> expected(2, std::string("message: ") + dialogs::kHalfLifeMessage);
    EXPECT_EQ(result_journal(), expected);
    EXPECT_TRUE(form_->file_requests.empty());
}

TEST_F(Options, AboutOpensTheAboutBox) {
    form_->load();
    form_->click(O::AboutButton);
    form_->click(O::AboutButton);
    EXPECT_EQ(about_opened_, 2);
}

// ---- Mod chooser

class Mods : public LaunchFixture {
protected:
    std::string mods() const { return (program_ / "mods.ini").string(); }
};

TEST_F(Mods, ListKeepsTheFileOrderWithBlankEntries) {
    platform::ini_write("Quake", "ModDir1", "ctf", mods());
    // Entry 2 is left out to make a gap, and entry 3 is 300 characters long. The list must show
    // the gap as a blank entry in its place and the long name whole.
    platform::ini_write("Quake", "ModDir3", std::string(300, 'm'), mods());
    ModDialog dialog(program_.string());
    MemoryForm form(dialog);
    form.load();
    EXPECT_EQ(form.title, "Choose Mod");
    std::vector<std::string> expected{"ctf", "", std::string(300, 'm'), "", ""};
    EXPECT_EQ(form.items[ModDialog::ModBox], expected);
    // Although the list has entries, none is put into the box: the user has to choose or type one
    // before OK accepts it.
    EXPECT_EQ(form.text(ModDialog::ModBox), "");
}

TEST_F(Mods, NoFileGivesFiveBlankEntries) {
    ModDialog dialog(program_.string());
    MemoryForm form(dialog);
    form.load();
    EXPECT_EQ(form.items[ModDialog::ModBox], std::vector<std::string>(5, ""));
}

// After the file's entries, the mods installed in the games' folders: each folder with a
// progs.dat or a pak file, not the games' own data folders, not twice, and only names that OK
// takes (a game's command line cannot carry a blank, and the engines open their folders by
// 8-bit names).
TEST_F(Mods, GamesModFoldersFollowTheFileEntries) {
    platform::ini_write("Quake", "ModDir1", "ctf", mods());
    const fs::path quake = root_.path() / "Quake", hexen = root_.path() / "Hexen II";
    write_file(quake / "id1" / "pak0.pak", "PACK");
    write_file(quake / "ctf" / "pak0.pak", "PACK");
    write_file(quake / "rogue" / "progs.dat", "progs");
    write_file(quake / "Hipnotic" / "PAK0.PAK", "PACK");
    write_file(quake / "maps" / "e1m1.bsp", "a map");
    fs::create_directories(quake / "screenshots");
    write_file(hexen / "data1" / "pak0.pak", "PACK");
    write_file(hexen / "portals" / "pak3.pak", "PACK");
    write_file(hexen / "siege" / "pak0.pak", "PACK");
    write_file(quake / "My Mod" / "progs.dat", "progs");
    write_file(quake / testing_support::utf8_path("Арена") / "pak0.pak", "PACK");
    write_file(quake / "-game" / "pak0.pak", "PACK");
    ModDialog dialog(program_.string(), {quake.string(), hexen.string()});
    MemoryForm form(dialog);
    form.load();
    // Left out are id1, data1 and portals as the games' own, the second ctf, maps and screenshots
    // for want of a progs.dat or pak file, "My Mod" for its blank, the Cyrillic name, and "-game",
    // which would read as an option. Hipnotic counts although its pak file is spelled in capitals.
    EXPECT_EQ(form.items[ModDialog::ModBox],
              (std::vector<std::string>{"ctf", "", "", "", "", "Hipnotic", "rogue", "siege"}));
}

// Where the data is the system's, a player keeps mods in the engine's folder in the home
// (~/.darkplaces/<mod>), which the engine searches too: they are offered after those beside the
// data, and the engine's own folders there (id1) are not.
TEST_F(Mods, ModsInTheEnginesFolderInTheHomeAreOfferedToo) {
    install("Quake1", "engines", "darkplaces", {});
    const fs::path data = root_.path() / "share" / "quake";
    write_file(data / "id1" / "pak0.pak", "PACK");
    write_file(data / "rogue" / "pak0.pak", "PACK");
    platform::ini_write("Reelrun", "Quake1-Data", data.string(),
                        (program_ / "reelrun.ini").string());
    const fs::path home = root_.path() / "home";
    write_file(home / ".darkplaces" / "id1" / "config.cfg", "bind x quit");
    write_file(home / ".darkplaces" / "ad" / "pak0.pak", "PACK");
    write_file(home / ".darkplaces" / "rogue" / "config.cfg", "the mod's settings");
    // This has to be a named object: it lasts until the end of the test, so the home it sets is in
    // force when PlacesOfMods looks for the engine's folder there.
    const HomeFolder home_folder(home);
    games::Settings settings(program_.string());
    // Both the engine and the Quake1-Data key must be in the file before this call, as
    // PlacesOfMods works from the loaded settings.
    settings.load_settings();
    const std::vector<std::string> places = dialogs::PlacesOfMods(settings);
    EXPECT_EQ(places, (std::vector<std::string>{data.string(), (home / ".darkplaces").string()}));
    ModDialog dialog(program_.string(), places);
    MemoryForm form(dialog);
    form.load();
    // The mods come place by place and are not sorted as one list, which is why rogue stands
    // before ad. The home has a rogue folder too, but it is listed once, and the id1 there is not
    // offered.
    EXPECT_EQ(form.items[ModDialog::ModBox],
              (std::vector<std::string>{"", "", "", "", "", "rogue", "ad"}));
}

// A typed mod that the list does not hold may be kept, in the first free slot of the file.
TEST_F(Mods, ATypedModCanBeKeptForNextTime) {
    platform::ini_write("Quake", "ModDir1", "ctf", mods());
    write_file(root_.path() / "Quake" / "rogue" / "progs.dat", "progs");
    struct Typed {
        std::string mod;
        std::vector<platform::Answer> answers;
        bool asked;
        // What slot 2 of mods.ini holds after the case. Slot 1 is taken by "ctf" from the start,
        // so 2 is the first free one.
        std::string kept_in_slot_2;
    };
    // The cases run in turn on one mods.ini, so their order matters: the fourth writes "arcane"
    // into slot 2, and the fifth asks nothing only because of that. "Rogue" shows that a typed
    // name is matched with the folder "rogue" whatever its case.
    const Typed cases[] = {
        {"arcane", {platform::Answer::No}, true, ""},
        {"ctf", {}, false, ""},    // in the file already
        {"Rogue", {}, false, ""},  // in the game's folder
        {"arcane", {platform::Answer::Yes}, true, "arcane"},
        {"arcane", {}, false, "arcane"},  // kept by the last one
    };
    for (const Typed& typed : cases) {
        ModDialog dialog(program_.string(), {(root_.path() / "Quake").string()});
        MemoryForm form(dialog);
        form.load();
        // The journal is shared by all the cases in this loop, and loading may have added to it.
        // Clearing it here leaves only what the click on OK brings up.
        platform::posix::desktop_journal().clear();
        platform::posix::answers() = typed.answers;
        form.texts[ModDialog::ModBox] = typed.mod;
        form.click(ModDialog::OkButton);
        EXPECT_TRUE(dialog.done()) << typed.mod;
        // The answer is given just as typed: "Rogue" stays "Rogue" and does not take the spelling
        // of the folder found. Whether the user chose to keep the name makes no difference to it.
        EXPECT_EQ(dialog.game_dir(), typed.mod);
        EXPECT_EQ(platform::posix::desktop_journal(),
                  typed.asked ? std::vector<std::string>{"question: " +
                                                         dialogs::RememberModQuestion(typed.mod)}
                              : std::vector<std::string>{})
            << typed.mod;
        EXPECT_EQ(platform::ini_read("Quake", "ModDir2", mods()), typed.kept_in_slot_2) << typed.mod;
    }
}

// With all five slots taken there is no free one to keep "arcane" in, so no question is put. The
// mod is still accepted for this time.
TEST_F(Mods, AFullListAsksNothing) {
    for (int n = 1; n <= 5; ++n)
        platform::ini_write("Quake", "ModDir" + std::to_string(n), "mod" + std::to_string(n), mods());
    ModDialog dialog(program_.string());
    MemoryForm form(dialog);
    form.load();
    platform::posix::desktop_journal().clear();
    form.texts[ModDialog::ModBox] = "arcane";
    form.click(ModDialog::OkButton);
    EXPECT_TRUE(dialog.done());
    EXPECT_TRUE(platform::posix::desktop_journal().empty());
}

// Asked from Reelrun Demos, which goes on: Cancel and the close box give no mod and close the
// chooser, without ending the program; OK gives the mod and closes it too.
TEST_F(Mods, AskedFromAnotherWindowCancelGivesNoModAndTheProgramGoesOn) {
    for (const Event way : {Event::Click, Event::CloseBox}) {
        ModDialog dialog(program_.string());
        dialog.allow_cancel();
        MemoryForm form(dialog);
        form.load();
        EXPECT_EQ(ends_with([&] { form.send(way == Event::Click ? ModDialog::CancelButton : 0, way); }), -1);
        EXPECT_TRUE(dialog.done());
        // done() is true after a cancel as well, so a caller tells the two apart by game_dir():
        // empty means that no mod was chosen.
        EXPECT_EQ(dialog.game_dir(), "");
        EXPECT_NE(std::find(form.calls.begin(), form.calls.end(), "close"), form.calls.end());
    }
    ModDialog dialog(program_.string());
    dialog.allow_cancel();
    MemoryForm form(dialog);
    form.load();
    // "arcane" is in no list here, so OK asks whether to keep it. No refuses only the keeping; the
    // mod is still handed over.
    platform::posix::answers() = {platform::Answer::No};
    form.texts[ModDialog::ModBox] = "arcane";
    form.click(ModDialog::OkButton);
    EXPECT_EQ(dialog.game_dir(), "arcane");
    EXPECT_NE(std::find(form.calls.begin(), form.calls.end(), "close"), form.calls.end());
}

struct ModCase {
    const char* name;
    std::string text;
    int id;
    Event event;
    bool accepted;
};

void PrintTo(const ModCase& c, std::ostream* out) { *out << c.name; }

class ModAnswers : public Mods, public ::testing::WithParamInterface<ModCase> {};

TEST_P(ModAnswers, AcceptOnlyAText) {
    ModDialog dialog(program_.string());
    MemoryForm form(dialog);
    form.load();
    form.texts[ModDialog::ModBox] = GetParam().text;
    form.send(GetParam().id, GetParam().event);
    // There is no mods.ini here, so a typed name is new to the list and OK asks about keeping it.
    // The default No answers that and must not stand in the way of acceptance.
    EXPECT_EQ(dialog.done(), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(dialog.game_dir(), GetParam().text);
        // Without allow_cancel() an accepted mod only hides the window and does not close it;
        // after allow_cancel() the same OK calls "close", as the test above expects.
        EXPECT_EQ(form.calls, std::vector<std::string>{"hide"});
    } else {
        EXPECT_TRUE(form.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ModAnswers,
    ::testing::Values(ModCase{"OkWithText", "ctf", ModDialog::OkButton, Event::Click, true},
                      ModCase{"EnterInTheCombo", "rogue", ModDialog::ModBox, Event::Enter, true},
                      ModCase{"OkWithoutText", "", ModDialog::OkButton, Event::Click, false},
                      ModCase{"EnterWithoutText", "", ModDialog::ModBox, Event::Enter, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer goes onto the game's command line after "-game": only a plain folder name may.
class NotAModName : public Mods, public ::testing::WithParamInterface<std::string> {};

TEST_P(NotAModName, IsRefusedWithAMessageAndTheChooserStays) {
    ModDialog dialog(program_.string());
    MemoryForm form(dialog);
    form.load();
    platform::posix::desktop_journal().clear();
    form.texts[ModDialog::ModBox] = GetParam();
    form.click(ModDialog::OkButton);
    // A refusal must leave the chooser usable: not done, neither hidden nor closed, and with a
    // single message that is made from the refused text.
    EXPECT_FALSE(dialog.done());
    EXPECT_TRUE(form.calls.empty());
    EXPECT_EQ(platform::posix::desktop_journal(),
              std::vector<std::string>{"message: " + dialogs::NotAModMessage(GetParam())});
}

// A blank would split the name into two arguments, a leading + or - would be read as a command or
// an option, and the paths would lead away from a plain folder of the game. Two blanks are refused
// with a message, whereas an empty box is passed over in silence, as ModAnswers shows.
INSTANTIATE_TEST_SUITE_P(Texts, NotAModName,
                         ::testing::Values("ctf x", "+exec autoexec.cfg", "-game", "  ", "../id1",
                                           "C:\\Quake\\ctf", "mods/ctf", ".hidden"));

TEST_F(Mods, CancelAndEveryOtherWayOutEndTheProgram) {
    ModDialog dialog(program_.string());
    MemoryForm form(dialog);
    form.load();
    form.texts[ModDialog::ModBox] = "ctf";
    EXPECT_EQ(ends_with([&] { form.click(ModDialog::CancelButton); }), 0);
    EXPECT_EQ(ends_with([&] { form.send(0, Event::CloseBox); }), 0);
    // A text was in the box, but without allow_cancel() the ways out end the program and never
    // turn that text into an answer.
    EXPECT_FALSE(dialog.done());
}

// ---- About box

class About : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        box_ = std::make_unique<AboutBox>(program_.string(), REELRUN_HOME_PAGE);
        form_ = std::make_unique<MemoryForm>(*box_);
        // Each test starts from a loaded box, so the entries of form_->calls are counted from the
        // loading: the underline comes first and the cursor second.
        form_->load();
    }
    std::unique_ptr<AboutBox> box_;
    std::unique_ptr<MemoryForm> form_;
};

TEST_F(About, LoadSetsTheTextsTheLinkAndTheTimer) {
    EXPECT_EQ(form_->title, "About Reelrun");
    EXPECT_EQ(form_->text(AboutBox::Version), "Version 2.1");
    EXPECT_EQ(form_->text(AboutBox::Title), "Reelrun");
    EXPECT_EQ(form_->text(AboutBox::HomePageLink), REELRUN_HOME_PAGE);
    EXPECT_EQ(form_->colours[AboutBox::HomePageLink], 0x0000C0u);
    EXPECT_EQ(form_->calls[0], "underline " + std::to_string(AboutBox::HomePageLink));
    EXPECT_EQ(form_->calls[1], "cursor " + std::to_string(AboutBox::HomePageLink) + " " +
                                   (program_ / "data" / "web-link.cur").string());
    EXPECT_EQ(form_->timer, 75);
    EXPECT_TRUE(form_->pictures.empty());  // the logo stays empty until the first tick
}

TEST_F(About, FramesCycleFromRr0ToRr9) {
    // Twelve ticks run past the last of the ten frames: rr0 to rr9, then rr0 and rr1 again. That
    // leaves 2 as the next frame, which is the value checked at the end.
    for (int tick = 0; tick < 12; ++tick) form_->send(0, Event::Timer);
    ASSERT_EQ(form_->pictures.size(), 12u);
    for (int tick = 0; tick < 12; ++tick)
        EXPECT_EQ(form_->pictures[tick],
                  (program_ / "data" / ("rr" + std::to_string(tick % 10) + ".dat")).string());
    EXPECT_EQ(box_->next_frame(), 2);
}

TEST_F(About, MissingFrameLeavesTheLogoAndGoesOn) {
    // Every picture now fails to load. The frame number must still move from 0 to 1, or one
    // missing file would hold the animation at that frame for good.
    form_->picture_loads = false;
    form_->send(0, Event::Timer);
    EXPECT_EQ(box_->next_frame(), 1);
}

TEST_F(About, LinkColoursCursorAndPage) {
    const int link = AboutBox::HomePageLink;
    form_->send(link, Event::MouseDown);
    EXPECT_EQ(form_->colours[link], 0xC00000u);
    // Letting the button go brings back the colour set on loading, so the pressed colour lasts
    // only while the button is down.
    form_->send(link, Event::MouseUp);
    EXPECT_EQ(form_->colours[link], 0x0000C0u);
    form_->send(link, Event::MouseMove);
    EXPECT_EQ(form_->calls.back(), "use cursor " + std::to_string(link));
    form_->click(link);
    // The page is opened with a slash added at its end, which the link's own text does not have.
    EXPECT_EQ(result_journal().back(), std::string("open ") + REELRUN_HOME_PAGE + "/");
}

TEST_F(About, OkClosesOnlyTheBox) {
    EXPECT_EQ(ends_with([&] { form_->click(AboutBox::OkButton); }), -1);
    EXPECT_EQ(form_->calls.back(), "close");
}

// ---- System information

struct KeyCase {
    const char* name;
    // The registry's type numbers as Windows defines them: 1 is text (REG_SZ), 2 is text with
    // variables to expand (REG_EXPAND_SZ), 4 is a number (REG_DWORD).
    unsigned long type;
    std::string data;
    bool present;
    // What the caller's variable holds before the call. It matters because GetKeyValue may add to
    // it, leave it alone or empty it, depending on the type and on whether the value is there.
    std::string before;
    bool result;
    std::string value;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyValues : public ::testing::TestWithParam<KeyCase> {
protected:
    // The registry outlives a single test, so it is emptied to keep one case's value from being
    // found by the next.
    void TearDown() override { platform::posix::registry().clear(); }
};

TEST_P(KeyValues, CutAndConvert) {
    const KeyCase& c = GetParam();
    platform::posix::registry().clear();
    // The in-memory registry joins the key and the value's name with a bar, so "K|V" is the value
    // V under the key K.
    if (c.present) platform::posix::registry()["K|V"] = {c.type, c.data};
    std::string value = c.before;
    EXPECT_EQ(dialogs::GetKeyValue("K", "V", value), c.result);
    EXPECT_EQ(value, c.value);
}

using namespace std::string_literals;

// The s suffix keeps the zeros inside the data; a plain literal would end at the first one.
// Numbers are written byte by byte from the last, each in hex without a leading zero: 01 00 0a ff
// gives FF, A, 0, 1 and so "&hFFA01". The old text stays in front of the digits: "1" and the byte
// 10 give "&h110".
INSTANTIATE_TEST_SUITE_P(
    Registry, KeyValues,
    ::testing::Values(
        KeyCase{"StringLosesOneZero", 1, "C:\\msinfo32.exe\0"s, true, "", true, "C:\\msinfo32.exe"},
        KeyCase{"StringWithoutZeroIsWhole", 1, "abc", true, "", true, "abc"},
        KeyCase{"OnlyOneZeroGoes", 1, "ab\0\0"s, true, "", true, "ab\0"s},
        KeyCase{"NumberInHexFromLastByte", 4, "\x01\x00\x0a\xff"s, true, "", true, "&hFFA01"},
        KeyCase{"NumberAppendsToTheOldText", 4, "\x10"s, true, "1", true, "&h110"},
        KeyCase{"OtherTypeKeepsTheText", 2, "%windir%\0"s, true, "keep", true, "keep"},
        KeyCase{"MissingEmptiesTheText", 1, "", false, "old", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that is there but holds no bytes is reported by an exception, unlike a missing one,
// which gives false and an empty text. Callers have to be ready for both.
TEST(KeyValue, EmptyValueIsAFailure) {
    platform::posix::registry()["K|V"] = {1, ""};
    std::string value;
    EXPECT_THROW(dialogs::GetKeyValue("K", "V", value), platform::Failure);
    platform::posix::registry().clear();
}

class SysInfo : public LaunchFixture {
protected:
    void TearDown() override {
        platform::posix::registry().clear();
        LaunchFixture::TearDown();
    }
    void set(const std::string& key, unsigned long type, const std::string& data) {
        platform::posix::registry()[key] = {type, data};
    }
    // The whole journal must be this one message, so a test that starts the tool twice has to
    // clear the journal in between.
    bool unavailable() const {
        return platform::posix::desktop_journal() ==
               std::vector<std::string>{std::string("message: ") + dialogs::kSysInfoUnavailable};
    }
    // The stand-in for the tool (the fake game) writes its report once it runs.
    bool started() const { return wait_for_text(log_, "exe: ", std::chrono::seconds(30)); }
    // The two places where the tool is looked for. The PATH value names the program itself, while
    // the MSINFO value names only the folder that holds it.
    const std::string kPath = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH";
    const std::string kLocation = "SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO";
};

TEST_F(SysInfo, NoRegistryValues) {
    dialogs::StartSysInfo();
    EXPECT_TRUE(unavailable());
}

// The value ends in a zero, as text in the registry commonly does. The zero has to be dropped, or
// the path would not name the file to start.
TEST_F(SysInfo, PathValueIsStarted) {
    set(kPath, 1, std::string(FAKE_GAME_PATH) + '\0');
    dialogs::StartSysInfo();
    EXPECT_TRUE(platform::posix::desktop_journal().empty());
    EXPECT_TRUE(started());
}

TEST_F(SysInfo, PathValueThatCannotStart) {
    set(kPath, 1, (root_.path() / "missing.exe").string());
    dialogs::StartSysInfo();
    EXPECT_TRUE(unavailable());
}

TEST_F(SysInfo, LocationWithoutTheTool) {
    set(kLocation, 1, root_.path().string());
    dialogs::StartSysInfo();
    EXPECT_TRUE(unavailable());
}

TEST_F(SysInfo, LocationWithTheTool) {
    // The registry value set next is only the folder, so StartSysInfo has to add the tool's file
    // name itself; the fake game is put there under that name.
    fs::copy_file(FAKE_GAME_PATH, root_.path() / "MSINFO32.EXE");
    set(kLocation, 1, root_.path().string());
    dialogs::StartSysInfo();
    EXPECT_TRUE(platform::posix::desktop_journal().empty());
    EXPECT_TRUE(started());
}

// Both values are present but give no path. GetKeyValue throws on the empty one and leaves the
// text unchanged for type 2, and StartSysInfo must turn each into the same message, letting no
// exception out.
TEST_F(SysInfo, EmptyOrOtherTypedValues) {
    set(kPath, 1, "");
    dialogs::StartSysInfo();
    EXPECT_TRUE(unavailable());
    platform::posix::desktop_journal().clear();
    set(kPath, 2, "%windir%\\msinfo32.exe");
    dialogs::StartSysInfo();
    EXPECT_TRUE(unavailable());
}

}  // namespace

namespace {

// Find games: the empty locations get the best program found, a location the user set stays,
// and the message says what was found for each game, and where. Nothing is saved until OK.
TEST_F(Options, FindGamesFillsTheEmptyLocationsAndKeepsTheUsersOwn) {
    platform::ini_write("Reelrun", "Quake2", "C:\\Mine\\quake2.exe", ini());
    // The first game is found twice, and only its source port reaches the box and the message; the
    // rerelease is not mentioned. The second game has a location of the user's own, and SinBox has
    // nothing found for it, so it stays empty.
    const std::vector<games::FoundProgram> found{
        {games::Game::Q, "D:\\Steam\\Quake\\quakespasm.exe", "D:\\Steam\\Quake",
         games::ProgramKind::SourcePort},
        {games::Game::Q2, "C:\\Games\\Quake2\\q2pro.exe", "C:\\Games\\Quake2",
         games::ProgramKind::SourcePort},
        {games::Game::Q, "D:\\Steam\\Quake\\rerelease\\quake_x64_steam.exe",
         "D:\\Steam\\Quake\\rerelease", games::ProgramKind::Rerelease},
    };
    // The dialog made in SetUp searches with games::FindGames, whose result depends on the
    // machine. This test needs a known list, so it builds its own dialog with a search that
    // returns found.
    OptionsDialog dialog(*app_, [] {}, [&] { return found; }, false);
    MemoryForm form(dialog);
    form.load();
    form.click(O::FindGamesButton);
    EXPECT_EQ(form.text(O::QuakeBox), "D:\\Steam\\Quake\\quakespasm.exe");
    EXPECT_EQ(form.text(O::Quake2Box), "C:\\Mine\\quake2.exe");
    EXPECT_EQ(form.text(O::SinBox), "");
    EXPECT_EQ(result_journal(),
              std::vector<std::string>{
                  std::string("message: ") + dialogs::kGamesFound +
                  "\rQuake: D:\\Steam\\Quake (quakespasm.exe)"
                  "\rQuake II: C:\\Games\\Quake2 (q2pro.exe); kept your location C:\\Mine\\quake2.exe"
                  "\r\r" + dialogs::kGamesFoundEnd});
    // Filling a box by the search counts as an edit like typing, so leaving by the close box would
    // ask about it.
    EXPECT_TRUE(dialog.OptionsChanged());
    EXPECT_EQ(saved("Quake1"), "") << "saved before OK";
}

// Where games keep their data apart (Linux): each game's data folder has a box of its own,
// loaded and saved beside the program's, checked before saving, and filled by Find games.
class OptionsWithData : public Options {
protected:
    // Replaces the dialog and form from SetUp with a pair that has the data boxes, which the last
    // argument, true, turns on, and loads it at once. Settings that a test wants shown must
    // therefore be written before open().
    void open(std::vector<games::FoundProgram> found = {}) {
        found_ = std::move(found);
        dialog_ = std::make_unique<OptionsDialog>(*app_, [] {}, [this] { return found_; }, true);
        form_ = std::make_unique<MemoryForm>(*dialog_);
        form_->load();
    }
    // The search given to the dialog reads this member when the button is clicked, so it has to
    // live as long as the dialog does.
    std::vector<games::FoundProgram> found_;
};

// Each data folder has a Browse of its own, which fills its box with the folder chosen; a chooser
// that is cancelled keeps what the box held.
TEST_F(OptionsWithData, EachDataFolderIsBrowsedFor) {
    open();
    form_->type(O::Quake2DataBox, "/srv/quake2");
    // The first answer is a chosen folder, the empty one a cancelled chooser. The later Browse for
    // SinDataBox finds no answer left and only its title is looked at.
    form_->file_answers = {"/home/p/.yq2", ""};
    form_->click(O::Quake2DataBrowse);
    EXPECT_EQ(form_->text(O::Quake2DataBox), "/home/p/.yq2");
    ASSERT_EQ(form_->file_requests.size(), 1u);
    EXPECT_EQ(form_->file_requests[0].title, "The data of Quake II (the folder that holds baseq2)");
    form_->click(O::Quake2DataBrowse);
    // The box keeps the folder from the first Browse, not the "/srv/quake2" typed before it and
    // not the empty answer.
    EXPECT_EQ(form_->text(O::Quake2DataBox), "/home/p/.yq2");
    form_->click(O::SinDataBrowse);
    EXPECT_EQ(form_->file_requests.back().title, "The data of Sin (the folder that holds base)");
    EXPECT_TRUE(dialog_->OptionsChanged());
}

TEST_F(OptionsWithData, LoadsAndSavesEachDataFolderBesideItsProgram) {
    platform::ini_write("Reelrun", "Quake1", "/usr/games/quakespasm", ini());
    platform::ini_write("Reelrun", "Quake1-Data", "/usr/share/games/quake", ini());
    open();
    EXPECT_EQ(form_->text(O::QuakeDataBox), "/usr/share/games/quake");
    EXPECT_EQ(form_->text(O::Quake2DataBox), "");
    EXPECT_FALSE(dialog_->OptionsChanged());
    form_->type(O::Quake2DataBox, "/srv/quake2");
    EXPECT_TRUE(dialog_->OptionsChanged());
    form_->type(O::QuakeBox, "");  // nothing to check: OK saves at once
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
    // Data folders without a program are saved unquestioned. No answer was queued, so a question
    // about either of them would have got No and kept the dialog open.
    EXPECT_EQ(saved("Quake1-Data"), "/usr/share/games/quake");
    EXPECT_EQ(saved("Quake2-Data"), "/srv/quake2");
    EXPECT_EQ(saved("Quake1"), "");
}

TEST_F(OptionsWithData, AProgramWhoseDataFolderLacksTheGamesFolderIsNamed) {
    const fs::path engine = root_.path() / "bin" / "quakespasm";
    write_file(engine, "x");
    // The data folder exists but holds only another game's baseq2. That is not enough: the check
    // looks for this game's own id1 in it, and in the data folder rather than beside the program
    // in bin.
    fs::create_directories(root_.path() / "data" / "baseq2");
    open();
    form_->type(O::QuakeBox, engine.string());
    form_->type(O::QuakeDataBox, (root_.path() / "data").string());
    platform::posix::answers() = {platform::Answer::No};
    form_->click(O::OkButton);
    EXPECT_EQ(result_journal().back(),
              std::string("question: ") + dialogs::kLocationsLookWrong + "\rQuake: there is no folder " +
                  (root_.path() / "data" / "id1").string() + ", where Quake keeps its data.\r\r" +
                  dialogs::kSaveAnyway);
    EXPECT_EQ(saved("Quake1"), "") << "saved after No";
    // With the data there, it is accepted as it stands.
    fs::create_directories(root_.path() / "data" / "id1");
    // No answer is left in the queue, so an end with status 0 shows that the same two locations
    // now pass without a question.
    EXPECT_EQ(ends_with([&] { form_->click(O::OkButton); }), 0);
    EXPECT_EQ(saved("Quake1"), engine.string());
    EXPECT_EQ(saved("Quake1-Data"), (root_.path() / "data").string());
}

TEST_F(OptionsWithData, FindGamesFillsTheProgramAndItsData) {
    // The third text is the program's folder and the last one the folder of the data. The data box
    // has to be filled from the last, since /usr/games holds only the program.
    open({{games::Game::Q, "/usr/games/quakespasm", "/usr/games", games::ProgramKind::SourcePort,
           false, "/usr/share/games/quake"}});
    form_->click(O::FindGamesButton);
    EXPECT_EQ(form_->text(O::QuakeBox), "/usr/games/quakespasm");
    EXPECT_EQ(form_->text(O::QuakeDataBox), "/usr/share/games/quake");
    EXPECT_EQ(result_journal().back(),
              std::string("message: ") + dialogs::kGamesFoundApart +
                  "\rQuake: /usr/share/games/quake, played by /usr/games/quakespasm\r\r" +
                  dialogs::kGamesFoundEnd);
    // On the second search the boxes already hold what is found. The message then says "as set"
    // for it, not that another location of the user's was kept.
    form_->click(O::FindGamesButton);
    EXPECT_NE(result_journal().back().find("played by /usr/games/quakespasm, as set"),
              std::string::npos);
}

TEST_F(OptionsWithData, FindGamesThatFindsNothingSaysWhereItLookedOnThisSystem) {
    open();
    form_->click(O::FindGamesButton);
    // Which of the two texts is used follows from the dialog's last argument: true, as open()
    // passes it, gives kNoGamesFoundApart, and false gives kNoGamesFound in the next test.
    EXPECT_EQ(result_journal().back(), std::string("message: ") + dialogs::kNoGamesFoundApart);
}

TEST_F(Options, FindGamesThatFindsNothingSaysWhereItLooked) {
    OptionsDialog dialog(*app_, [] {}, [] { return std::vector<games::FoundProgram>{}; }, false);
    MemoryForm form(dialog);
    form.load();
    form.click(O::FindGamesButton);
    EXPECT_EQ(result_journal(),
              std::vector<std::string>{std::string("message: ") + dialogs::kNoGamesFound});
    // A search without a result fills no box, so it must not leave an edit behind that the close
    // box would ask about.
    EXPECT_FALSE(dialog.OptionsChanged());
}

}  // namespace
