// Entry point of the Linux build: the same start-up and dispatch as on Windows, with messages on
// standard error, so the launch path can be run and tested natively. It has no dialogs.
#include <iostream>
#include <thread>

#include "core/reelrun.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace {

class ConsoleDialogs : public core::Dialogs {
public:
    std::string ChooseMod() override {
        std::cerr << "Reelrun: What mod directory do you want to use? ";
        std::string answer;
        if (!std::getline(std::cin, answer) || answer.empty()) platform::end_program(0);
        return answer;
    }
    void OpenOptions() override {
        std::cerr << "Reelrun: the Options dialog is only in the Windows program; edit "
                     "reelrun.ini beside this program instead.\n";
        platform::end_program(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string command_line;
    for (int i = 1; i < argc; ++i) command_line += (i > 1 ? " " : "") + std::string(argv[i]);
    platform::posix::set_command_line(command_line);
    ConsoleDialogs dialogs;
    try {
        core::Reelrun app(platform::program_dir(), platform::command_line(), dialogs);
        app.start_up();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        app.dispatch();
        // Only a launcher that returns gets here; nothing is left to do.
        return 0;
    } catch (const platform::ProgramEnd& end) {
        return end.status;
    } catch (const std::exception& e) {
        std::cerr << "Reelrun: unhandled error: " << e.what() << '\n';
        return 1;
    }
}
