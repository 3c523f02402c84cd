// Stand-in for the desktop on Linux: messages go to standard error, and every call is kept in a
// journal that native tests read to see what a user would have seen, and in what order.
#include <iostream>

#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace platform {

namespace posix {

std::vector<std::string>& desktop_journal() {
    static std::vector<std::string> journal;
    return journal;
}

std::vector<bool>& yes_no_answers() {
    static std::vector<bool> answers;
    return answers;
}

}  // namespace posix

void show_message(const std::string& text) {
    posix::desktop_journal().push_back("message: " + text);
    std::cerr << "Reelrun: " << text << '\n';
}

bool ask_yes_no(const std::string& text) {
    posix::desktop_journal().push_back("question: " + text);
    std::cerr << "Reelrun: " << text << " [no]\n";
    auto& answers = posix::yes_no_answers();
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void splash_make_topmost() { posix::desktop_journal().push_back("topmost"); }

void splash_hide() { posix::desktop_journal().push_back("hide"); }

void splash_set_timer(int milliseconds) {
    posix::desktop_journal().push_back("timer " + std::to_string(milliseconds));
}

}  // namespace platform
