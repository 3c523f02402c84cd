// The words of a program's argument text, as a Windows program's start-up splits its command line
// and as Linux programs are given them apart.
#include "platform/platform.h"

namespace platform {

std::vector<std::string> argument_words(const std::string& args) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : args) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

}  // namespace platform
