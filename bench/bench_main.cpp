// Times one operation of Reelrun on a given file, for bench/run.sh:
//   reelrun_bench detect FILE      the demo type scan
//   reelrun_bench qwversion FILE   the QuakeWorld version scan
//   reelrun_bench stageqw DEMO DIR staging and patching a QuakeWorld demo into DIR
//   reelrun_bench stagegz DEMO DIR staging a gzip-compressed demo into DIR (inflated)
//   reelrun_bench stagezip ARCHIVE MEMBER DIR
//                                  staging a demo from a zip archive into DIR (inflated)
//   reelrun_bench stagedz ARCHIVE MEMBER DIR
//                                  staging a demo from a DZip archive into DIR (rebuilt)
//   reelrun_bench chooser ARCHIVE  the demo chooser of an archive, up to its list being shown
//   reelrun_bench chooserread ARCHIVE
//                                  the same, up to every demo's details being in the list
//   reelrun_bench library FOLDER CACHE
//                                  Reelrun Demos' list of FOLDER with the cache file CACHE, up
//                                  to every demo being read (or found unchanged in the cache)
//   reelrun_bench librarycached FOLDER CACHE
//                                  the same, up to the list being shown from the cache (the
//                                  walk that looks for changes then runs to its end, untimed)
//   reelrun_bench librarysearch CACHE WORDS
//                                  a search over the list the cache holds
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archives/archive.h"
#include "core/damaged_demo.h"
#include "demos/demo_details.h"
#include "demos/demo_reader.h"
#include "demos/detect.h"
#include "dialogs/demo_chooser.h"
#include "launchers/quakeworld_demo.h"
#include "launchers/run_journal.h"
#include "library/demo_list.h"
#include "library/list_files.h"
#include "library/list_reader.h"
#include "platform/platform.h"

namespace {

// The chooser's window as far as the benchmark needs it: the list's items and the timer.
class ListView : public platform::FormView {
public:
    std::vector<std::string> items;
    int timer = 0;
    void set_title(const std::string&) override {}
    std::string text(int) const override { return ""; }
    void set_text(int, const std::string&) override {}
    void add_item(int, const std::string& item) override { items.push_back(item); }
    void set_items(int, std::vector<std::string> all) override { items = std::move(all); }
    void set_row_source(int, platform::ListRows rows) override {
        items.clear();
        for (std::size_t row = 0; row < rows.count; ++row) items.push_back(rows.text(row));
    }
    void set_item(int, int index, const std::string& item) override {
        items.at(static_cast<std::size_t>(index)) = item;
    }
    int selected(int) const override { return 0; }
    std::vector<int> selected_items(int) const override { return {0}; }
    void select(int, int) override {}
    void select_items(int, const std::vector<int>&) override {}
    int clicked_column(int) const override { return 0; }
    int move_target(int) const override { return 0; }
    bool is_checked(int) const override { return false; }
    void set_checked(int, bool) override {}
    void mark_sorted_column(int, int, bool) override {}
    void set_colour(int, std::uint32_t) override {}
    void set_underline(int) override {}
    bool load_cursor(int, const std::string&) override { return false; }
    void use_loaded_cursor(int) override {}
    bool show_picture(int, const std::string&) override { return false; }
    void set_timer(int milliseconds) override { timer = milliseconds; }
    std::string choose_file(const std::string&, const std::string&, const std::string&, int,
                            const std::string&) override {
        return "";
    }
    std::string choose_folder(const std::string&) override { return ""; }
    std::pair<int, int> client_size() const override { return {0, 0}; }
    std::vector<int> column_widths(int) const override { return {}; }
    void hide() override {}
    void close() override {}
    void bring_to_front() override {}
};

// As the program opens a pack: the archive and its list of demos read, the chooser's list filled
// (what its first paint shows); with `every_detail`, then until every demo's details are in.
std::string open_chooser(const std::string& file, bool every_detail) {
    const auto archive = std::make_shared<const archives::Archive>(file);
    const std::vector<archives::ArchiveDemo> demos = archive->demos();
    std::vector<std::string> names;
    for (const archives::ArchiveDemo& member : demos) names.push_back(member.name);
    dialogs::DemoChooser chooser("pack", names, [&](std::size_t place, std::stop_token stop) {
        return demos::DescribeArchiveDemo(archive, demos[place], std::move(stop));
    });
    ListView view;
    chooser.on_load(view);
    while (every_detail && view.timer != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(view.timer));
        chooser.on_event(0, platform::Event::Timer);
    }
    return view.items.back();
}

// Reelrun Demos' reading of `folder`: the list as the window holds it, up to the end of the
// reading, or with `until_shown` up to the first rows (from the cache) being in it. What it
// found: the demos listed and the files read.
std::string list_library(const std::string& folder, const std::string& cache, bool until_shown,
                         double& shown_after) {
    const auto start = std::chrono::steady_clock::now();
    library::DemoList list({});
    library::ListReader reader({folder}, cache);
    list.apply(reader.take_cached());
    std::size_t read = 0;
    shown_after = -1;
    if (list.total() > 0)
        shown_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reader.start();
    for (;;) {
        const library::ListUpdate update = reader.take();
        list.apply(update);
        if (shown_after < 0 && (list.total() > 0 || update.finished))
            shown_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        read = update.files_read;
        if (update.finished) break;
        std::this_thread::sleep_for(std::chrono::microseconds(until_shown && shown_after < 0 ? 100 : 2000));
    }
    return std::to_string(list.total()) + " demos, " + std::to_string(read) + " files read";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: reelrun_bench detect|qwversion|stageqw|stagegz FILE [DIR]\n"
                     "       reelrun_bench stagezip|stagedz ARCHIVE MEMBER DIR\n"
                     "       reelrun_bench chooser|chooserread ARCHIVE\n"
                     "       reelrun_bench holdqueue|handoff NAME\n";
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
        } else if (what == "holdqueue") {
            // The start that plays: holds the queue named FILE, taking what is handed to it,
            // until it is ended from outside.
            const std::unique_ptr<platform::DemoQueue> queue = platform::DemoQueue::try_claim(file);
            if (!queue) throw platform::Failure(1, "the queue is held already");
            std::cout << "holding" << std::endl;
            for (;;) {
                queue->take();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else if (what == "handoff") {
            // A later start: hands one demo to the queue named FILE.
            if (!platform::hand_to_queue(file, {"\n/demos/next.dem"}))
                throw platform::Failure(1, "no queue took the demo");
            result = "handed";
        } else if ((what == "library" || what == "librarycached") && argc >= 4) {
            double shown_after = 0;
            result = list_library(file, argv[3], what == "librarycached", shown_after);
            if (what == "librarycached") {
                std::cout << what << " result=\"" << result << "\" seconds=" << shown_after << '\n';
                return 0;
            }
        } else if (what == "librarysearch" && argc >= 4) {
            library::DemoList list({});
            library::ListUpdate cached;
            cached.files = library::ParseCache(library::ReadListFile(file));
            list.apply(cached);
            start = std::chrono::steady_clock::now();
            list.set_search(argv[3]);
            result = std::to_string(list.shown().size()) + " of " + std::to_string(list.total());
        } else if (what == "chooser" || what == "chooserread") {
            result = open_chooser(file, what == "chooserread");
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
