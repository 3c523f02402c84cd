// The Linux program's dialogs, on standard input and error.
#include "app/console_dialogs.h"

#include <cstdlib>
#include <iostream>

#include "core/dir_name.h"
#include "dialogs/mod_dialog.h"
#include "platform/platform.h"

namespace app {

std::string ConsoleDialogs::ChooseMod() {
    std::cerr << "Reelrun: What mod directory do you want to use? ";
    std::string answer;
    if (!std::getline(std::cin, answer) || answer.empty()) platform::end_program(0);
    if (!core::IsPlainDirName(answer)) {
        platform::show_message(dialogs::NotAModMessage(answer));
        platform::end_program(1);
    }
    return answer;
}

std::optional<std::size_t> ConsoleDialogs::ChooseDemo(const std::string& archive_name,
                                                      const std::vector<std::string>& names,
                                                      const dialogs::DescribeDemo& describe) {
    std::cerr << "Reelrun: " << dialogs::DemoChooserPrompt(archive_name, names.size()) << '\n';
    // Each line as soon as its demo is read.
    for (std::size_t i = 0; i < names.size(); ++i)
        std::cerr << "  " << i + 1 << ". " << dialogs::DemoChoiceLine({names[i], describe(i, {})})
                  << std::endl;
    std::cerr << "Number (empty to cancel): ";
    std::string answer;
    if (!std::getline(std::cin, answer) || answer.empty()) return std::nullopt;
    const std::size_t number = std::strtoul(answer.c_str(), nullptr, 10);
    if (number < 1 || number > names.size()) return std::nullopt;
    return number - 1;
}

// The next demo on the console; a line read then answers ("skip", "stop"), as does the end of the
// input: play.
dialogs::NextDemo ConsoleDialogs::AskBetweenDemos(const std::string& file_name,
                                                  std::size_t following,
                                                  const dialogs::DescribeDemo& describe) {
    std::cerr << "Reelrun: next: " << dialogs::DemoChoiceLine({file_name, describe(0, {})}) << ". "
              << dialogs::FollowingText(following) << std::endl;
    std::string answer;
    if (!std::getline(std::cin, answer)) return dialogs::NextDemo::Play;
    if (answer == "skip") return dialogs::NextDemo::Skip;
    if (answer == "stop") return dialogs::NextDemo::Stop;
    return dialogs::NextDemo::Play;
}

void ConsoleDialogs::OpenOptions() {
    std::cerr << "Reelrun: the Options dialog is only in the Windows program; edit "
                 "reelrun.ini beside this program instead.\n";
    platform::end_program(0);
}

}  // namespace app
