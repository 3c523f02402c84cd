// Reading a demo's details: the message formats of each game's client and server, only as far as
// the details need (the sign-on messages and the frames' times).
#include "demos/demo_details.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "demos/demo_reader.h"
#include "demos/detect.h"

namespace demos {

namespace {

// Frames larger than any game sends end the reading: the demo is not what its type says.
constexpr std::size_t kLargestMessage = 1 << 20;
// A frame's time past this (a year, in seconds) or not a number is not a game's clock.
constexpr double kLongestLength = 365.0 * 24 * 3600;

bool is_clock_time(double time) {
    return std::isfinite(time) && time >= 0 && time <= kLongestLength;
}

// The demo's bytes, read forward.
class Stream {
public:
    Stream(const DemoSource& demo, std::stop_token stop) : reader_(demo), stop_(std::move(stop)) {}
    // False when the demo ends before `size` bytes, or the reading was asked to stop.
    bool read(char* out, std::size_t size) {
        std::size_t held = 0;
        while (held < size) {
            if (at_ == end_) {
                if (stop_.stop_requested()) return false;
                at_ = 0;
                end_ = reader_.read(buffer_, sizeof buffer_);
                if (end_ == 0) return false;
            }
            const std::size_t take = std::min(size - held, end_ - at_);
            std::memcpy(out + held, buffer_ + at_, take);
            held += take;
            at_ += take;
        }
        return true;
    }
    bool read(std::string& out, std::size_t size) {
        out.resize(size);
        return read(out.data(), size);
    }
    // A message after its 32-bit length, as every format here frames them; false at the demo's
    // end or at a length no game sends.
    bool message(std::string& bytes, std::size_t skipped_after_length = 0) {
        std::int32_t length;
        std::string skipped;
        return number(length) && length >= 0 &&
               static_cast<std::size_t>(length) <= kLargestMessage &&
               read(skipped, skipped_after_length) && read(bytes, static_cast<std::size_t>(length));
    }
    template <typename T>
    bool number(T& value) {
        unsigned char bytes[sizeof(T)];
        if (!read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
        std::uint64_t bits = 0;
        for (std::size_t i = sizeof(T); i-- > 0;) bits = bits << 8 | bytes[i];
        if constexpr (sizeof(T) == 4 && std::is_same_v<T, float>) {
            std::uint32_t word = static_cast<std::uint32_t>(bits);
            std::memcpy(&value, &word, 4);
        } else {
            value = static_cast<T>(bits);
        }
        return true;
    }

private:
    DemoReader reader_;
    std::stop_token stop_;
    char buffer_[64 * 1024];
    std::size_t at_ = 0, end_ = 0;
};

// One message in memory, read command by command; reading past its end sets `bad`.
class Message {
public:
    explicit Message(std::string bytes) : bytes_(std::move(bytes)) {}
    bool done() const { return bad || at_ >= bytes_.size(); }
    int byte() {
        if (at_ + 1 > bytes_.size()) return fail();
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    std::int64_t little(int count) {
        if (at_ + count > bytes_.size()) return fail();
        std::uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
        at_ += count;
        if (count == 2) return static_cast<std::int16_t>(value);
        if (count == 4) return static_cast<std::int32_t>(value);
        return static_cast<std::int64_t>(value);
    }
    float real() {
        const std::uint32_t bits = static_cast<std::uint32_t>(little(4));
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    std::string text() {
        const std::size_t end = bytes_.find('\0', at_);
        if (end == std::string::npos) {
            fail();
            return "";
        }
        std::string value = bytes_.substr(at_, end - at_);
        at_ = end + 1;
        return value;
    }
    void skip(std::size_t count) {
        if (at_ + count > bytes_.size()) fail();
        at_ += count;
    }
    bool bad = false;

private:
    int fail() {
        bad = true;
        at_ = bytes_.size();
        return 0;
    }
    std::string bytes_;
    std::size_t at_ = 0;
};

// The commands the details pass over, by their fields: 'b' a byte, 's' two bytes, 'l' four, 't' a
// text with its zero byte.
struct Layout {
    int command;
    const char* fields;
};

// Passes over `command` when the table knows it; false when it does not (the rest of the message
// then needs the game's full parser).
bool skip_known(Message& message, std::span<const Layout> table, int command) {
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const Layout& layout) { return layout.command == command; });
    if (row == table.end()) return false;
    for (const char* field = row->fields; *field != '\0'; ++field) {
        if (*field == 't')
            message.text();
        else
            message.skip(*field == 'b' ? 1 : *field == 's' ? 2 : 4);
    }
    return true;
}

// "maps/e1m1.bsp" gives "e1m1".
std::string map_of(const std::string& model) {
    std::string name = model;
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.size() > 4 && name.ends_with(".bsp")) name.resize(name.size() - 4);
    return name;
}

// A player's name as the games show it: without the coloured and control characters' high bit.
std::string printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        c &= 0x7f;
        if (c >= ' ' && c < 0x7f) out += static_cast<char>(c);
    }
    return out;
}

