// The dialogs of the Linux program, which has no windows: the mod question on the console, and
// a pointer to the settings file instead of the Options dialog.
#pragma once

#include "app/reelrun.h"

namespace app {

class ConsoleDialogs : public Dialogs {
public:
    std::string ChooseMod() override;
    std::vector<std::size_t> ChooseDemo(const std::string& archive_name,
                                        const std::vector<std::string>& names,
                                        const dialogs::DescribeDemo& describe) override;
    dialogs::NextDemo AskBetweenDemos(const std::string& file_name, std::size_t place, std::size_t count,
                                      const dialogs::DescribeDemo& describe) override;
    void OpenOptions() override;
    // The list on standard error: one line per demo, numbered; then numbers to play, a line
    // starting with "/" to search, or a play list's command ("add NAME 1 3", "play NAME", ...),
    // until an empty line or the end of the input.
    void OpenLibrary(const std::vector<std::string>& folders) override;

    // Set once the program exists, before any dialog opens.
    Reelrun* program = nullptr;
};

}  // namespace app
