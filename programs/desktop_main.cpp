// Entry point of the programs with windows (Windows, and the Linux desktop with GTK 4): the
// program and its dialogs as forms, handed to the desktop. MinGW's start-up calls main for a
// windowed program too.
#include "app/command_line.h"
#include "app/form_dialogs.h"
#include "app/reelrun.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    static app::FormDialogs dialogs;
    const char* desktop_entry = app::DesktopEntryOf(std::vector<std::string>(argv + 1, argv + argc));
    return platform::run_desktop_program(argc, argv, desktop_entry, [] {
        static app::Reelrun program(platform::program_folders(), platform::command_line(), dialogs);
        dialogs.program = &program;
        return platform::DesktopProgram{program.folders().support, [] { program.start_up(); },
                                        [] { program.dispatch(); }};
    });
}
