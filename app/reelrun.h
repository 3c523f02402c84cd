// The program: start-up (putting right what runs cut off from outside left behind), the one-shot
// dispatcher that hands the demo to its launcher, and the dialogs it opens. The splash window that
// shows it is drawn by the platform.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launchers/session.h"
#include "dialogs/between_demos.h"
#include "dialogs/demo_chooser.h"
#include "platform/platform.h"

namespace app {

// The dialogs the program opens; the Windows program gives real windows, the Linux one asks
// on the console, tests a stand-in.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the Mod chooser modally; returns the chosen, non-empty mod directory. Every other way
    // out of the chooser ends the program.
    virtual std::string ChooseMod() = 0;
    // Loads the Options dialog and shows it modeless; from then on it owns the run.
    virtual void OpenOptions() = 0;
    // Shows the demo chooser for the archive named `archive_name` with the demos `names`, modally,
    // each described by `describe` (the windows call it on a worker thread); returns the chosen
    // demos' places in the list's order, or none when the user cancelled.
    virtual std::vector<std::size_t> ChooseDemo(const std::string& archive_name,
                                                const std::vector<std::string>& names,
                                                const dialogs::DescribeDemo& describe) = 0;
    // Between two demos of a row: shows the next one's file name, what it shows (`describe`, on a
    // worker thread) and its place in the row of `count`; the user's answer, or Play after the wait.
    virtual dialogs::NextDemo AskBetweenDemos(const std::string& file_name, std::size_t place, std::size_t count,
                                              const dialogs::DescribeDemo& describe) = 0;
    // Opens Reelrun Demos on `folders` (none: the places it looks in by itself); from then on it
    // owns the run.
    virtual void OpenLibrary(const std::vector<std::string>& folders) = 0;
};

class Reelrun : public launchers::Session {
public:
    Reelrun(platform::ProgramFolders folders, std::string command_line, Dialogs& dialogs);

    // Before the splash window is shown: putting right what runs cut off from outside left in the
    // games' folders, the mod question, the staged-demo test, the settings.
    void start_up();
    // The dispatcher, on the first tick of the splash window's timer.
    void dispatch();

private:
    // A demo the queue holds: the mod chosen for it, its full path and, for a demo chosen in a
    // pack, its place among the pack's demos.
    struct QueuedDemo {
        std::string mod;
        std::string path;
        std::optional<std::size_t> member = std::nullopt;
        std::string member_name = {};
    };

    void recover_interrupted_runs();
    void prepare_launch();
    // With demos to play, the user's queue: this start holds it (and plays what later starts hand
    // to it), or hands its demos to the start that holds it and ends.
    void join_queue();
    // The first demo, played by this start as a start for one demo plays it.
    void play_first_demo();
    void detect_demo_type();
    // A zip archive given as the demo: the demo in it, or the one the user chooses among several.
    void choose_demo_in_archive();
    // True when the game ran long enough for the demo just played to have reached its end
    // (PlayedToItsEnd, with the demo's length as its details give it).
    bool played_to_its_end() const;
    // Keeps the demo just played to its end among the watched ones of Reelrun Demos.
    void mark_watched() const;
    // After the first demo: each demo given with it and each one handed over plays in turn, until
    // none is left. `first_status` is the first demo's ending.
    [[noreturn]] void play_in_turn(int first_status);
    bool more_to_play() const { return queue_ || next_ < row_.size() || (loop_ && !row_.empty()); }
    // Keeps where the play list being played has got to, or forgets it (none).
    void keep_list_place(std::optional<std::size_t> entry) const;
    static std::optional<QueuedDemo> QueuedDemoOf(const std::string& entry);

    std::string command_line_;
    // The demos the command line names, read once at start-up.
    std::vector<std::string> paths_;
    std::string demo_full_path_;  // the first demo's, taken before the game's folder is entered
    // For each of them, the place of the demo to play in its pack, when a play list chose it.
    std::vector<std::optional<std::size_t>> members_;
    // Reelrun Demos' folders, when the command line opens it.
    std::optional<std::vector<std::string>> library_folders_;
    // The place in its pack of the demo this start plays, when it is a pack's.
    std::optional<std::size_t> played_member_;
    Dialogs& dialogs_;
    std::unique_ptr<platform::DemoQueue> queue_;
    // The row of demos this start plays: those given, a pack's chosen ones and those handed
    // over later; the one that plays next. Previous and Next between two demos move in it.
    std::vector<QueuedDemo> row_;
    std::size_t next_ = 0;
    // A kept play list's: where it starts, whether it loops, its name (to keep where it got
    // to) and how many of the row's demos are its own.
    std::size_t first_ = 0;
    bool loop_ = false;
    std::string list_name_;
    std::size_t list_size_ = 0;
};

// The mod chosen for demos given together, which the start of the program that plays each of them
// takes instead of asking again.
inline constexpr const char* kChosenModVariable = "REELRUN_CHOSEN_MOD";
// Set for the starts of the program that play a demo of the queue: each plays its demo alone.
inline constexpr const char* kQueuedDemoVariable = "REELRUN_QUEUED_DEMO";
// The path of the demo such a start plays: a name as the file system holds it, whatever
// characters it has, never a command line to split again.
inline constexpr const char* kQueuedPathVariable = "REELRUN_QUEUED_PATH";
// The place of the demo chosen in a pack, which such a start plays without asking again.
inline constexpr const char* kChosenMemberVariable = "REELRUN_CHOSEN_MEMBER";

// The texts of the dispatcher's messages.
inline constexpr const char* kUndetectableMessage =
    "Cannot detect demo type. This does not appear to be a valid demo file.";
std::string UnexpectedErrorText(long number, const std::string& description);
// "<path> is a Half-Life demo: Reelrun does not play it."
std::string ForeignDemoMessage(const std::string& path, const std::string& type);

}  // namespace app
