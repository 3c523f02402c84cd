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
    // One argument is the command line as it stands (a path with blanks, or "-mod" and a path);
    // several (files given together) are joined as Windows joins them, a path with blanks quoted.
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool quoted = argc > 2 && argument.find_first_of(" \t") != std::string::npos;
        command_line += (i > 1 ? " " : "") + (quoted ? "\"" + argument + "\"" : argument);
    }
    platform::posix::set_command_line(command_line);
    app::ConsoleDialogs dialogs;
    try {
        app::Reelrun program(platform::program_folders(), platform::command_line(), dialogs);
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
