// The Mod chooser's layout and handlers.
#include "dialogs/mod_dialog.h"

#include <algorithm>

#include "core/dir_name.h"
#include "core/join_path.h"
#include "core/lower_case.h"
#include "games/engines.h"
#include "platform/platform.h"

namespace dialogs {

// The form's vocabulary, from the platform contract.
using platform::Kind;
using platform::Control;
using platform::Layout;
using platform::Frame;
using platform::Event;
using platform::FormView;
using platform::kWrap;

namespace {

constexpr Control kControls[] = {
    {ModDialog::Prompt, Kind::Label, "What mod directory do you want to use?", 8, 8, 150, 28,
     nullptr, kWrap},
    {ModDialog::ModBox, Kind::Combo, "", 8, 42, 150, 21,
     "Type in a mod or select a mod directory from the drop-down list"},
    {ModDialog::OkButton, Kind::Button, "OK", 166, 8, 57, 25,
     "Click here to accept the mod directory"},
    {ModDialog::CancelButton, Kind::Button, "Cancel", 166, 40, 57, 25,
     "Click here to cancel loading the demo"},
};

constexpr Layout kLayout{Frame::NoCloseBox, 231, 73, kControls};

// The number of ModDirN keys in mods.ini; the first five entries of listed_ stand for them, blank
// or not.
constexpr int kModSlots = 5;

}  // namespace

std::string NotAModMessage(const std::string& text) {
    return "\"" + text + "\" is not the name of a mod folder. Enter the name of one folder inside "
           "the game's folder, such as ctf: letters, digits, _, - and . only.";
}

std::string RememberModQuestion(const std::string& mod) {
    return "Add " + mod + " to the mods that Reelrun offers?";
}

// Gives bare folder names, in the case they have on disk. The games' own folders are left out in
// any letter case, as the test uses the lowered name.
std::vector<std::string> ModFoldersIn(const std::string& game_dir) {
    std::vector<std::string> mods;
    for (const std::string& name : platform::folders_in(game_dir)) {
        const std::string lower = core::LowerCase(name);
        // Only names the OK button takes: a game's command line cannot carry the others.
        if (lower == "id1" || lower == "data1" || lower == "portals" || !core::IsPlainDirName(name))
            continue;
        const std::string folder = game_dir + platform::separator() + name;
        // All the files are listed and the ending is tested here on the lowered name, so PAK0.PAK
        // counts as well as pak0.pak.
        const std::vector<std::string> files = platform::files_ending_with(folder, "");
        const bool has_pak = std::any_of(files.begin(), files.end(), [](const std::string& file) {
            return core::LowerCase(file).ends_with(".pak");
        });
        if (has_pak || platform::file_exists(folder + platform::separator() + "progs.dat"))
            mods.push_back(name);
    }
    std::sort(mods.begin(), mods.end());
    return mods;
}

// Up to two places for each game, the data folder first. A game with no Dir is not set up and adds
// nothing; the folder in the home is added only when the engine uses one and the home is known.
std::vector<std::string> PlacesOfMods(const games::Settings& settings) {
    std::vector<std::string> places;
    for (games::Game game : {games::Game::Q, games::Game::H2}) {
        const games::GameInstall& install = settings.install(game);
        if (install.Dir.empty()) continue;
        places.push_back(install.DataFolder());
        const games::Engine engine = games::EngineOf(game, install);
        const std::string home = platform::user_home(engine.home_of_account);
        if (engine.per_data_folder && !engine.user_folder.empty() && !home.empty())
            places.push_back(core::JoinPath(home, engine.user_folder));
    }
    return places;
}

ModDialog::ModDialog(std::string settings_dir, std::vector<std::string> game_dirs)
    : settings_dir_(std::move(settings_dir)), game_dirs_(std::move(game_dirs)) {}

std::string ModDialog::mods_file() const {
    return settings_dir_ + platform::separator() + "mods.ini";
}

const Layout& ModDialog::layout() const { return kLayout; }

void ModDialog::on_load(FormView& view) {
    view_ = &view;
    view.set_title(kModTitle);
    // Every slot gets an entry, a missing one a blank entry, so the list keeps the file's order.
    for (int n = 1; n <= kModSlots; ++n) {
        // Slot n lands at listed_[n - 1], blank or not. offer_to_remember() relies on this to find
        // a free slot, so nothing may be put into listed_ before these five.
        listed_.push_back(platform::ini_read("Quake", "ModDir" + std::to_string(n), mods_file()));
        view.add_item(ModBox, listed_.back());
    }
    // Then the mods installed in the games' folders, each once.
    for (const std::string& game_dir : game_dirs_) {
        for (const std::string& mod : ModFoldersIn(game_dir)) {
            // Compared without regard to case against everything listed so far, so a mod kept in
            // mods.ini as "CTF" or found in an earlier game's folder is not offered twice.
            const bool known = std::any_of(listed_.begin(), listed_.end(), [&](const std::string& m) {
                return core::LowerCase(m) == core::LowerCase(mod);
            });
            if (known) continue;
            listed_.push_back(mod);
            view.add_item(ModBox, mod);
        }
    }
}

void ModDialog::on_event(int id, Event event) {
    if (done_) return;
    const bool cancel = event == Event::CloseBox || (event == Event::Click && id == CancelButton);
    // Asked at the program's start, a cancel has no window to go back to and ends the program;
    // after allow_cancel() it only closes the form and leaves game_dir_ empty.
    if (cancel && !cancellable_) platform::end_program(0);
    if (cancel) {
        done_ = true;
        return view_->close();
    }
    if ((event == Event::Click && id == OkButton) || (event == Event::Enter && id == ModBox))
        return accept();
}

// An empty or refused text leaves the chooser open with done_ still false, so the user can try
// again.
void ModDialog::accept() {
    const std::string text = view_->text(ModBox);
    if (text.empty()) return;
    if (!core::IsPlainDirName(text)) {
        platform::show_message(NotAModMessage(text));
        return;
    }
    // Only a text that passed the name check gets this far, so mods.ini is never given a refused
    // name from here. The answer to the offer does not affect the choice: the mod is used either
    // way.
    offer_to_remember(text);
    game_dir_ = text;
    done_ = true;
    // A chooser opened from another window is closed, while the one at the program's start is only
    // hidden.
    if (cancellable_)
        view_->close();
    else
        view_->hide();
}

// Asks about the first blank slot only: with "ctf" in slot 1 and the rest blank, a new mod goes to
// ModDir2. When all five are taken, the loop ends and no question is asked. Mods found in the
// games' folders count as listed too, so they are not offered.
void ModDialog::offer_to_remember(const std::string& mod) {
    const bool listed = std::any_of(listed_.begin(), listed_.end(), [&](const std::string& m) {
        return core::LowerCase(m) == core::LowerCase(mod);
    });
    if (listed) return;
    for (int n = 1; n <= kModSlots; ++n) {
        if (!listed_[n - 1].empty()) continue;
        if (!platform::ask_yes_no(RememberModQuestion(mod))) return;
        try {
            platform::ini_write("Quake", "ModDir" + std::to_string(n), mod, mods_file());
        } catch (const platform::Failure&) {
            // Not kept: the mod still plays, and the user may type it again next time.
        }
        return;
    }
}

}  // namespace dialogs
