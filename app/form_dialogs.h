// The dialogs the program opens, as forms: the Mod chooser, the Options dialog and its About box.
#pragma once

#include "app/reelrun.h"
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
    dialogs::NextDemo AskBetweenDemos(const std::string& file_name, std::size_t following,
                                      const dialogs::DescribeDemo& describe) override;
    void OpenOptions() override;

private:
    void OpenAbout();
    platform::FormId about_ = 0;
};

}  // namespace app
