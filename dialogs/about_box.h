// The About box: title, version, an animated logo, the home page link and the system information
// button. It only ever closes itself.
#pragma once

#include "platform/form.h"

namespace dialogs {

class AboutBox : public platform::FormLogic {
public:
    enum Id {
        Logo = 101, Title, Version, Description, HomePageLink, Disclaimer, OkButton,
        SystemInfoButton, Divider,
    };

    // `support_dir`: the folder of the program's pictures (its data folder).
    AboutBox(std::string support_dir, std::string home_page);

    const platform::Layout& layout() const override;
    void on_load(platform::FormView& view) override;
    void on_event(int id, platform::Event event) override;

    // The number of the next frame to show.
    int next_frame() const { return next_frame_; }

private:
    void show_next_frame();

    std::string support_dir_;
    std::string home_page_;
    platform::FormView* view_ = nullptr;
    int next_frame_ = 0;
};

inline constexpr std::uint32_t kLinkColour = 0x0000C0;     // dark blue
inline constexpr std::uint32_t kLinkDownColour = 0xC00000;  // red while pressed
inline constexpr int kAnimationMs = 75;
inline constexpr int kFrames = 10;

}  // namespace dialogs
