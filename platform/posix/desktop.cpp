// Stand-in for the desktop on Linux: messages go to standard error, and every call is kept in a
// journal that native tests read to see what a user would have seen, and in what order; the
// browser only notes the address.
#include <iostream>

#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace platform {

void show_message(const std::string& text) {
    posix::desktop_journal().push_back("message: " + text);
    std::cerr << "Reelrun: " << text << '\n';
}

Answer ask_yes_no_cancel(const std::string& text) {
    posix::desktop_journal().push_back("question: " + text);
    std::cerr << "Reelrun: " << text << " [no]\n";
    auto& answers = posix::answers();
    if (answers.empty()) return Answer::No;
    const Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

bool ask_yes_no(const std::string& text) {
    posix::desktop_journal().push_back("question: " + text);
    std::cerr << "Reelrun: " << text << " [no]\n";
    auto& answers = posix::answers();
    if (answers.empty()) return false;
    const Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer == Answer::Yes;
}

void open_url(const std::string& url) { posix::desktop_journal().push_back("open " + url); }

void show_in_folder(const std::string& path) {
    posix::desktop_journal().push_back("show in folder " + path);
}

void splash_make_topmost() { posix::desktop_journal().push_back("topmost"); }

void splash_hide() { posix::desktop_journal().push_back("hide"); }

void splash_set_timer(int milliseconds) {
    posix::desktop_journal().push_back("timer " + std::to_string(milliseconds));
}

}  // namespace platform
