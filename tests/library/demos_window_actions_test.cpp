// Reelrun Demos' actions that reach the desktop (natively, where the desktop is a journal): an
// added folder read and removed again, Show in folder, and the message for a folder not added.
#include "demos_window_fixture.h"
#include "platform/posix/desktop_journal.h"

namespace {

using namespace library_tests;

TEST_F(DemosWindowTest, AnAddedFolderIsReadAndRemovedAgain) {
    TempDir other;
    write_file(other.path() / "mine.qwd", engine_demo("quakeworld.qwd"));
    auto opened = open();
    opened->form->file_answers = {other.str()};
    opened->form->click(DemosWindow::AddButton);
    EXPECT_EQ(library::AddedFolders(settings_dir_.str()), std::vector<std::string>{other.str()});
    opened.reset();
    // The window's own places are the test's folder; an added one comes from the settings, as
    // the program's places do.
    auto places = [this] {
        std::vector<std::string> all{demos_.str()};
        for (const std::string& folder : library::AddedFolders(settings_dir_.str())) all.push_back(folder);
        return all;
    };
    library::DemosWindowActions actions;
    actions.places = places;
    DemosWindow window(settings_dir_.str(), cache_dir_.str(), actions);
    MemoryForm form(window);
    form.load();
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (form.text(DemosWindow::Status).find("Read ") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        form.send(0, platform::Event::Timer);
    }
    const auto& rows = form.items[DemosWindow::DemoListView];
    const auto mine = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find("\tmine.qwd\t") != std::string::npos;
    });
    ASSERT_NE(mine, rows.end()) << form.text(DemosWindow::Status);
    // Show in folder opens the file manager at it; Remove its folder takes the added folder out.
    form.select_items(DemosWindow::DemoListView, {static_cast<int>(mine - rows.begin())});
    platform::posix::desktop_journal().clear();
    form.click(DemosWindow::ShowButton);
    EXPECT_EQ(platform::posix::desktop_journal(),
              std::vector<std::string>{"show in folder " + (other / "mine.qwd")});
    form.click(DemosWindow::RemoveButton);
    EXPECT_TRUE(library::AddedFolders(settings_dir_.str()).empty());
    // A demo of the window's own places has no added folder to remove: a message says so.
    form.select_items(DemosWindow::DemoListView, {0});
    platform::posix::desktop_journal().clear();
    form.click(DemosWindow::RemoveButton);
    ASSERT_EQ(platform::posix::desktop_journal().size(), 1u);
    EXPECT_NE(platform::posix::desktop_journal().front().find("is not in a folder you added"),
              std::string::npos);
}

}  // namespace