// A player's name as a list shows it: printable, without the blanks around it (" ParadokS" is
// ParadokS), cut to what a game shows; empty when nothing is left.
std::string cleaned_name(const std::string& raw) {
    std::string name = printable(raw.substr(0, 4 * kMaxPlayerNameBytes));
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    name = name.substr(first, name.find_last_not_of(' ') + 1 - first);
    if (name.size() > kMaxPlayerNameBytes) name.resize(kMaxPlayerNameBytes);
    return name;
}

// The recorder's slot among the players, and each slot's latest name: the demo's point of view.
// The games have at most 256 slots; a slot past them names no one.
class PointOfView {
public:
    void view_from(std::int64_t slot) { slot_ = slot >= 0 && slot < kSlots ? static_cast<int>(slot) : -1; }
    void name(std::int64_t slot, const std::string& raw) {
        if (slot >= 0 && slot < kSlots) names_[static_cast<std::size_t>(slot)] = cleaned_name(raw);
    }
    std::string who() const { return slot_ < 0 ? "" : names_[static_cast<std::size_t>(slot_)]; }

private:
    static constexpr int kSlots = 256;
    int slot_ = -1;
    std::array<std::string, kSlots> names_;
};

// Keeps a name once, up to kMaxPlayers: the search stays over a few names however many the demo
// meets.
void add_player(DemoDetails& details, const std::string& raw) {
    std::string name = cleaned_name(raw);
    if (name.empty()) return;
    if (std::find(details.players.begin(), details.players.end(), name) != details.players.end())
        return;
    if (details.players.size() < kMaxPlayers)
        details.players.push_back(std::move(name));
    else
        details.more_players = true;
}

// ---- Quake and Hexen II: a CD track line, then blocks of a length, the view angles and a message.

// print, stufftext, updatefrags, updatecolors, cdtrack, lightstyle, updatestat, signonnum, nop
constexpr Layout kNetQuakeCommands[] = {{8, "t"},   {9, "t"},  {14, "bs"}, {17, "bb"}, {32, "bb"},
                                        {12, "bt"}, {3, "bl"}, {25, "b"},  {1, ""}};

