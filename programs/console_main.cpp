// Entry point of the Linux build: the arguments become the command line, then the program's
// start-up and dispatch run as on Windows, with messages on standard error, so that the launch
// path can be run and tested natively. It has no windows.
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/console_dialogs.h"
#include "app/reelrun.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

int main(int argc, char** argv) {
    platform::posix::set_command_line(argc, argv);
    app::ConsoleDialogs dialogs;
    try {
        app::Reelrun program(platform::program_folders(), platform::command_line(), dialogs);
        dialogs.program = &program;
        program.start_up();
        // The splash window's timer, which this build has not got (tests may shorten it).
        const char* delay = std::getenv("REELRUN_DISPATCH_DELAY_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 1000));
        program.dispatch();
        // Only a launcher that returns gets here; nothing is left to do.
        return 0;
    } catch (const platform::ProgramEnd& end) {
        return end.status;
    } catch (const std::exception& e) {
        std::cerr << "Reelrun: unhandled error: " << e.what() << '\n';
        return 1;
    }
}
