// Times one operation of Reelrun on a given file, for bench/run.sh:
//   reelrun_bench detect FILE      the demo type scan
//   reelrun_bench qwversion FILE   the QuakeWorld version scan
//   reelrun_bench stageqw DEMO DIR staging and patching a QuakeWorld demo into DIR
#include <chrono>
#include <iostream>
#include <string>

#include "core/detect.h"
#include "launchers/quakeworld_demo.h"
#include "launchers/run_journal.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: reelrun_bench detect|qwversion|stageqw FILE [DIR]\n";
        return 2;
    }
    const std::string what = argv[1], file = argv[2];
    auto start = std::chrono::steady_clock::now();
    std::string result;
    try {
        if (what == "detect") {
            result = core::DetectDemoType(file);
        } else if (what == "qwversion") {
            result = launchers::ScanQuakeWorldVersion(file);
        } else if (what == "stageqw" && argc >= 4) {
            // As a launch stages a QuakeWorld demo: the version read from the demo, a copy that
            // reaches the disk with the journal's checksum taken on the way, the patch (flushed)
            // and the patched copy's checksum for the journal.
            const std::string dir = argv[3];
            const char sep = platform::separator();
            const std::string staged = dir + sep + "tempdemo.qwd";
            result = launchers::ScanQuakeWorldVersion(file);
            launchers::FingerprintBuilder builder;
            platform::copy_file(file, staged, [&](const char* bytes, std::size_t count) {
                builder.add(bytes, count);
            });
            launchers::Fingerprint print = builder.result();
            if (launchers::PatchLoopBlock(staged, dir + sep + "qwdloop.bin"))
                print = launchers::FingerprintOf(staged);
            result += " checksum=" + std::to_string(print.checksum);
        } else {
            std::cerr << "unknown operation " << what << '\n';
            return 2;
        }
    } catch (const platform::Failure& failure) {
        std::cerr << "failure " << failure.number() << ": " << failure.what() << '\n';
        return 1;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << what << " result=\"" << result << "\" seconds=" << seconds << '\n';
    return 0;
}
