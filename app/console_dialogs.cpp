// The Linux program's dialogs, on standard input and error.
#include "app/console_dialogs.h"

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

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

std::vector<std::size_t> ConsoleDialogs::ChooseDemo(const std::string& archive_name,
                                                    const std::vector<std::string>& names,
                                                    const dialogs::DescribeDemo& describe) {
    std::cerr << "Reelrun: " << dialogs::DemoChooserPrompt(archive_name, names.size()) << '\n';
    // Each line as soon as its demo is read.
    for (std::size_t i = 0; i < names.size(); ++i)
        std::cerr << "  " << i + 1 << ". " << dialogs::DemoChoiceLine({names[i], core::SummaryLine(describe(i, {}))})
                  << std::endl;
    std::cerr << "Numbers, separated by blanks (empty to cancel): ";
    std::string answer;
    if (!std::getline(std::cin, answer)) return {};
    // The chosen demos play in the list's order, each once; a number outside the list cancels.
    std::set<std::size_t> chosen;
    std::istringstream numbers(answer);
    for (std::size_t number = 0; numbers >> number;) {
        if (number < 1 || number > names.size()) return {};
        chosen.insert(number - 1);
    }
    if (!numbers.eof()) return {};
    return {chosen.begin(), chosen.end()};
}

// The next demo on the console; a line read then answers ("skip", "stop"), as does the end of the
// input: play.
dialogs::NextDemo ConsoleDialogs::AskBetweenDemos(const std::string& file_name,
                                                  std::size_t following,
                                                  const dialogs::DescribeDemo& describe) {
    std::cerr << "Reelrun: next: " << dialogs::DemoChoiceLine({file_name, core::SummaryLine(describe(0, {}))}) << ". "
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