void read_netquake(Stream& demo, DemoDetails& details) {
    char c;
    do {
        if (!demo.read(&c, 1)) return;
    } while (c != '\n');
    // Quake's clock starts again at each level: the length is the sum of the levels' own.
    float first = -1, last = -1;
    double earlier_levels = 0;
    bool level_seen = false;
    PointOfView pov;
    for (;;) {
        std::string bytes;
        if (!demo.message(bytes, 12)) break;  // the view angles come between length and message
        Message message(bytes);
        while (!message.done()) {
            const int command = message.byte();
            if (command == 7) {  // svc_time
                const float time = message.real();
                if (!is_clock_time(time)) continue;
                if (first < 0) first = time;
                last = time;
            } else if (command == 11) {  // svc_serverinfo
                const std::int64_t protocol = message.little(4);
                if (protocol == 999) message.skip(4);  // RMQ's protocol flags
                message.skip(2);                       // clients, game type
                const std::string title = printable(message.text());
                const std::string map = map_of(message.text());
                if (level_seen) {
                    ++details.more_levels;
                    if (first >= 0 && last >= first) earlier_levels += last - first;
                    first = last = -1;
                } else {
                    details.title = title;
                    details.map = map;
                    level_seen = true;
                }
                // The models' and then the sounds' names, each list ended by an empty one; what
                // follows in the message (the view, the CD track) is read on.
                for (int list = 0; list < 2; ++list)
                    while (!message.done() && !message.text().empty()) {
                    }
            } else if (command == 13) {  // svc_updatename
                const int slot = message.byte();
                const std::string name = message.text();
                pov.name(slot, name);
                add_player(details, name);
            } else if (command == 5) {  // svc_setview: the entity seen from, a player's is its slot + 1
                pov.view_from(message.little(2) - 1);
            } else if (!skip_known(message, kNetQuakeCommands, command)) {
                break;
            }
        }
    }
    details.pov = pov.who();
    if (first >= 0 && last >= first)
        details.seconds = earlier_levels + (last - first);
    else if (earlier_levels > 0)
        details.seconds = earlier_levels;
}

// ---- QuakeWorld messages (client demos and multi-view demos share them).

// print, stufftext, updatefrags, updateping, updatepl, updatestat, updateentertime,
// updatestatlong, lightstyle, setinfo, serverinfo, cdtrack, nop
constexpr Layout kQuakeWorldCommands[] = {
    {8, "bt"},  {9, "t"},   {14, "bs"},  {36, "bs"}, {53, "bb"}, {3, "bb"}, {37, "bl"},
    {54, "bl"}, {12, "bt"}, {51, "btt"}, {52, "tt"}, {32, "b"},  {1, ""}};

