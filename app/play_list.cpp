// The play list file: a line naming its form; the mod; the entry to play first, whether the list
// loops and its name, apart by tabs; then each demo as its member's place (-1 for a demo file)
// and its path, apart by a line end, each demo ended by a null character. A file of the first
// form (a program replaced under an open window) begins with the mod.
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
constexpr const char* kForm = "reelrun play list 2";

// A whole number of at most 7 digits.
std::optional<std::size_t> small_number(const std::string& text) {
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(text);
}

// Writes the list where the new start finds it and starts it; with `wait`, returns once it ended.
void start_on(const PlayList& list, bool wait) {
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

ListedDemo listed(const library::ChosenDemo& demo) {
    return {demo.path, demo.member < 0 ? std::nullopt : std::optional<std::size_t>(demo.member)};
}

}  // namespace

std::string PlayListText(const PlayList& list) {
    std::vector<std::string> entries;
    for (const ListedDemo& demo : list.demos)
        entries.push_back((demo.member ? std::to_string(*demo.member) : "-1") + '\n' + demo.path);
    return std::string(kForm) + '\n' + list.mod + '\n' + std::to_string(list.first) + '\t' +
           (list.loop ? "1" : "0") + '\t' + list.name + '\n' + platform::JoinQueuedEntries(entries);
}

std::optional<PlayList> ParsePlayList(const std::string& text) {
    if (text.size() > kMaxPlayListBytes) return std::nullopt;
    std::size_t cut = text.find('\n');
    if (cut == std::string::npos) return std::nullopt;
    PlayList list{text.substr(0, cut), {}};
    if (list.mod == kForm) {
        const std::size_t mod_end = text.find('\n', cut + 1);
        const std::size_t list_end = mod_end == std::string::npos ? mod_end : text.find('\n', mod_end + 1);
        if (list_end == std::string::npos) return std::nullopt;
        list.mod = text.substr(cut + 1, mod_end - cut - 1);
        const std::string about = text.substr(mod_end + 1, list_end - mod_end - 1);
        const std::size_t tab = about.find('\t');
        const auto first = small_number(about.substr(0, tab));
        if (tab == std::string::npos || !first || about.size() < tab + 3 || about[tab + 2] != '\t' ||
            (about[tab + 1] != '0' && about[tab + 1] != '1'))
            return std::nullopt;
        list.first = *first;
        list.loop = about[tab + 1] == '1';
        list.name = about.substr(tab + 3);
        if (!list.name.empty() && !library::IsPlayListName(list.name)) return std::nullopt;
        cut = list_end;
    }
    if (!list.mod.empty() && !core::IsPlainDirName(list.mod)) return std::nullopt;
    for (const std::string& entry : platform::SplitQueuedEntries(text.substr(cut + 1))) {
        const std::size_t end = entry.find('\n');
        if (end == std::string::npos || end == 0 || end + 1 == entry.size()) return std::nullopt;
        const std::string place = entry.substr(0, end);
        ListedDemo demo{entry.substr(end + 1), std::nullopt};
        if (place != "-1") {
            demo.member = small_number(place);
            if (!demo.member || *demo.member > kMaxMember) return std::nullopt;
        }
        list.demos.push_back(std::move(demo));
    }
    if (list.first >= list.demos.size() && list.first > 0) return std::nullopt;
    return list;
}

void PlayChosenDemos(const std::vector<library::ChosenDemo>& demos, const std::string& mod,
                     bool wait) {
    PlayList list{mod, {}};
    for (const library::ChosenDemo& demo : demos) list.demos.push_back(listed(demo));
    start_on(list, wait);
}

void PlayKeptList(const library::PlayList& kept, std::size_t first, const std::string& mod, bool wait) {
    PlayList list{mod, {}, kept.name, first, kept.loop};
    for (const library::ChosenDemo& demo : kept.demos) list.demos.push_back(listed(demo));
    start_on(list, wait);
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
