// Real files in temporary folders for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// A UTF-8 text as a path. On Windows a path made from a plain std::string would read it in the
// system's code page, and lose every character outside it.
inline fs::path utf8_path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A fresh folder, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() {
        std::random_device seed;
        path_ = fs::temp_directory_path() / ("reelrun-test-" + std::to_string(seed()) + "-" +
                                             std::to_string(seed()));
        fs::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // The platform's own spelling of a path inside the folder.
    std::string operator/(const std::string& relative) const {
        return (path_ / utf8_path(relative)).make_preferred().string();
    }
    std::string str() const { return fs::path(path_).make_preferred().string(); }

private:
    fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::uint32_t checksum(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Every file under `root` with its size and checksum: compared before and after a run to prove
// the run left the folder exactly as it found it.
inline std::map<std::string, std::string> listing(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            files[relative + "/"] = "dir";
        } else {
            std::string bytes = read_file(entry.path());
            files[relative] = std::to_string(bytes.size()) + ":" + std::to_string(checksum(bytes));
        }
    }
    return files;
}

// The frame a QuakeWorld client writes last when it stops recording, with the time 1.0.
inline std::string quakeworld_final_frame() {
    return std::string("\x00\x00\x80\x3f\x01\x0f\x00\x00\x00\xff\xff\xff\xff\x02"
                       "EndOfDemo",
                       24);
}

// The frame a multi-view demo's server writes last when it stops recording, 20 ms after the one
// before.
inline std::string multiview_final_frame() {
    return std::string("\x14\x06\x0b\x00\x00\x00\x02"
                       "EndOfDemo",
                       17);
}

// What a staged multi-view demo ends with after its final frame's time when the game is to quit:
// the same type, then a message of 18 bytes: svc_stufftext "quit\n" and the disconnect.
inline std::string multiview_quitting_end() {
    return std::string("\x06\x12\x00\x00\x00\x09quit\n\x00\x02"
                       "EndOfDemo",
                       23);
}

// A Quake II multi-view demo as Q2PRO's server records one: "MVD2", then for each map in `maps`
// a message of the server data (protocol 37, version 2010, the game folder, no recording client),
// its world model's configstring and the baseline frame, then `frames` frames of one message
// each; a zero length ends it. Lengths are 16-bit, little-endian.
inline std::string quake2_multiview_demo(const std::vector<std::string>& maps,
                                         const std::string& game_folder = "", int frames = 20) {
    auto message = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() & 0xff),
                           static_cast<char>(bytes.size() >> 8)} +
               bytes;
    };
    const std::string empty_frame("\x00\xff\x00\x00", 4);
    std::string demo = "MVD2";
    for (const std::string& map : maps) {
        std::string gamestate("\x04\x25\x00\x00\x00\xda\x07\x01\x00\x00\x00", 11);
        gamestate += game_folder + '\0' + std::string("\xff\xff\x21\x00", 4) + "maps/" + map +
                     ".bsp" + '\0' + std::string("\x20\x08", 2) + empty_frame;
        demo += message(gamestate);
        for (int i = 0; i < frames; ++i) demo += message("\x06" + empty_frame);
    }
    return demo + std::string(2, '\0');
}

// A Quake pak: "PACK", the directory's offset and length, the files, then 64-byte directory
// entries (a 56-byte name, the file's offset and length), integers little-endian.
inline std::string quake_pak(const std::vector<std::pair<std::string, std::string>>& files) {
    auto little_endian = [](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    std::string data, directory;
    for (const auto& [name, bytes] : files) {
        std::string entry = name;
        entry.resize(56, '\0');
        directory += entry + little_endian(static_cast<std::uint32_t>(12 + data.size())) +
                     little_endian(static_cast<std::uint32_t>(bytes.size()));
        data += bytes;
    }
    return "PACK" + little_endian(static_cast<std::uint32_t>(12 + data.size())) +
           little_endian(static_cast<std::uint32_t>(directory.size())) + data + directory;
}

// The start-up script Quake keeps in id1/pak0.pak, with the game's own demo loop at its end; mods
// that have a quake.rc carry one like it.
inline const std::string kGameQuakeRc =
    "exec default.cfg\nexec config.cfg\nexec autoexec.cfg\nstuffcmds\nstartdemos demo1 demo2 demo3\n";

}  // namespace testing_support
