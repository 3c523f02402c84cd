// Reelrun Demos' window on a tree of real files, as the tests of its logic open it: each kind of
// game's demo, a .gz in nested folders, a zip and a DZip archive of two, a damaged pack, a text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "library/demo_places.h"
#include "library/demos_window.h"
#include "library/list_files.h"
#include "memory_form.h"
#include "test_support.h"
#include "zip_builder.h"

namespace library_tests {

using library::DemosWindow;
using testing_support::MemoryForm;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string engine_demo(const std::string& name) {
    return read_file(std::string(ENGINE_DATA_DIR) + "/" + name);
}

class DemosWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(settings_);
        fs::create_directories(cache_);
        put("quake.dem", engine_demo("quake.dem"));
        put("quakeworld.qwd", engine_demo("quakeworld.qwd"));
        put("quake2/quake2.dm2", engine_demo("quake2.dm2"));
        put("quake2/quake2.mvd2", engine_demo("quake2.mvd2"));
        put("quakeworld.mvd", engine_demo("quakeworld.mvd"));
        put("quake2/cinematic.cin", engine_demo("quake2.cin"));
        put("sub/deeper/quake.dem.gz", engine_demo("quake.dem.gz"));
        put("packs/pair.zip", testing_support::zip({{"demos/first.dem", engine_demo("quake-recording.dem")},
                                                     {"second.qwd", engine_demo("quakeworld-recording.qwd")}}));
        put("packs/coop-run.dz", engine_demo("coop-run.dz"));
        put("packs/damaged.zip", "PK\x03\x04 this is no archive");
        put("readme.txt", "not a demo");
        // Hexen II, HexenWorld and Sin, known by the models and sprites they name.
        put("hexen2/data1/hexen.dem", "xx models/paladin.mdl");
        put("hexenworld.qwd", "xx models/paladin.mdl");
        put("sin/base/demos/sin.dm2", "xx sprites/s.sp2 environment/");
    }

    void put(const std::string& relative, const std::string& bytes) {
        write_file(fs::path(demos_.str()) / testing_support::utf8_path(relative), bytes);
    }
    std::string path_of(const std::string& relative) const { return demos_ / relative; }

    // A window as a start opens it, read to the end.
    struct Opened {
        std::unique_ptr<DemosWindow> window;
        std::unique_ptr<MemoryForm> form;
        std::vector<std::vector<library::ChosenDemo>> played;
        std::vector<bool> in_mod;
        std::vector<std::pair<library::PlayList, std::size_t>> played_lists;  // and where from
    };
    std::unique_ptr<Opened> open() {
        auto opened = std::make_unique<Opened>();
        library::DemosWindowActions actions;
        actions.places = [this] { return std::vector<std::string>{demos_.str()}; };
        actions.play = [raw = opened.get()](const std::vector<library::ChosenDemo>& demos, bool in_mod) {
            raw->played.push_back(demos);
            raw->in_mod.push_back(in_mod);
        };
        actions.play_list = [raw = opened.get()](const library::PlayList& list, std::size_t first) {
            raw->played_lists.emplace_back(list, first);
        };
        opened->window = std::make_unique<DemosWindow>(settings_dir_.str(), cache_dir_.str(), actions);
        opened->form = std::make_unique<MemoryForm>(*opened->window);
        opened->form->load();
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (status(*opened).find("Looking") != std::string::npos ||
               status(*opened).find("Reading") != std::string::npos) {
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(10ms);
            opened->form->send(DemosWindow::DemoListView, platform::Event::Timer);
        }
        return opened;
    }
    static std::string status(const Opened& opened) { return opened.form->text(DemosWindow::Status); }
    // The status line less the bytes of what is shown (", 41 MB"), for the tests of its counts.
    static std::string counted(const Opened& opened) {
        return std::regex_replace(status(opened), std::regex(", [0-9.]+ (bytes?|KB|MB|GB)\\."), ".");
    }
    static const std::vector<std::string>& rows(const Opened& opened) {
        return opened.form->items[DemosWindow::DemoListView];
    }
    // The row of the demo named `name`, once; empty when it is not listed once.
    static std::string row_of(const Opened& opened, const std::string& name) {
        std::string found;
        int count = 0;
        for (const std::string& row : rows(opened))
            if (row.find("\t" + name + "\t") != std::string::npos) {
                found = row;
                ++count;
            }
        return count == 1 ? found : "";
    }

    // The index of the shown row whose cells hold `text`; -1 when none does.
    static int row_holding(const Opened& opened, const std::string& text) {
        const std::vector<std::string>& shown = rows(opened);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    // The play list shown beside the list: each entry's name, ticked "[watched]" when it is.
    static std::vector<std::string> play_list_shown(const Opened& opened) {
        std::vector<std::string> entries;
        for (const std::string& row : opened.form->items[DemosWindow::PlayListView]) {
            const std::size_t name = row.find('\t') + 1;
            entries.push_back((row.rfind("\u2713", 0) == 0 ? "[watched] " : "") +
                              row.substr(name, row.find('\t', name) - name));
        }
        return entries;
    }

    TempDir root_;
    TempDir& demos_ = root_;
    TempDir settings_dir_, cache_dir_;
    fs::path settings_ = settings_dir_.path(), cache_ = cache_dir_.path();
};

}  // namespace library_tests