void read_quakeworld_message(Message& message, DemoDetails& details, bool multiview,
                             PointOfView& pov) {
    while (!message.done()) {
        const int command = message.byte();
        if (command == 11) {  // svc_serverdata
            std::int64_t protocol = message.little(4);
            // FTE's and MVDSV's extension headers come first, each with its extension bits.
            for (int i = 0; i < 3 && (protocol == 0x58455446 || protocol == 0x32455446 ||
                                      protocol == 0x3144564d);
                 ++i) {
                message.skip(4);
                protocol = message.little(4);
            }
            message.skip(4);                  // server count
            message.text();                   // game directory
            if (multiview)
                message.skip(4);  // the demo's time
            else
                pov.view_from(message.byte() & 0x7f);  // the player's slot (128: a spectator)
            details.title = printable(message.text());
            message.skip(40);        // movement variables
        } else if (command == 45) {  // svc_modellist
            if (message.byte() == 0) details.map = map_of(message.text());
            break;
        } else if (command == 40) {  // svc_updateuserinfo
            const int slot = message.byte();
            message.skip(4);
            const std::string info = message.text();
            const std::string key = "\\name\\";
            if (const auto at = info.find(key); at != std::string::npos) {
                const auto end = info.find('\\', at + key.size());
                const std::string name = info.substr(
                    at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
                pov.name(slot, name);
                add_player(details, name);
            }
        } else if (!skip_known(message, kQuakeWorldCommands, command)) {
            break;
        }
    }
}

void read_quakeworld(Stream& demo, DemoDetails& details) {
    float first = -1, last = -1;
    PointOfView pov;
    for (;;) {
        float time;
        char type;
        if (!demo.number(time) || !demo.read(&type, 1)) break;
        if (is_clock_time(time)) {
            if (first < 0) first = time;
            last = time;
        }
        if (type == 0) {  // the client's move: the command and the view angles
            std::string skipped;
            if (!demo.read(skipped, 24 + 12)) break;
        } else if (type == 2) {  // sequence numbers
            std::string skipped;
            if (!demo.read(skipped, 8)) break;
        } else if (type == 1) {
            std::string bytes;
            if (!demo.message(bytes)) break;
            Message message(bytes);
            // A sequenced packet begins with its two sequence numbers; an out-of-band one with -1.
            if (message.little(4) == -1) continue;
            message.skip(4);
            read_quakeworld_message(message, details, false, pov);
        } else {
            break;
        }
    }
    details.pov = pov.who();
    if (first >= 0 && last >= first) details.seconds = last - first;
}

void read_multiview(Stream& demo, DemoDetails& details) {
    std::uint64_t milliseconds = 0;
    for (;;) {
        unsigned char head[2];
        if (!demo.read(reinterpret_cast<char*>(head), 2)) break;
        milliseconds += head[0];
        const int type = head[1] & 7;
        std::string bytes;
        if (type == 2) {  // sequence numbers
            if (!demo.read(bytes, 8)) break;
            continue;
        }
        if (type == 3 && !demo.read(bytes, 4)) break;  // the players a message is for
        if (type == 0 || type == 7) break;
        if (!demo.message(bytes)) break;
        Message message(bytes);
        PointOfView no_one;  // a server's recording is from every player's view
        read_quakeworld_message(message, details, true, no_one);
    }
    details.seconds = static_cast<double>(milliseconds) / 1000;
}

// ---- Quake II and Sin: blocks of a length and a message, -1 at the end; ten frames a second.

// print, stufftext, centerprint, layout, nop
constexpr Layout kQuake2Commands[] = {{10, "bt"}, {11, "t"}, {15, "t"}, {4, "t"}, {6, ""}};

constexpr int kQuake2Models = 32, kQuake2PlayerSkins = 1312, kQuake2PlayerSkinsEnd = 1312 + 256;

void read_quake2(Stream& demo, DemoDetails& details) {
    std::int64_t first = -1, last = -1;
    PointOfView pov;
    for (;;) {
        std::string bytes;
        if (!demo.message(bytes)) break;
        Message message(bytes);
        while (!message.done()) {
            const int command = message.byte();
            if (command == 12) {  // svc_serverdata
                message.skip(4 + 4 + 1);
                message.text();  // game directory
                pov.view_from(message.little(2));  // the player's slot; -1: the server's recording
                details.title = printable(message.text());
            } else if (command == 13) {  // svc_configstring
                const std::int64_t index = message.little(2);
                const std::string value = message.text();
                if (index == kQuake2Models + 1) details.map = map_of(value);
                if (index >= kQuake2PlayerSkins && index < kQuake2PlayerSkinsEnd) {
                    const std::string name = value.substr(0, value.find('\\'));
                    pov.name(index - kQuake2PlayerSkins, name);
                    add_player(details, name);
                }
            } else if (command == 20) {  // svc_frame
                const std::int64_t frame = message.little(4);
                if (frame >= 0) {
                    if (first < 0) first = frame;
                    last = frame;
                }
                break;
            } else if (!skip_known(message, kQuake2Commands, command)) {
                break;
            }
        }
    }
    details.pov = pov.who();
    if (first >= 0 && last >= first) details.seconds = static_cast<double>(last - first) / 10;
}

// ---- Quake II multi-view demos (Q2PRO's): "MVD2", then messages of a 16-bit length, 0 at the
// end; each frame's message holds one mvd_frame, ten a second; each level begins with a message
// of the server data, the configstrings and the baseline frame.

constexpr std::size_t kLargestMultiviewMessage = 0x8000;
constexpr int kMvdNop = 1, kMvdServerData = 4, kMvdConfigstring = 5, kMvdFrame = 6,
              kMvdUnicast = 8, kMvdUnicastReliable = 9, kMvdMulticastAll = 10,
              kMvdMulticastLast = 15, kMvdPrint = 17;
constexpr int kMvdCommandBits = 5;
// The configstrings, as protocol version 2010 numbers them and as the extended limits of 2011
// and later do when the stream's flags ask for them.
struct ConfigstringSlots {
    int models, playerskins, end;
};
constexpr ConfigstringSlots kOldSlots{32, 1312, 2080}, kExtendedSlots{62, 12862, 13630};
constexpr int kMvdExtendedLimits = 2011, kMvdFlagsOfTheirOwn = 2012, kMvdFlagExtendedLimits = 4;
constexpr int kMultiviewFramesPerSecond = 10;

struct MultiviewLevel {
    ConfigstringSlots slots = kOldSlots;
    int recorder = -1;  // the player slot of the server's recording client, -1 without one
};

// A configstring: its slot, then its text.
void read_multiview_configstring(Message& message, int index, const MultiviewLevel& level,
                                 bool first_level, DemoDetails& details) {
    const std::string value = message.text();
    if (message.bad) return;
    if (first_level && index == 0) details.title = printable(value);
    if (first_level && index == level.slots.models + 1) details.map = map_of(value);
    const int player = index - level.slots.playerskins;
    if (player >= 0 && player < 256 && player != level.recorder)
        add_player(details, value.substr(0, value.find('\\')));
}

void read_quake2_multiview(Stream& demo, DemoDetails& details) {
    std::string magic;
    if (!demo.read(magic, 4) || magic != "MVD2") return;
    MultiviewLevel level;
    int levels = 0;
    std::int64_t frames = 0;
    for (;;) {
        std::uint16_t length;
        std::string bytes;
        if (!demo.number(length) || length == 0 || length > kLargestMultiviewMessage ||
            !demo.read(bytes, length))
            break;
        Message message(bytes);
        while (!message.done()) {
            const int byte = message.byte();
            const int command = byte & ((1 << kMvdCommandBits) - 1);
            const int extra = byte >> kMvdCommandBits;
            if (command == kMvdServerData) {
                message.skip(4);  // the protocol
                const int version = static_cast<int>(message.little(2));
                const int flags =
                    version >= kMvdFlagsOfTheirOwn ? static_cast<int>(message.little(2)) : extra;
                message.skip(4);  // the server count
                const std::string game_folder = message.text();
                level.recorder = static_cast<int>(message.little(2));
                level.slots = version >= kMvdExtendedLimits && (flags & kMvdFlagExtendedLimits)
                                  ? kExtendedSlots
                                  : kOldSlots;
                if (message.bad) break;
                if (++levels == 1) details.game_folder = game_folder;
                for (;;) {
                    const int index = static_cast<int>(message.little(2) & 0xffff);
                    if (message.bad || index >= level.slots.end) break;
                    read_multiview_configstring(message, index, level, levels == 1, details);
                }
                break;  // the baseline frame follows
            } else if (command == kMvdConfigstring) {
                const int index = static_cast<int>(message.little(2) & 0xffff);
                read_multiview_configstring(message, index, level, levels == 1, details);
            } else if (command == kMvdFrame) {
                if (levels > 0) ++frames;
                break;  // what follows the frame's states carries no details
            } else if (command == kMvdUnicast || command == kMvdUnicastReliable) {
                const int size = message.byte() | extra << 8;
                message.skip(1 + static_cast<std::size_t>(size));  // the player, the data
            } else if (command >= kMvdMulticastAll && command <= kMvdMulticastLast) {
                const int size = message.byte() | extra << 8;
                const bool to_all = (command - kMvdMulticastAll) % 3 == 0;
                message.skip((to_all ? 0 : 2) + static_cast<std::size_t>(size));  // leaf, data
            } else if (command == kMvdPrint) {
                message.byte();
                message.text();
            } else if (command != kMvdNop) {
                break;
            }
        }
    }
    if (levels == 0) return;
    details.more_levels = levels - 1;
    details.seconds = static_cast<double>(frames) / kMultiviewFramesPerSecond;
}

std::string game_of(const std::string& type) {
    if (type == "Q1") return "Quake";
    if (type == "H2") return "Hexen II";
    if (type == "QW") return "QuakeWorld";
    if (type == "HW") return "HexenWorld";
    if (type == "MVD") return "QuakeWorld multi-view";
    if (type == "MVD2") return "Quake II multi-view";
    if (type == "Q2") return "Quake II";
    if (type == "SIN") return "Sin";
    if (type == "CIN") return "Quake II cinematic";
    if (const std::string foreign = ForeignDemoName(type); !foreign.empty())
        return foreign + kNotPlayedNote;
    return "";
}

}  // namespace

