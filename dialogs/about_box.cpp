// The About box's layout and handlers.
#include "dialogs/about_box.h"

#include "dialogs/system_info.h"
#include "platform/platform.h"

namespace dialogs {

// The form's vocabulary, from the platform contract.
using platform::Kind;
using platform::Control;
using platform::Layout;
using platform::Frame;
using platform::Event;
using platform::FormView;
using platform::kDefaultButton;
using platform::kCancelButton;
using platform::kWrap;
using platform::kNoTabStop;

namespace {

using A = AboutBox;

// The controls with empty text here get it in on_load, and the logo gets its picture from
// show_next_frame. The right column lines up with the divider: a button at 246 that is 75 wide
// ends at 321, as does the divider at 8 with its 313. Keep both in step when moving either.
constexpr Control kControls[] = {
    {A::OkButton, Kind::Button, "OK", 246, 176, 75, 23, nullptr, kDefaultButton | kCancelButton},
    {A::SystemInfoButton, Kind::Button, "&System Info", 246, 205, 75, 23},
    {A::Logo, Kind::Image, "", 16, 16, 33, 33, nullptr, kNoTabStop},
    {A::Title, Kind::Label, "", 64, 16, 131, 16},
    {A::Version, Kind::Label, "", 64, 32, 131, 15},
    {A::Description, Kind::Label, "", 72, 48, 243, 78, nullptr, kWrap},
    {A::HomePageLink, Kind::Link, "", 88, 136, 164, 14},
    {A::Disclaimer, Kind::Label,
     "This software is supplied free of charge.  If you feel it is really worth it, you could "
     "show your appreciation by sending a few bucks to a poor college student.  See the readme "
     "file for details.",
     16, 175, 225, 68, nullptr, kWrap},
    {A::Divider, Kind::Divider, "", 8, 163, 313, 2, nullptr, kNoTabStop},
};

// The size has to hold the lowest and rightmost controls: the disclaimer ends at 175 + 68 = 243 of
// 249, the divider at 321 of 329.
constexpr Layout kLayout{Frame::Unmovable, 329, 249, kControls};

}  // namespace

// Both strings are joined with a separator later, so they are expected without one at their end.
AboutBox::AboutBox(std::string support_dir, std::string home_page)
    : support_dir_(std::move(support_dir)), home_page_(std::move(home_page)) {}

const Layout& AboutBox::layout() const { return kLayout; }

// Keeps a plain pointer to the view, which the event handlers use unchecked: this has to run
// before the first event, and the view has to outlive the last.
void AboutBox::on_load(FormView& view) {
    view_ = &view;
    view.set_title("About Reelrun");
    view.set_text(Version, "Version 2.1");
    view.set_text(Description,
                  std::string("Reelrun allows you to quickly and easily play Quake, QuakeWorld, "
                              "Quake II, Hexen II, and Sin demo files.  Reelrun runs completely "
                              "unnoticed between ") +
                      platform::desktop_name() +
                      " and your demo.  For more information on how to use this program, please "
                      "visit the Reelrun homepage:");
    view.set_text(Title, "Reelrun");
    view.set_text(HomePageLink, home_page_);
    view.set_colour(HomePageLink, kLinkColour);
    view.set_underline(HomePageLink);
    const char sep = platform::separator();
    // A missing cursor leaves the standard pointer.
    view.load_cursor(HomePageLink, support_dir_ + sep + "data" + sep + "web-link.cur");
    try {
        platform::set_current_dir(support_dir_);
    } catch (const platform::Failure&) {
        // The frames are found by their full path; the current directory is only a courtesy.
    }
    // No picture is loaded here; the logo's first one comes with the first Timer event.
    view.set_timer(kAnimationMs);
}

void AboutBox::show_next_frame() {
    const char sep = platform::separator();
    // The frames live in the program's "data" folder whatever the current directory is; a
    // missing one leaves the logo as it was.
    view_->show_picture(Logo, support_dir_ + sep + "data" + sep + "rr" +
                                    std::to_string(next_frame_) + ".dat");
    // Moves on whether or not the picture was found, so one missing file doesn't stop the
    // animation. The files are numbered from 0 to kFrames - 1, and after the last the count
    // returns to 0.
    next_frame_ = (next_frame_ + 1) % kFrames;
}

// Timer and CloseBox act whatever the id; clicks and mouse events count only for the controls
// named here.
void AboutBox::on_event(int id, Event event) {
    switch (event) {
        case Event::Timer:
            return show_next_frame();
        case Event::CloseBox:
            return view_->close();
        case Event::Click:
            if (id == OkButton) return view_->close();
            if (id == SystemInfoButton) return StartSysInfo();
            // The slash is added only to the address opened, not to the text the link shows.
            if (id == HomePageLink) return platform::open_url(home_page_ + "/");
            return;
        case Event::MouseDown:
            // Pressing only recolours the link; opening it waits for the Click event.
            if (id == HomePageLink) view_->set_colour(HomePageLink, kLinkDownColour);
            return;
        case Event::MouseUp:
            if (id == HomePageLink) view_->set_colour(HomePageLink, kLinkColour);
            return;
        case Event::MouseMove:
            if (id == HomePageLink) view_->use_loaded_cursor(HomePageLink);
            return;
        default:
            return;
    }
}

}  // namespace dialogs
