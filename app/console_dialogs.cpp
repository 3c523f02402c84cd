// The Linux program's dialogs, on standard input and error.
#include "app/console_dialogs.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include <thread>

#include "app/play_list.h"
#include "core/dir_name.h"
#include "dialogs/mod_dialog.h"
#include "library/demo_list.h"
#include "library/demo_places.h"
#include "library/demos_window.h"
#include "library/list_files.h"
#include "platform/platform.h"

namespace app {

// Asks the program's questions as text on standard error and takes the answers as lines from
// standard input. OpenLibrary is the long one: it reads the demo list to its end, then takes each
// line as a search, a play list's command or numbers to play. play_list_command opens the kept
// lists anew for each command, so OpenLibrary opens them again to show the result. Demos are
// started with waiting on, so the next line is read only after they have ended. `program` must be
// set before OpenLibrary, which gets its folders there.
std::string ConsoleDialogs::ChooseMod() {
    std::cerr << "Reelrun: What mod directory do you want to use? ";
    std::string answer;
    // An empty line and the end of the input are a choice not to go on, so the exit code is 0; a
    // name that is no plain folder name gives 1 below.
    if (!std::getline(std::cin, answer) || answer.empty()) platform::end_program(0);
    if (!core::IsPlainDirName(answer)) {
        platform::show_message(dialogs::NotAModMessage(answer));
        platform::end_program(1);
    }
    return answer;
}

// Gives places from 0, while the player sees and types numbers from 1. An empty result means
// cancelled.
std::vector<std::size_t> ConsoleDialogs::ChooseDemo(const std::string& archive_name,
                                                    const std::vector<std::string>& names,
                                                    const dialogs::DescribeDemo& describe) {
    std::cerr << "Reelrun: " << dialogs::DemoChooserPrompt(archive_name, names.size()) << '\n';
    // Each line as soon as its demo is read.
    for (std::size_t i = 0; i < names.size(); ++i)
        std::cerr << "  " << i + 1 << ". " << dialogs::DemoChoiceLine({names[i], core::SummaryLine(describe(i, {}))})
                  << std::endl;
    std::cerr << "Numbers, separated by blanks (empty to cancel): ";
    std::string answer;
    if (!std::getline(std::cin, answer)) return {};
    // The chosen demos play in the list's order, each once; a number outside the list cancels.
    std::set<std::size_t> chosen;
    std::istringstream numbers(answer);
    for (std::size_t number = 0; numbers >> number;) {
        // Refusing 0 here also keeps number - 1 from wrapping round to a huge place.
        if (number < 1 || number > names.size()) return {};
        chosen.insert(number - 1);
    }
    // The loop also stops at text that is no number. With "2 x" it stops before the end of the
    // line, and the whole answer is dropped instead of playing only demo 2.
    if (!numbers.eof()) return {};
    return {chosen.begin(), chosen.end()};
}

// The next demo on the console; a line read then answers ("next" or "skip", "previous",
// "stop"), as does the end of the input: play.
dialogs::NextDemo ConsoleDialogs::AskBetweenDemos(const std::string& file_name,
                                                  std::size_t place, std::size_t count,
                                                  const dialogs::DescribeDemo& describe) {
    std::cerr << "Reelrun: next: " << dialogs::DemoChoiceLine({file_name, core::SummaryLine(describe(0, {}))}) << ". "
              << dialogs::PlaceText(place, count) << std::endl;
    std::string answer;
    if (!std::getline(std::cin, answer)) return dialogs::NextDemo::Play;
    if (answer == "skip" || answer == "next") return dialogs::NextDemo::Skip;
    if (answer == "previous") return dialogs::NextDemo::Previous;
    if (answer == "stop") return dialogs::NextDemo::Stop;
    // An empty line or an unknown word plays as well, so pressing Enter is enough to go on.
    return dialogs::NextDemo::Play;
}

void ConsoleDialogs::OpenOptions() {
    std::cerr << "Reelrun: the Options dialog is only in the Windows program; edit "
                 "reelrun.ini beside this program instead.\n";
    platform::end_program(0);
}

namespace {

// The numbers count the rows shown now, so a search changes what they stand for. Playing by number
// and "add" look them up in the same shown().
void print_list(const library::DemoList& list, const std::string& status) {
    std::cerr << "Reelrun Demos: " << status << '\n';
    std::size_t number = 0;
    for (const library::DemoRow* row : list.shown())
        std::cerr << "  " << ++number << ". " << (row->watched ? "[watched] " : "")
                  << dialogs::DemoChoiceLine({row->demo.name, core::SummaryLine(row->demo.summary)})
                  << "  (" << row->folder << ")\n";
    std::cerr << "Numbers to play, /words to search, a play list's command (empty to end): " << std::flush;
}

void print_play_list(const library::PlayList& list, const library::DemoList& demos) {
    std::cerr << "Play list " << list.name << (list.loop ? " (loops)" : "") << ":\n";
    for (std::size_t entry = 0; entry < list.demos.size(); ++entry) {
        // A play list can hold a demo that the demo list does not have; `row` is then null and the
        // entry is printed without a mark.
        const library::DemoRow* row = demos.find(list.demos[entry].path, list.demos[entry].member);
        std::cerr << "  " << entry + 1 << ". " << (row != nullptr && row->watched ? "[watched] " : "")
                  << library::EntryName(list.demos[entry], demos) << '\n';
    }
}

// Numbers from 1 to `count`, as places from 0; none when one is not.
std::optional<std::vector<int>> places_of(std::istringstream& words, std::size_t count) {
    std::vector<int> places;
    for (std::size_t number = 0; words >> number;) {
        if (number < 1 || number > count) return std::nullopt;
        places.push_back(static_cast<int>(number - 1));
    }
    // Text left unread makes the whole line invalid. No numbers at all is not an error here but an
    // empty list, which "add" refuses itself.
    if (!words.eof()) return std::nullopt;
    return places;
}

// A play list's command: "add NAME 1 3" (demos of the list shown), "remove NAME 2", "move NAME
// 3 1" (entry 3 becomes entry 1), "loop NAME on|off", "delete NAME", "show NAME", "play NAME
// [N]" (from the top, a list stopped part-way asks whether to go on). A name is one word here.
// The list's name, to show it as it is now; none when the line is no such command.
std::optional<std::string> play_list_command(const std::string& line, const library::DemoList& demos,
                                             const std::string& settings, const std::string& cache) {
    std::istringstream words(line);
    std::string command, name;
    words >> command >> name;
    // Any other first word gives nothing, and the caller then reads the line as numbers: "1 3"
    // arrives here with "1" as the command.
    if (command != "add" && command != "remove" && command != "move" && command != "loop" &&
        command != "delete" && command != "show" && command != "play")
        return std::nullopt;
    library::PlayLists lists(settings);
    const library::PlayList* list = lists.find(name);
    const std::size_t size = list != nullptr ? list->demos.size() : 0;
    // Handled before the test for a missing list, so that a name not kept yet still reaches
    // lists.add.
    if (command == "add") {
        const auto places = places_of(words, demos.shown().size());
        if (!places || places->empty()) {
            std::cerr << "Reelrun Demos: no such demo.\n";
            // An empty name still counts as a command handled, so the caller does not go on to
            // read the line as numbers.
            return "";
        }
        std::vector<library::ChosenDemo> added;
        for (int place : *places)
            added.push_back({demos.shown()[static_cast<std::size_t>(place)]->path,
                             demos.shown()[static_cast<std::size_t>(place)]->demo.member});
        lists.add(name, added);
    } else if (list == nullptr) {
        std::cerr << "Reelrun Demos: no play list " << name << ".\n";
        return "";
    } else if (command == "remove") {
        const auto places = places_of(words, size);
        // With a wrong number nothing is removed, and the unchanged list is shown again.
        if (places) lists.remove(name, *places);
    } else if (command == "move") {
        int from = 0, to = 0;
        // The numbers are signed, so they are tested against 1 before the cast; a negative one
        // would become huge. "move NAME 3 1" calls move with {2} and 0, "move NAME 1 3" with {0}
        // and 3: towards the end the target is passed one higher than its place from 0.
        if (words >> from >> to && from >= 1 && to >= 1 && static_cast<std::size_t>(from) <= size &&
            static_cast<std::size_t>(to) <= size)
            lists.move(name, {from - 1}, to <= from ? to - 1 : to);
    } else if (command == "loop") {
        std::string on;
        words >> on;
        // Any word but "on", or none, turns looping off.
        lists.set_loop(name, on == "on");
    } else if (command == "delete") {
        lists.erase(name);
        std::cerr << "Reelrun Demos: deleted the play list " << name << ".\n";
        return "";
    } else if (command == "play") {
        std::size_t first = 1;
        // A missing, unreadable or outside number means the top. That includes an empty list,
        // where `size` is 0.
        if (!(words >> first) || first < 1 || first > size) first = 1;
        if (first == 1) {
            // Asked for a typed 1 as well as for no number. GoOnFrom's place counts from 0, hence
            // the + 1 below, and any answer but "yes" starts from the top.
            if (const auto go_on = library::GoOnFrom(*list, cache, demos)) {
                std::cerr << library::GoOnQuestion(*list, *go_on, library::EntryName(list->demos[*go_on], demos))
                          << " (yes/no) " << std::flush;
                std::string answer;
                if (std::getline(std::cin, answer) && answer == "yes") first = *go_on + 1;
            }
        }
        PlayKeptList(*list, first - 1, "", true);
    }
    return name;
}

}  // namespace

void ConsoleDialogs::OpenLibrary(const std::vector<std::string>& folders) {
    std::vector<std::string> places = folders;
    // Folders given on the command line replace the default places; the settings are read only
    // without them.
    if (places.empty()) {
        games::Settings settings(program->folders());
        settings.load_settings();
        places = library::DefaultPlaces(settings);
    }
    const std::string cache = platform::cache_folder();
    library::DemoList list(library::ParseWatched(
        library::ReadListFile(cache + platform::separator() + library::kWatchedFileName)));
    library::ListUpdate last;
    {
        library::ListReader reader(places, cache + platform::separator() + library::kCacheFileName);
        // The cached rows go in before the reader starts, so its updates are applied on top of
        // them.
        list.apply(reader.take_cached());
        reader.start();
        std::size_t passed_over = 0;
        for (;;) {
            library::ListUpdate update = reader.take();
            list.apply(update);
            // Each update brings its own files passed over, so their number is added up. The last
            // update is then resized to the sum, as the status line uses only the size.
            passed_over += update.passed_over.size();
            if (update.finished) {
                last = std::move(update);
                last.passed_over.resize(passed_over);
                break;
            }
            // take() is asked again and again until the reading is finished; the short pause keeps
            // this loop from using a whole processor core.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The list's numbers are read at each call, so the line is right after a search; the two
    // counts from `last` stay as the one reading left them.
    auto status = [&] {
        return library::ListStatus(list.shown().size(), list.total(), list.shown_bytes(), "", true, last.files_read,
                                   last.passed_over.size());
    };
    print_list(list, status());
    const std::string settings = program->folders().settings;
    for (std::string answer; std::getline(std::cin, answer) && !answer.empty();) {
        if (answer.front() == '/') {
            // A "/" alone sets an empty search.
            list.set_search(answer.substr(1));
            print_list(list, status());
            continue;
        }
        try {
            if (const std::optional<std::string> changed = play_list_command(answer, list, settings, cache)) {
                // With the marks of what was played meanwhile.
                list.set_watched(library::ParseWatched(
                    library::ReadListFile(cache + platform::separator() + library::kWatchedFileName)));
                // Opened after the command, whose own copy of the lists is gone by now. A deleted
                // list is not looked for, as its command gives back an empty name.
                const library::PlayLists kept(settings);
                if (const library::PlayList* shown = kept.find(*changed)) print_play_list(*shown, list);
                continue;
            }
        } catch (const platform::Failure& failure) {
            // A failure ends only this command; the loop goes on with the next line.
            std::cerr << "Reelrun Demos: " << failure.what() << '\n';
            continue;
        }
        // The chosen demos play in the list's order, each once; a number outside the list plays
        // none.
        std::set<std::size_t> chosen;
        std::istringstream numbers(answer);
        bool valid = true;
        for (std::size_t number = 0; numbers >> number;)
            if (number < 1 || number > list.shown().size()) valid = false;
            else chosen.insert(number - 1);
        // One wrong number refuses the whole line, and so does text that is no number. The list is
        // printed again to show which numbers hold.
        if (!numbers.eof() || !valid || chosen.empty()) {
            std::cerr << "Reelrun Demos: no such demo.\n";
            print_list(list, status());
            continue;
        }
        // Path and member are taken from the rows by their places, which hold because the list
        // does not change between the check and here.
        std::vector<library::ChosenDemo> demos;
        for (std::size_t place : chosen)
            demos.push_back({list.shown()[place]->path, list.shown()[place]->demo.member});
        PlayChosenDemos(demos, "", true);
        print_list(list, status());
    }
    platform::end_program(0);
}

}  // namespace app
