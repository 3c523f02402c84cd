// The About box's layout and handlers.
#include "dialogs/about_box.h"

#include "dialogs/system_info.h"
#include "platform/platform.h"

namespace dialogs {

namespace {

using A = AboutBox;

constexpr Control kControls[] = {
    {A::cmdOK, Kind::Button, "OK", 248, 176, 68, 23, nullptr, kDefaultButton | kCancelButton},
    {A::cmdSysInfo, Kind::Button, "&System Info", 248, 205, 67, 23},
    {A::Image1, Kind::Image, "", 16, 16, 33, 33, nullptr, kNoTabStop},
    {A::lblTitle, Kind::Label, "", 64, 16, 131, 16},
    {A::lblVersion, Kind::Label, "", 64, 32, 131, 15},
    {A::lblDescription, Kind::Label,
     "Reelrun allows you to quickly and easily play Quake, QuakeWorld, Quake II, Hexen II, and "
     "Sin demo files.  Reelrun runs completely unnoticed between Windows and your demo.  For "
     "more information on how to use this program, please visit the Reelrun homepage:",
     72, 48, 243, 78, nullptr, kWrap},
    {A::Label1, Kind::Link, "", 88, 136, 164, 14},
    {A::lblDisclaimer, Kind::Label,
     "This software is supplied free of charge.  If you feel it is really worth it, you could "
     "show your appreciation by sending a few bucks to a poor college student.  See the readme "
     "file for details.",
     16, 175, 225, 55, nullptr, kWrap},
};

// The etched separator: dark grey over white.
constexpr Line kLines[] = {
    {6, 163, 320, 163, 1, 0x808080},
    {8, 164, 320, 164, 2, 0xFFFFFF},
};

constexpr Layout kLayout{Frame::Unmovable, 329, 235, kControls, kLines};

}  // namespace

AboutBox::AboutBox(std::string program_dir, std::string home_page)
    : program_dir_(std::move(program_dir)), home_page_(std::move(home_page)) {}

const Layout& AboutBox::layout() const { return kLayout; }

void AboutBox::Form_Load(FormView& view) {
    view_ = &view;
    view.set_title("About Reelrun");
    view.set_text(lblVersion, "Version 2.1");
    view.set_text(lblTitle, "Reelrun");
    view.set_text(Label1, home_page_);
    view.set_colour(Label1, kLinkColour);
    view.set_underline(Label1);
    const char sep = platform::separator();
    // A missing cursor leaves the standard pointer.
    view.load_cursor(Label1, program_dir_ + sep + "data" + sep + "web-link.cur");
    try {
        platform::set_current_dir(program_dir_);
    } catch (const platform::Failure&) {
        // The frames are found by their full path; the current directory is only a courtesy.
    }
    view.set_timer(kAnimationMs);
}

void AboutBox::Timer1_Timer() {
    const char sep = platform::separator();
    // The frames live in the program's "data" folder whatever the current directory is; a
    // missing one leaves the logo as it was.
    view_->show_picture(Image1, program_dir_ + sep + "data" + sep + "rr" +
                                    std::to_string(Countr_) + ".dat");
    Countr_ = (Countr_ + 1) % kFrames;
}

void AboutBox::on_event(int id, Event event) {
    switch (event) {
        case Event::Timer:
            return Timer1_Timer();
        case Event::CloseBox:
            return view_->close();
        case Event::Click:
            if (id == cmdOK) return view_->close();
            if (id == cmdSysInfo) return StartSysInfo();
            if (id == Label1) return platform::open_url(home_page_ + "/");
            return;
        case Event::MouseDown:
            if (id == Label1) view_->set_colour(Label1, kLinkDownColour);
            return;
        case Event::MouseUp:
            if (id == Label1) view_->set_colour(Label1, kLinkColour);
            return;
        case Event::MouseMove:
            if (id == Label1) view_->use_loaded_cursor(Label1);
            return;
        default:
            return;
    }
}

}  // namespace dialogs