DemoDetails ReadDemoDetails(const DemoSource& source, const std::string& type,
                            std::stop_token stop) {
    DemoDetails details;
    details.game = game_of(type);
    if (details.game.empty() || type == "CIN" || !ForeignDemoName(type).empty()) return details;
    Stream demo(source, std::move(stop));
    if (type == "Q1" || type == "H2") read_netquake(demo, details);
    if (type == "QW" || type == "HW") read_quakeworld(demo, details);
    if (type == "MVD") read_multiview(demo, details);
    if (type == "Q2" || type == "SIN") read_quake2(demo, details);
    if (type == "MVD2") read_quake2_multiview(demo, details);
    return details;
}

std::string MinutesAndSeconds(double seconds) {
    // Demos hold what their recorder wrote: a length past any real game's reads as the longest.
    const long whole = seconds >= 0 ? static_cast<long>(std::min(seconds, kLongestLength)) : 0;
    const long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
    return text;
}

core::DemoSummary SummariseDemo(const DemoDetails& details) {
    core::DemoSummary summary;
    summary.game = details.game.empty() ? "not a demo Reelrun knows" : details.game;
    if (!details.map.empty()) {
        summary.map = details.map;
        if (!details.title.empty() && details.title != details.map)
            summary.map += " (" + details.title + ")";
        if (details.more_levels > 0)
            summary.map += " + " + std::to_string(details.more_levels) +
                           (details.more_levels == 1 ? " more level" : " more levels");
    }
    for (std::size_t i = 0; i < details.players.size(); ++i) {
        if (i > 0)
            summary.players += i + 1 == details.players.size() && !details.more_players ? " and " : ", ";
        summary.players += details.players[i];
    }
    if (details.more_players) summary.players += " and others";
    if (details.seconds >= 0) summary.length = MinutesAndSeconds(details.seconds);
    summary.seconds = details.seconds;
    summary.pov = details.pov;
    return summary;
}

