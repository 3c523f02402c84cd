// The play list file: the mod on the first line, then each demo as its member's place (-1 for a
// demo file) and its path, apart by a line end, each demo ended by a null character.
#include "app/play_list.h"

#include <atomic>
#include <chrono>

#include "core/dir_name.h"
#include "library/list_files.h"
#include "platform/platform.h"
#include "platform/queued_entries.h"

namespace app {

namespace {

// A longer play list is damage: a thousand demos with long paths take a few hundred KiB.
constexpr std::size_t kMaxPlayListBytes = 16 << 20;
constexpr std::size_t kMaxMember = 1'000'000;

}  // namespace

std::string PlayListText(const PlayList& list) {
    std::vector<std::string> entries;
    for (const ListedDemo& demo : list.demos)
        entries.push_back((demo.member ? std::to_string(*demo.member) : "-1") + '\n' + demo.path);
    return list.mod + '\n' + platform::JoinQueuedEntries(entries);
}

std::optional<PlayList> ParsePlayList(const std::string& text) {
    if (text.size() > kMaxPlayListBytes) return std::nullopt;
    const std::size_t cut = text.find('\n');
    if (cut == std::string::npos) return std::nullopt;
    PlayList list{text.substr(0, cut), {}};
    if (!list.mod.empty() && !core::IsPlainDirName(list.mod)) return std::nullopt;
    for (const std::string& entry : platform::SplitQueuedEntries(text.substr(cut + 1))) {
        const std::size_t end = entry.find('\n');
        if (end == std::string::npos || end == 0 || end + 1 == entry.size()) return std::nullopt;
        const std::string place = entry.substr(0, end);
        ListedDemo demo{entry.substr(end + 1), std::nullopt};
        if (place != "-1") {
            if (place.size() > 7 || place.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            demo.member = std::stoul(place);
            if (*demo.member > kMaxMember) return std::nullopt;
        }
        list.demos.push_back(std::move(demo));
    }
    return list;
}

void PlayChosenDemos(const std::vector<library::ChosenDemo>& demos, const std::string& mod,
                     bool wait) {
    PlayList list{mod, {}};
    for (const library::ChosenDemo& demo : demos)
        list.demos.push_back({demo.path, demo.member < 0 ? std::nullopt
                                                         : std::optional<std::size_t>(demo.member)});
    // A name of its own for each list, so that two windows' lists never meet.
    static std::atomic<unsigned> lists{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string file = platform::cache_folder() + platform::separator() + "play-list-" +
                             std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
                             "-" + std::to_string(++lists);
    platform::write_file_atomically(file, PlayListText(list));
    platform::set_environment_variable(kPlayListVariable, file);
    try {
        if (wait)
            platform::run_and_wait(platform::program_dir(), platform::program_name(), "");
        else
            platform::start_program(platform::program_dir() + platform::separator() +
                                    platform::program_name());
    } catch (...) {
        platform::set_environment_variable(kPlayListVariable, "");
        throw;
    }
    platform::set_environment_variable(kPlayListVariable, "");
}

std::optional<PlayList> TakeGivenPlayList() {
    const std::string file = platform::environment_variable(kPlayListVariable);
    if (file.empty()) return std::nullopt;
    // The starts this one makes are not given it again.
    platform::set_environment_variable(kPlayListVariable, "");
    const std::string folder = platform::cache_folder() + platform::separator();
    const std::string name = file.substr(folder.size() < file.size() ? folder.size() : 0);
    if (!file.starts_with(folder) || !name.starts_with("play-list-") ||
        name.find_first_of("/\\") != std::string::npos)
        return std::nullopt;
    const std::string text = library::ReadListFile(file);
    try {
        platform::delete_file(file);
    } catch (const platform::Failure&) {
        return std::nullopt;  // not to be played twice
    }
    return ParsePlayList(text);
}

}  // namespace app
