// Times one operation of Reelrun on a given file, for bench/run.sh:
//   reelrun_bench detect FILE      the demo type scan
//   reelrun_bench qwversion FILE   the QuakeWorld version scan
//   reelrun_bench stageqw DEMO DIR staging and patching a QuakeWorld demo into DIR
//   reelrun_bench stagegz DEMO DIR staging a gzip-compressed demo into DIR (inflated)
//   reelrun_bench stagezip ARCHIVE MEMBER DIR
//                                  staging a demo from a zip archive into DIR (inflated)
//   reelrun_bench stagedz ARCHIVE MEMBER DIR
//                                  staging a demo from a DZip archive into DIR (rebuilt)
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "archives/archive.h"
#include "core/damaged_demo.h"
#include "demos/demo_reader.h"
#include "demos/detect.h"
#include "launchers/quakeworld_demo.h"
#include "launchers/run_journal.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: reelrun_bench detect|qwversion|stageqw|stagegz FILE [DIR]\n"
                     "       reelrun_bench stagezip|stagedz ARCHIVE MEMBER DIR\n";
        return 2;
    }
    const std::string what = argv[1], file = argv[2];
    auto start = std::chrono::steady_clock::now();
    std::string result;
    try {
        if (what == "detect") {
            result = demos::DetectDemoType(demos::DemoSource(file));
        } else if (what == "qwversion") {
            result = launchers::ScanQuakeWorldVersion(demos::DemoSource(file));
        } else if (what == "stageqw" && argc >= 4) {
            // As a launch stages a QuakeWorld demo: the version read from the demo, a copy that
            // reaches the disk with the journal's checksum taken on the way, the patch (flushed)
            // and the patched copy's checksum for the journal.
            const std::string dir = argv[3];
            const char sep = platform::separator();
            const std::string staged = dir + sep + "tempdemo.qwd";
            result = launchers::ScanQuakeWorldVersion(demos::DemoSource(file));
            launchers::FingerprintBuilder builder;
            platform::copy_file(file, staged, [&](const char* bytes, std::size_t count) {
                builder.add(bytes, count);
            });
            launchers::Fingerprint print = builder.result();
            if (launchers::PatchLoopBlock(staged, dir + sep + "qwdloop.bin"))
                print = launchers::FingerprintOf(staged);
            result += " checksum=" + std::to_string(print.checksum);
        } else if (what == "stagegz" && argc >= 4) {
            // As a launch stages a compressed demo: inflated on the way into a copy that reaches
            // the disk, with the journal's checksum taken on the way.
            const std::string staged =
                std::string(argv[3]) + platform::separator() + "tempdemo.dem";
            demos::DemoReader demo{demos::DemoSource(file)};
            launchers::FingerprintBuilder builder;
            platform::write_file_from(
                [&](char* buffer, std::size_t size) { return demo.read(buffer, size); }, staged,
                [&](const char* bytes, std::size_t count) { builder.add(bytes, count); });
            result = "checksum=" + std::to_string(builder.result().checksum);
        } else if ((what == "stagezip" || what == "stagedz") && argc >= 5) {
            // As a launch stages a demo from a zip or DZip archive: the member inflated (and a
            // DZip'd Quake demo rebuilt) on the way into a copy that reaches the disk, its
            // checksum checked at the end and the journal's taken on the way.
            const std::string staged =
                std::string(argv[4]) + platform::separator() + "tempdemo.dem";
            const auto archive = std::make_shared<const archives::Archive>(file);
            std::optional<demos::DemoSource> source;
            for (const archives::ArchiveDemo& member : archive->demos())
                if (member.name == argv[3]) source.emplace(archive, member);
            if (!source) throw core::DamagedDemo(1, std::string("no demo ") + argv[3]);
            demos::DemoReader demo(*source);
            launchers::FingerprintBuilder builder;
            platform::write_file_from(
                [&](char* buffer, std::size_t size) { return demo.read(buffer, size); }, staged,
                [&](const char* bytes, std::size_t count) { builder.add(bytes, count); });
            result = "checksum=" + std::to_string(builder.result().checksum);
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
