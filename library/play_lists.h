// The player's play lists: demos in an order of their choosing, kept by name in one file of the
// settings folder, and where a list that is playing has got to, kept in the cache folder by the
// start that plays it, so that a list stopped part-way (or cut off) can go on later.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace library {

class DemoList;

// A demo to play: a demo file, or the demo at `member` of its pack.
struct ChosenDemo {
    std::string path;
    int member;
    bool operator==(const ChosenDemo&) const = default;
};

struct PlayList {
    std::string name;
    bool loop = false;
    std::vector<ChosenDemo> demos;
};

inline constexpr const char* kPlayListsFileName = "play-lists";
inline constexpr const char* kPlayListPlacesFileName = "play-list-places";
// A longer name is damage, or a paste gone wrong.
inline constexpr std::size_t kMaxPlayListName = 200;

// The lists a file's text holds, in their order; none when its shape is damaged. A damaged
// entry is left out.
std::vector<PlayList> ParsePlayLists(std::string_view text);
std::string PlayListsText(const std::vector<PlayList>& lists);

// True when `name` can name a list: not empty, not too long, one line.
bool IsPlayListName(const std::string& name);

// The player's lists as the file in `folder` holds them. Each change reads the file again first
// (another window may have changed it) and is written at once; a file that cannot be written
// throws platform::Failure.
class PlayLists {
public:
    explicit PlayLists(std::string folder);

    const std::vector<PlayList>& lists() const { return lists_; }
    // The lists as the file's `text`, read by the caller, holds them.
    void take(std::string_view text) { lists_ = ParsePlayLists(text); }
    // The list of that name; nullptr when there is none.
    const PlayList* find(const std::string& name) const;
    // Adds the demos that are not in the list yet at its end, making the list when it is new:
    // how many were added. A path that holds a line break cannot be kept and is passed over.
    std::size_t add(const std::string& name, const std::vector<ChosenDemo>& demos);
    // Removes the entries at `entries` (places in the list).
    void remove(const std::string& name, const std::vector<int>& entries);
    // Moves the entries at `entries` together to before the entry at `target` (the list's size:
    // to its end), keeping their order; their places afterwards.
    std::vector<int> move(const std::string& name, const std::vector<int>& entries, int target);
    void set_loop(const std::string& name, bool loop);
    void erase(const std::string& name);

private:
    void reload();
    PlayList* find_to_change(const std::string& name);
    void save() const;

    std::string file_;
    std::vector<PlayList> lists_;
};

// Where lists that play have got to: by name, the entry that plays now or played last.
std::map<std::string, std::size_t> ParsePlayListPlaces(std::string_view text);
std::string PlayListPlacesText(const std::map<std::string, std::size_t>& places);
std::map<std::string, std::size_t> ReadPlayListPlaces(const std::string& cache_folder);
// Keeps `entry` as where the list `name` has got to, or (none) forgets it: the list played to
// its end. A file that cannot be written is passed over: going on later is a convenience.
void KeepPlayListPlace(const std::string& cache_folder, const std::string& name,
                       std::optional<std::size_t> entry);

// The entry a list stopped part-way goes on from: from the place it got to (`place`), the first
// demo not watched (`watched` tells). None when it was not stopped part-way: no place, or every
// demo from there on watched, or nothing before it played.
std::optional<std::size_t> GoOnFrom(const PlayList& list, std::optional<std::size_t> place,
                                    const std::function<bool(const ChosenDemo&)>& watched);

// The same, with the place kept in `cache_folder` and the watched marks of `demos`.
std::optional<std::size_t> GoOnFrom(const PlayList& list, const std::string& cache_folder,
                                    const DemoList& demos);

// A list's demo as a person reads it: its name in the list, or else its file's name (and its
// place in its pack).
std::string EntryName(const ChosenDemo& demo, const DemoList& demos);

// "Go on with the play list Marathon from demo 3 of 5, e1m3.dem, the first you have not
// watched? Choose No to play it from the start."
std::string GoOnQuestion(const PlayList& list, std::size_t entry, const std::string& demo_name);

}  // namespace library
