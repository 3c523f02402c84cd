// The play lists and where they got to (files of the user's settings and cache folders), and the
// list a window hands to the start that plays it, as any such file may hold anything: each is
// read whole or refused, and what is read is written back to a text that reads the same. The
// first byte picks the reader.
#include <string>

#include "app/play_list.h"
#include "library/play_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            const auto lists = library::ParsePlayLists(text);
            const auto again = library::ParsePlayLists(library::PlayListsText(lists));
            if (again.size() != lists.size()) __builtin_trap();
            for (std::size_t i = 0; i < lists.size(); ++i)
                if (again[i].name != lists[i].name || again[i].loop != lists[i].loop ||
                    again[i].demos != lists[i].demos || !library::IsPlayListName(lists[i].name))
                    __builtin_trap();
            return 0;
        }
        case 1: {
            const auto places = library::ParsePlayListPlaces(text);
            if (library::ParsePlayListPlaces(library::PlayListPlacesText(places)) != places) __builtin_trap();
            return 0;
        }
        default: {
            const auto list = app::ParsePlayList(text);
            if (!list) return 0;
            if (list->first > 0 && list->first >= list->demos.size()) __builtin_trap();
            const auto again = app::ParsePlayList(app::PlayListText(*list));
            if (!again || again->mod != list->mod || again->name != list->name || again->first != list->first ||
                again->loop != list->loop || again->demos.size() != list->demos.size())
                __builtin_trap();
            for (std::size_t i = 0; i < list->demos.size(); ++i)
                if (again->demos[i].path != list->demos[i].path || again->demos[i].member != list->demos[i].member)
                    __builtin_trap();
            return 0;
        }
    }
}
