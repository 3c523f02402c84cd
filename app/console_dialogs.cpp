// The Linux program's dialogs, on standard input and error.
#include "app/console_dialogs.h"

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

void ConsoleDialogs::OpenOptions() {
    std::cerr << "Reelrun: the Options dialog is only in the Windows program; edit "
                 "reelrun.ini beside this program instead.\n";
    platform::end_program(0);
}

}  // namespace app
