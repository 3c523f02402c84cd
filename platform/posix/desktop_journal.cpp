// The desktop journal and the hooks that every Linux build links, whichever desktop it has.
#include "platform/posix/desktop_journal.h"

namespace platform::posix {

std::vector<std::string>& desktop_journal() {
    static std::vector<std::string> journal;
    return journal;
}

std::vector<Answer>& answers() {
    static std::vector<Answer> answers;
    return answers;
}

std::function<void(double seconds)>& while_a_game_runs() {
    static std::function<void(double)> step;
    return step;
}

}  // namespace platform::posix