std::string DescribeDemo(const DemoDetails& details) { return core::SummaryLine(SummariseDemo(details)); }

namespace {

core::DemoSummary CannotBeRead(const std::string& why) { return {"cannot be read: " + why}; }

// Detects the demo and reads its details; a failure says why.
core::DemoSummary Summarise(const DemoSource& source, std::stop_token stop) {
    const std::string type = DetectDemoType(source, stop);
    return SummariseDemo(ReadDemoDetails(source, type, std::move(stop)));
}

}  // namespace

core::DemoSummary DescribeArchiveDemo(const std::shared_ptr<const archives::Archive>& archive,
                                      const archives::ArchiveDemo& member, std::stop_token stop) {
    // A demo that cannot be read says why; chosen, it gets the message of a damaged demo.
    if (!member.unreadable.empty()) return CannotBeRead(member.unreadable);
    try {
        return Summarise(DemoSource(archive, member), std::move(stop));
    } catch (const std::exception& failure) {
        return CannotBeRead(failure.what());
    }
}

core::DemoSummary DescribeDemoFile(const std::string& path, std::stop_token stop) {
    if (archives::IsDemoArchive(path)) return {"an archive: choose its demo when it comes"};
    try {
        return Summarise(DemoSource(path), std::move(stop));
    } catch (const std::exception& failure) {
        return CannotBeRead(failure.what());
    }
}

core::DemoSummary DescribeArchiveMember(const std::string& path, std::size_t place,
                                        std::stop_token stop) {
    try {
        const auto archive = std::make_shared<const archives::Archive>(path);
        if (place >= archive->demos().size()) return CannotBeRead("the archive has changed");
        return DescribeArchiveDemo(archive, archive->demos()[place], std::move(stop));
    } catch (const std::exception& failure) {
        return CannotBeRead(failure.what());
    }
}

}  // namespace demos
