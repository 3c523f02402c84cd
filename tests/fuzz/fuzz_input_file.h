// A file that holds the fuzzer's current input, for the readers that take a path. It lives in
// memory-backed /dev/shm where there is one, so the file system does not slow the fuzzer down.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

inline std::string FuzzInputPath(const std::string& extension) {
    static const std::string folder = [] {
        std::string templ = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                            std::string("/reelrun-fuzz-XXXXXX");
        if (mkdtemp(templ.data()) == nullptr) std::abort();
        return templ;
    }();
    return folder + "/input." + extension;
}

// Writes the input to the file for `extension` and returns its path.
inline std::string WriteFuzzInput(const std::uint8_t* data, std::size_t size,
                                  const std::string& extension) {
    const std::string path = FuzzInputPath(extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
