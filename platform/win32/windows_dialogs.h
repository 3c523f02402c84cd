// The dialogs the main window opens, as real windows.
#pragma once

#include <windows.h>

#include "core/reelrun.h"

namespace platform::win32 {

class WindowsDialogs : public core::Dialogs {
public:
    // `app` is set once the main window's state exists.
    core::Reelrun* app = nullptr;

    std::string ChooseMod() override;
    void OpenOptions() override;

private:
    void OpenAbout();
    HWND about_ = nullptr;
};

// Gets and dispatches one message, through the dialog manager for the dialogs' windows; false
// once the message loop is to end.
bool pump_message();

}  // namespace platform::win32
