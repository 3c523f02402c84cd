// The play lists' file: a first line naming its form, then each list as an "L" line (whether
// it loops, its name) followed by its demos' "D" lines (the member's place or -1, the path),
// the fields apart by tabs, the name and the path last (they may hold tabs themselves).
#include "library/play_lists.h"

#include <algorithm>
#include <charconv>

#include "library/demo_list.h"
#include "library/list_files.h"
#include "platform/platform.h"

namespace library {

namespace {

// Turns play lists and their resume places into lines of text and back, and makes each change to
// the lists as one round trip: reload the file, find the list by name, alter it in lists_, save
// the whole text. Parsing and adding apply the same name and path checks, so what is added can be
// read back. Resume places go through a second text of their own, read and written by free
// functions that keep nothing in memory. The last functions join a list, its place and the watched
// marks into the entry to go on from and the question to ask.
constexpr std::string_view kListsForm = "reelrun play lists 1";
constexpr std::string_view kPlacesForm = "reelrun play list places 1";
constexpr std::size_t kMaxLists = 1000;
constexpr std::size_t kMaxEntries = 100'000;
constexpr int kMaxMember = 1'000'000;
constexpr std::size_t kMaxPath = 32768;

// The lines of a text, each without its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's text, which must outlive them. A line end at the very end
    // adds no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" gives an empty line in the
    // middle.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A whole number of `text` up to `high`; none for anything else.
std::optional<long long> number_of(std::string_view text, long long low, long long high) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, so "12x" gives none rather than 12; an empty text
    // and a number too large for the type fail through the error code.
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// A line break in a path would split its record in two when the file is read again.
bool keepable_path(const std::string& path) {
    return !path.empty() && path.size() <= kMaxPath && path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

// The length counts bytes, not characters. A name of nothing but spaces is refused too.
bool IsPlayListName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxPlayListName &&
           name.find_first_of("\r\n") == std::string::npos &&
           name.find_first_not_of(' ') != std::string::npos;
}

std::vector<PlayList> ParsePlayLists(std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    // Empty text, which is also what a missing file reads as, ends here with no lists.
    if (lines.empty() || lines.front() != kListsForm) return {};
    std::vector<PlayList> lists;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        // The size check asks for at least one byte of name after the four of "L", tab, flag, tab.
        // A line that fails here falls to the "D" test below and empties the result.
        if (line.starts_with("L\t") && line.size() > 4 && line[3] == '\t' &&
            (line[2] == '0' || line[2] == '1')) {
            const std::string name(line.substr(4));
            // A bad list line gives up the whole text instead of being skipped: the demos after it
            // would otherwise be added to the list before it.
            if (!IsPlayListName(name) || lists.size() >= kMaxLists) return {};
            lists.push_back({name, line[2] == '1', {}});
            continue;
        }
        if (!line.starts_with("D\t") || lists.empty()) return {};
        const std::size_t cut = line.find('\t', 2);
        if (cut == std::string_view::npos) continue;
        const auto member = number_of(line.substr(2, cut - 2), -1, kMaxMember);
        // The 0 only fills the field when the number is bad; the next check drops such an entry.
        ChosenDemo demo{std::string(line.substr(cut + 1)), member ? static_cast<int>(*member) : 0};
        if (!member || !keepable_path(demo.path) || lists.back().demos.size() >= kMaxEntries) continue;
        lists.back().demos.push_back(std::move(demo));
    }
    return lists;
}

std::string PlayListsText(const std::vector<PlayList>& lists) {
    std::string text(kListsForm);
    text += '\n';
    for (const PlayList& list : lists) {
        text += "L\t" + std::string(list.loop ? "1" : "0") + '\t' + list.name + '\n';
        for (const ChosenDemo& demo : list.demos)
            text += "D\t" + std::to_string(demo.member) + '\t' + demo.path + '\n';
    }
    return text;
}

// The reload needs file_, which the initializer has set by then.
PlayLists::PlayLists(std::string folder) : file_(folder + platform::separator() + kPlayListsFileName) {
    reload();
}

const PlayList* PlayLists::find(const std::string& name) const {
    const auto found = std::find_if(lists_.begin(), lists_.end(),
                                    [&](const PlayList& list) { return list.name == name; });
    return found == lists_.end() ? nullptr : &*found;
}

PlayList* PlayLists::find_to_change(const std::string& name) {
    // The cast is sound because this method is not const, so lists_ can be changed. The pointer
    // holds only until lists_ is next replaced or resized, so callers reload before they ask for
    // it.
    return const_cast<PlayList*>(find(name));
}

void PlayLists::reload() { take(ReadListFile(file_)); }

std::size_t PlayLists::add(const std::string& name, const std::vector<ChosenDemo>& demos) {
    if (!IsPlayListName(name)) return 0;
    reload();
    PlayList* list = find_to_change(name);
    if (list == nullptr) {
        if (lists_.size() >= kMaxLists) return 0;
        // A new list is saved even when none of its demos can be kept, and then stands empty.
        list = &lists_.emplace_back(PlayList{name, false, {}});
    }
    std::size_t added = 0;
    for (const ChosenDemo& demo : demos) {
        // The search runs over the list as it grows, so a demo given twice in one call is added
        // once. Two demos are the same when both path and member match.
        if (!keepable_path(demo.path) || list->demos.size() >= kMaxEntries ||
            std::find(list->demos.begin(), list->demos.end(), demo) != list->demos.end())
            continue;
        list->demos.push_back(demo);
        ++added;
    }
    save();
    return added;
}

void PlayLists::remove(const std::string& name, const std::vector<int>& entries) {
    reload();
    PlayList* list = find_to_change(name);
    if (list == nullptr) return;
    std::vector<ChosenDemo> kept;
    // Places refer to the list before anything is removed, so their order does not matter;
    // repeated ones and ones outside the list have no effect.
    for (std::size_t i = 0; i < list->demos.size(); ++i)
        if (std::find(entries.begin(), entries.end(), static_cast<int>(i)) == entries.end())
            kept.push_back(std::move(list->demos[i]));
    list->demos = std::move(kept);
    save();
}

std::vector<int> PlayLists::move(const std::string& name, const std::vector<int>& entries, int target) {
    reload();
    PlayList* list = find_to_change(name);
    if (list == nullptr) return {};
    const int size = static_cast<int>(list->demos.size());
    std::vector<bool> moving(list->demos.size());
    for (int entry : entries)
        if (entry >= 0 && entry < size) moving[static_cast<std::size_t>(entry)] = true;
    // A target below zero means the start, one past the size the end.
    target = std::clamp(target, 0, size);
    // The entries that stay, with the moved ones put in before the first that stays at or after
    // the target.
    std::vector<ChosenDemo> moved, order;
    int insert_at = 0;
    for (int i = 0; i < size; ++i) {
        if (moving[static_cast<std::size_t>(i)])
            moved.push_back(list->demos[static_cast<std::size_t>(i)]);
        else {
            // Counts only the entries that stay, since the moved ones are gone from `order`. With
            // A B C D E, entries 1 and 3 and target 4, A and C count: B and D go in at 2, giving A
            // C B D E and the places 2 and 3.
            if (i < target) ++insert_at;
            order.push_back(list->demos[static_cast<std::size_t>(i)]);
        }
    }
    // With no valid entry to move, the file is left unwritten.
    if (moved.empty()) return {};
    order.insert(order.begin() + insert_at, moved.begin(), moved.end());
    list->demos = std::move(order);
    save();
    std::vector<int> places;
    for (std::size_t i = 0; i < moved.size(); ++i) places.push_back(insert_at + static_cast<int>(i));
    return places;
}

void PlayLists::set_loop(const std::string& name, bool loop) {
    reload();
    // An unchanged setting writes nothing.
    if (PlayList* list = find_to_change(name); list != nullptr && list->loop != loop) {
        list->loop = loop;
        save();
    }
}

void PlayLists::erase(const std::string& name) {
    reload();
    std::erase_if(lists_, [&](const PlayList& list) { return list.name == name; });
    save();
}

// Written as a whole, since one text holds all the lists.
void PlayLists::save() const { platform::write_file_atomically(file_, PlayListsText(lists_)); }

std::map<std::string, std::size_t> ParsePlayListPlaces(std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (lines.empty() || lines.front() != kPlacesForm) return {};
    std::map<std::string, std::size_t> places;
    for (std::size_t i = 1; i < lines.size() && places.size() < kMaxLists; ++i) {
        const std::size_t cut = lines[i].find('\t');
        if (cut == std::string_view::npos) continue;
        // A damaged line costs only its own place, unlike a wrong first line. When a name comes
        // twice, the later line counts.
        const auto entry = number_of(lines[i].substr(0, cut), 0, kMaxEntries);
        const std::string name(lines[i].substr(cut + 1));
        if (entry && IsPlayListName(name)) places[name] = static_cast<std::size_t>(*entry);
    }
    return places;
}

std::string PlayListPlacesText(const std::map<std::string, std::size_t>& places) {
    std::string text(kPlacesForm);
    text += '\n';
    for (const auto& [name, entry] : places) text += std::to_string(entry) + '\t' + name + '\n';
    return text;
}

std::map<std::string, std::size_t> ReadPlayListPlaces(const std::string& cache_folder) {
    return ParsePlayListPlaces(
        ReadListFile(cache_folder + platform::separator() + kPlayListPlacesFileName));
}

void KeepPlayListPlace(const std::string& cache_folder, const std::string& name,
                       std::optional<std::size_t> entry) {
    // Read afresh so that the other lists' places are written back with this one.
    std::map<std::string, std::size_t> places = ReadPlayListPlaces(cache_folder);
    if (entry)
        places[name] = *entry;
    else if (places.erase(name) == 0)
        return;
    try {
        platform::write_file_atomically(cache_folder + platform::separator() + kPlayListPlacesFileName,
                                        PlayListPlacesText(places));
    } catch (const platform::Failure&) {
    }
}

std::optional<std::size_t> GoOnFrom(const PlayList& list, std::optional<std::size_t> place,
                                    const std::function<bool(const ChosenDemo&)>& watched) {
    if (!place) return std::nullopt;
    // With place 2, demo 2 watched and demo 3 not, the answer is 3. A place past the end, as after
    // entries were removed, skips the loop and gives none. Entry 0 gives none as well, because
    // going on from there is the same as playing from the start.
    for (std::size_t entry = *place; entry < list.demos.size(); ++entry)
        if (!watched(list.demos[entry])) return entry == 0 ? std::nullopt : std::optional(entry);
    return std::nullopt;
}

std::optional<std::size_t> GoOnFrom(const PlayList& list, const std::string& cache_folder,
                                    const DemoList& demos) {
    const std::map<std::string, std::size_t> places = ReadPlayListPlaces(cache_folder);
    const auto place = places.find(list.name);
    return GoOnFrom(list, place == places.end() ? std::nullopt : std::optional(place->second),
                    [&](const ChosenDemo& demo) {
                        // A demo that the demo list does not hold counts as not watched, so the
                        // play list can go on from it.
                        const DemoRow* row = demos.find(demo.path, demo.member);
                        return row != nullptr && row->watched;
                    });
}

std::string EntryName(const ChosenDemo& demo, const DemoList& demos) {
    if (const DemoRow* row = demos.find(demo.path, demo.member)) return row->demo.name;
    // Without a separator the search gives npos, and adding 1 wraps it to 0, which keeps the whole
    // path.
    const std::string file = demo.path.substr(demo.path.find_last_of(std::string("/") + platform::separator()) + 1);
    // Members count from 0 but are shown from 1: member 2 of a pack reads "#3".
    return demo.member < 0 ? file : file + " #" + std::to_string(demo.member + 1);
}

// `entry` counts from 0, so it is shown one higher.
std::string GoOnQuestion(const PlayList& list, std::size_t entry, const std::string& demo_name) {
    return "Go on with the play list " + list.name + " from demo " + std::to_string(entry + 1) +
           " of " + std::to_string(list.demos.size()) + ", " + demo_name +
           ", the first you have not watched? Choose No to play it from the start.";
}

}  // namespace library
