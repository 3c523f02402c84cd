// What a user sees of each dialog at 96 dpi: the place, size and text of every control, and the
// client area's size, written down once so that a changed layout table shows up here.
#pragma once

#include <vector>

#include "dialogs/about_box.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"

namespace e2e {

// Keeps the expected look of three dialogs as literal tables, apart from the dialogs' own code, so
// that a test compares two independent sources. Each table gives the client area's size first and
// then one entry per control, matched to the live window by control id. Places are in pixels at 96
// dpi, measured from the client area's corner; a test at another scaling has to convert them
// first. A width of 0 or a null text marks a value that is not fixed here and must be skipped in a
// comparison.
struct ExpectedControl {
    int id;
    int left, top, width, height;  // width and height 0: the system sizes it (combo, picture)
    const char* text;              // nullptr: filled in at run time or typed
};

// The size is the client area's, without title bar and borders. The order of the controls carries
// no meaning for a lookup by id.
struct ExpectedDialog {
    int width, height;
    std::vector<ExpectedControl> controls;
};

// Two columns start at x = 8 and x = 264 and repeat the same offsets: labels and path boxes stand
// 8 further in (16 and 272), Browse buttons 192 further (200 and 456). A box stands 16 below its
// label. The bottom row ends at 464 + 49 = 513, flush with the right column's 264 + 249. Moving a
// column means changing every entry in it.
inline const ExpectedDialog kOptionsLayout{
    520,
    264,
    {
        {401, 8, 8, 249, 57, "Quake demos"},
        {402, 8, 72, 249, 97, "QuakeWorld demos"},
        {403, 8, 176, 249, 57, "Quake II demos"},
        {404, 264, 8, 249, 57, "Sin demos"},
        {405, 264, 72, 249, 97, "Hexen II demos"},
        {406, 264, 176, 249, 57, "Half-life demos"},
        {411, 16, 24, 177, 17, "Location of Quake:"},
        {dialogs::OptionsDialog::QuakeBox, 16, 40, 177, 19, nullptr},
        {dialogs::OptionsDialog::QuakeBrowse, 200, 40, 49, 19, "Browse"},
        {412, 16, 88, 177, 17, "Location of QuakeWorld 2.2:"},
        {dialogs::OptionsDialog::QuakeWorld22Box, 16, 104, 177, 19, nullptr},
        {dialogs::OptionsDialog::QuakeWorld22Browse, 200, 104, 49, 19, "Browse"},
        {413, 16, 128, 177, 17, "Location of QuakeWorld 2.1:"},
        {dialogs::OptionsDialog::QuakeWorld21Box, 16, 144, 177, 19, nullptr},
        {dialogs::OptionsDialog::QuakeWorld21Browse, 200, 144, 49, 19, "Browse"},
        {414, 16, 192, 177, 17, "Location of Quake II:"},
        {dialogs::OptionsDialog::Quake2Box, 16, 208, 177, 19, nullptr},
        {dialogs::OptionsDialog::Quake2Browse, 200, 208, 49, 19, "Browse"},
        {415, 272, 24, 177, 17, "Location of Sin:"},
        {dialogs::OptionsDialog::SinBox, 272, 40, 177, 19, nullptr},
        {dialogs::OptionsDialog::SinBrowse, 456, 40, 49, 19, "Browse"},
        {416, 272, 88, 177, 17, "Location of Hexen II:"},
        {dialogs::OptionsDialog::Hexen2Box, 272, 104, 177, 19, nullptr},
        {dialogs::OptionsDialog::Hexen2Browse, 456, 104, 49, 19, "Browse"},
        {417, 272, 128, 177, 17, "Location of HexenWorld:"},
        {dialogs::OptionsDialog::HexenWorldBox, 272, 144, 177, 19, nullptr},
        {dialogs::OptionsDialog::HexenWorldBrowse, 456, 144, 49, 19, "Browse"},
        {418, 272, 192, 177, 17, "Location of Half-life:"},
        {dialogs::OptionsDialog::HalfLifeBox, 272, 208, 177, 19, nullptr},
        {dialogs::OptionsDialog::HalfLifeBrowse, 456, 208, 49, 19, "Browse"},
        {dialogs::OptionsDialog::FindGamesButton, 8, 240, 81, 19, "Find games"},
        {419, 96, 243, 100, 17, "When a demo ends:"},
        {dialogs::OptionsDialog::DemoEndChoice, 198, 240, 0, 0, "Quit the game"},
        {dialogs::OptionsDialog::OkButton, 352, 240, 49, 19, "OK"},
        {dialogs::OptionsDialog::CancelButton, 408, 240, 49, 19, "Cancel"},
        {dialogs::OptionsDialog::AboutButton, 464, 240, 49, 19, "About"},
    }};

// The two buttons end at 246 + 75 = 321, which leaves 8 of the 329 pixels as a margin. The long
// texts count character by character, double spaces included. Title, version and link have a null
// text, but their places and sizes are still fixed.
inline const ExpectedDialog kAboutLayout{
    329,
    249,
    {
        {dialogs::AboutBox::OkButton, 246, 176, 75, 23, "OK"},
        {dialogs::AboutBox::SystemInfoButton, 246, 205, 75, 23, "&System Info"},
        {dialogs::AboutBox::Logo, 16, 16, 0, 0, nullptr},
        {dialogs::AboutBox::Title, 64, 16, 131, 16, nullptr},
        {dialogs::AboutBox::Version, 64, 32, 131, 15, nullptr},
        {dialogs::AboutBox::Description, 72, 48, 243, 78,
         "Reelrun allows you to quickly and easily play Quake, QuakeWorld, Quake II, Hexen II, and "
         "Sin demo files.  Reelrun runs completely unnoticed between Windows and your demo.  For "
         "more information on how to use this program, please visit the Reelrun homepage:"},
        {dialogs::AboutBox::HomePageLink, 88, 136, 164, 14, nullptr},
        {dialogs::AboutBox::Disclaimer, 16, 175, 225, 68,
         "This software is supplied free of charge.  If you feel it is really worth it, you could "
         "show your appreciation by sending a few bucks to a poor college student.  See the readme "
         "file for details."},
        {dialogs::AboutBox::Divider, 8, 163, 0, 0, nullptr},  // an etched line sizes itself
    }};

// Both buttons end at 166 + 57 = 223, 8 short of the width, and Cancel ends at 40 + 25 = 65, 8
// short of the height.
inline const ExpectedDialog kModLayout{
    231,
    73,
    {
        {dialogs::ModDialog::Prompt, 8, 8, 150, 28, "What mod directory do you want to use?"},
        {dialogs::ModDialog::ModBox, 8, 42, 0, 0, nullptr},
        {dialogs::ModDialog::OkButton, 166, 8, 57, 25, "OK"},
        {dialogs::ModDialog::CancelButton, 166, 40, 57, 25, "Cancel"},
    }};

}  // namespace e2e
