// The Linux program's dialogs, on standard input and error.
#include "app/console_dialogs.h"

#include <cstdlib>
#include <iostream>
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

std::string ConsoleDialogs::ChooseMod() {
    std::cerr << "Reelrun: What mod directory do you want to use? ";
    std::string answer;
    if (!std::getline(std::cin, answer) || answer.empty()) platform::end_program(0);
    if (!core::IsPlainDirName(answer)) {
        platform::show_message(dialogs::NotAModMessage(answer));
        platform::end_program(1);
    }
    return answer;
}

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
        if (number < 1 || number > names.size()) return {};
        chosen.insert(number - 1);
    }
    if (!numbers.eof()) return {};
    return {chosen.begin(), chosen.end()};
}

// The next demo on the console; a line read then answers ("skip", "stop"), as does the end of the
// input: play.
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
    return dialogs::NextDemo::Play;
}

void ConsoleDialogs::OpenOptions() {
    std::cerr << "Reelrun: the Options dialog is only in the Windows program; edit "
                 "reelrun.ini beside this program instead.\n";
    platform::end_program(0);
}

namespace {

void print_list(const library::DemoList& list, const std::string& status) {
    std::cerr << "Reelrun Demos: " << status << '\n';
    std::size_t number = 0;
    for (const library::DemoRow* row : list.shown())
        std::cerr << "  " << ++number << ". " << (row->watched ? "[watched] " : "")
                  << dialogs::DemoChoiceLine({row->demo.name, core::SummaryLine(row->demo.summary)})
                  << "  (" << row->folder << ")\n";
    std::cerr << "Numbers to play, /words to search (empty to end): " << std::flush;
}

}  // namespace

void ConsoleDialogs::OpenLibrary(const std::vector<std::string>& folders) {
    std::vector<std::string> places = folders;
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
        list.apply(reader.take_cached());
        reader.start();
        std::size_t passed_over = 0;
        for (;;) {
            library::ListUpdate update = reader.take();
            list.apply(update);
            passed_over += update.passed_over.size();
            if (update.finished) {
                last = std::move(update);
                last.passed_over.resize(passed_over);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    auto status = [&] {
        return library::ListStatus(list.shown().size(), list.total(), list.shown_bytes(), "", true, last.files_read,
                                   last.passed_over.size());
    };
    print_list(list, status());
    for (std::string answer; std::getline(std::cin, answer) && !answer.empty();) {
        if (answer.front() == '/') {
            list.set_search(answer.substr(1));
            print_list(list, status());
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
        if (!numbers.eof() || !valid || chosen.empty()) {
            std::cerr << "Reelrun Demos: no such demo.\n";
            print_list(list, status());
            continue;
        }
        std::vector<library::ChosenDemo> demos;
        for (std::size_t place : chosen)
            demos.push_back({list.shown()[place]->path, list.shown()[place]->demo.member});
        PlayChosenDemos(demos, "", true);
        print_list(list, status());
    }
    platform::end_program(0);
}

}  // namespace app
