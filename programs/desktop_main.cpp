// Entry point of the programs with windows (Windows, and the Linux desktop with GTK 4): the
// program and its dialogs as forms, handed to the desktop. MinGW's start-up calls main for a
// windowed program too.
#include "app/form_dialogs.h"
#include "app/reelrun.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    static app::FormDialogs dialogs;
    return platform::run_desktop_program(argc, argv, [] {
        static app::Reelrun program(platform::program_folders(), platform::command_line(), dialogs);
        dialogs.program = &program;
        return platform::DesktopProgram{program.folders().support, [] { program.start_up(); },
                                        [] { program.dispatch(); }};
    });
}
