// The dialogs the program opens, as forms: the Mod chooser, the Options dialog and its About box.
#pragma once

#include "app/reelrun.h"
#include "library/demos_window.h"
#include "platform/form.h"

namespace app {

class FormDialogs : public Dialogs {
public:
    // `program` is set once the program exists, before any dialog opens.
    Reelrun* program = nullptr;

    std::string ChooseMod() override;
    std::vector<std::size_t> ChooseDemo(const std::string& archive_name,
                                        const std::vector<std::string>& names,
                                        const dialogs::DescribeDemo& describe) override;
    dialogs::NextDemo AskBetweenDemos(const std::string& file_name, std::size_t place, std::size_t count,
                                      const dialogs::DescribeDemo& describe) override;
    void OpenOptions() override;
    void OpenLibrary(const std::vector<std::string>& folders) override;

private:
    void OpenAbout();
    // The mod for demos of Reelrun Demos; empty when the player cancelled.
    std::string AskModForLibrary();
    platform::FormId about_ = 0;
    platform::FormId options_ = 0;
    platform::FormId library_ = 0;
    library::DemosWindow* library_window_ = nullptr;  // while library_ is shown
};

}  // namespace app
