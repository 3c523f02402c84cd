// Opening the Mod chooser, the Options dialog and the About box.
#include "app/form_dialogs.h"

#include "app/play_list.h"
#include "core/build_config.h"
#include "dialogs/about_box.h"
#include "dialogs/demo_chooser.h"
#include "dialogs/mod_dialog.h"
#include "dialogs/options_dialog.h"
#include "library/demo_places.h"
#include "library/demos_window.h"
#include "platform/platform.h"

namespace app {

// Opens each dialog as a form and, for a question, handles messages until the form is done, then
// reads the answer from it. The Options dialog, the About box and the library window are opened
// without waiting, and their work is done later in callbacks. Those callbacks use `program` and
// the form ids kept in this object, so it must outlive the forms. Starting demos from the library
// goes through PlayChosenDemos and PlayKeptList without waiting.
std::string FormDialogs::ChooseMod() {
    // The mods installed where the games that take one find them; the settings are read here, as
    // the start-up reads them only once the mod is known.
    games::Settings settings(program->folders());
    settings.load_settings();
    auto logic = std::make_unique<dialogs::ModDialog>(program->folders().settings,
                                                      dialogs::PlacesOfMods(settings));
    // Taken before the move below, which hands the dialog over to the form; `logic` is null
    // afterwards, and the answer is read through this reference.
    const dialogs::ModDialog& chooser = *logic;
    // Asked before the splash window shows: it is the program's window for now.
    platform::open_form(std::move(logic), platform::FormRole::Alone);
    // False means that the messages ended with no answer given, so there is no mod to go on with.
    if (!platform::handle_messages_until([&] { return chooser.done(); })) platform::end_program(0);
    return chooser.game_dir();
}

std::vector<std::size_t> FormDialogs::ChooseDemo(const std::string& archive_name,
                                                 const std::vector<std::string>& names,
                                                 const dialogs::DescribeDemo& describe) {
    auto logic = std::make_unique<dialogs::DemoChooser>(archive_name, names, describe);
    const dialogs::DemoChooser& chooser = *logic;
    platform::open_form(std::move(logic), platform::FormRole::Main);
    if (!platform::handle_messages_until([&] { return chooser.done(); })) platform::end_program(0);
    return chooser.chosen();
}

dialogs::NextDemo FormDialogs::AskBetweenDemos(const std::string& file_name,
                                               std::size_t place, std::size_t count,
                                               const dialogs::DescribeDemo& describe) {
    auto logic = std::make_unique<dialogs::BetweenDemos>(file_name, place, count, describe);
    const dialogs::BetweenDemos& window = *logic;
    platform::open_form(std::move(logic), platform::FormRole::Main);
    // Unlike the choosers, this does not end the program when the messages end: the caller gets
    // Stop and winds up itself.
    if (!platform::handle_messages_until([&] { return window.done(); }))
        return dialogs::NextDemo::Stop;
    return window.answer();
}

// Returns once the form is open, without waiting for it to close.
void FormDialogs::OpenOptions() {
    platform::open_form(std::make_unique<dialogs::OptionsDialog>(*program, [this] { OpenAbout(); }),
                        platform::FormRole::Main);
}

std::string FormDialogs::AskModForLibrary() {
    games::Settings settings(program->folders());
    settings.load_settings();
    auto logic = std::make_unique<dialogs::ModDialog>(program->folders().settings,
                                                      dialogs::PlacesOfMods(settings));
    // Set before the form takes the dialog over. This is what lets the answer be empty; ChooseMod
    // does not allow it.
    logic->allow_cancel();
    const dialogs::ModDialog& chooser = *logic;
    platform::open_form(std::move(logic), platform::FormRole::Companion);
    if (!platform::handle_messages_until([&] { return chooser.done(); })) platform::end_program(0);
    return chooser.game_dir();
}

void FormDialogs::OpenLibrary(const std::vector<std::string>& folders) {
    library::DemosWindowActions actions;
    // `folders` is captured by copy, because the window calls this after OpenLibrary has returned.
    // The settings are loaded anew at each call, so a change made in Options counts at the next
    // reading.
    actions.places = [this, folders] {
        if (!folders.empty()) return folders;
        games::Settings settings(program->folders());
        settings.load_settings();
        return library::DefaultPlaces(settings);
    };
    actions.play = [this](const std::vector<library::ChosenDemo>& demos, bool in_mod) {
        std::string mod;
        // The mod stays empty when none was asked for, which is no reason to stop; empty after the
        // question means cancelled, and nothing is played.
        if (in_mod && (mod = AskModForLibrary()).empty()) return;
        try {
            PlayChosenDemos(demos, mod, false);
        } catch (const platform::Failure& failure) {
            // The failure is shown and goes no further, so the library window stays open.
            platform::show_message(UnexpectedErrorText(failure.number(), failure.what()));
        }
    };
    actions.play_list = [](const library::PlayList& list, std::size_t first) {
        try {
            PlayKeptList(list, first, "", false);
        } catch (const platform::Failure& failure) {
            platform::show_message(UnexpectedErrorText(failure.number(), failure.what()));
        }
    };
    actions.open_options = [this] {
        // Only one Options dialog at a time: a second request brings the open one to the front.
        if (platform::form_is_shown(options_)) return platform::bring_form_to_front(options_);
        auto options = std::make_unique<dialogs::OptionsDialog>(*program, [this] { OpenAbout(); });
        // Closing Options brings the list back, read with the games as they are set up now.
        options->end_with([this] {
            // The list may have been closed while Options was open. library_window_ points into
            // the form, so it may be used only after this test.
            if (!platform::form_is_shown(library_)) return;
            library_window_->read_again();
            platform::bring_form_to_front(library_);
        });
        options_ = platform::open_form(std::move(options), platform::FormRole::Companion);
    };
    actions.closed = [] { platform::end_program(0); };
    std::string cache;
    try {
        cache = platform::cache_folder();
    } catch (const platform::Failure& failure) {
        platform::show_message(UnexpectedErrorText(failure.number(), failure.what()));
        // The window needs the cache folder, so without it the program ends with code 1 before any
        // form opens.
        platform::end_program(1);
    }
    auto window = std::make_unique<library::DemosWindow>(program->folders().settings, cache,
                                                         std::move(actions));
    // The plain pointer is taken before the form becomes the owner. The callbacks above read it
    // and library_ only when they run, after both are set.
    library_window_ = window.get();
    library_ = platform::open_form(std::move(window), platform::FormRole::Main);
}

void FormDialogs::OpenAbout() {
    // about_ keeps the id of the last box opened; once that is closed, a new one is made.
    if (platform::form_is_shown(about_)) {
        platform::bring_form_to_front(about_);
        return;
    }
    // Beside the Options dialog, which stays usable.
    about_ = platform::open_form(
        std::make_unique<dialogs::AboutBox>(program->folders().support, REELRUN_HOME_PAGE),
        platform::FormRole::Companion);
}

}  // namespace app
