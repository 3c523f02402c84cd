// The one contract between Reelrun and the system it runs on. platform/win32/ implements it with
// the Windows services; platform/posix/ stands in for them on Linux for native builds and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A failed system operation, carrying the system's own error number and its one-line text
// (GetLastError and FormatMessageW on Windows, errno and strerror on Linux).
class Failure : public std::runtime_error {
public:
    Failure(long number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    long number() const { return number_; }

private:
    long number_;
};

// True when `failure` is the system refusing to change a file or folder: no rights, a read-only
// folder or medium (ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT; EACCES, EPERM, EROFS).
bool is_refusal_to_write(const Failure& failure);

// Thrown by end_program and caught only where the system hands control to the program (the entry
// point and the window procedures), which then leave the process with `status`.
struct ProgramEnd {
    int status;
};

// Ends the program: no later statement of the caller runs. 0 = the run ended as planned,
// 1 = it ended after a message that reports a problem.
[[noreturn]] inline void end_program(int status) { throw ProgramEnd{status}; }

// ---- Paths and directories (files.cpp)

// The path separator the system's file names use.
char separator();
// The folder that holds the program file, without a trailing separator.
std::string program_dir();
// The program file's name, without its folder.
std::string program_name();
// The program's file as its users know it: "reelrun.exe" on Windows, "reelrun" on Linux.
const char* program_file_name();

// Where the program keeps its own files.
struct ProgramFolders {
    std::string support;   // the support files it stages, and its pictures
    std::string settings;  // reelrun.ini and mods.ini
    std::string state;     // the run journal
};
// All three are the program's folder on Windows, and on Linux for a program with a reelrun.ini
// beside it (the build folder, a portable copy). An installed Linux program (<prefix>/bin)
// reads its support files from <prefix>/share/reelrun, unless they are beside it, and keeps its
// settings in $XDG_CONFIG_HOME/reelrun and its journal in $XDG_STATE_HOME/reelrun (under
// ~/.config and ~/.local/state when those are not set), made when missing.
ProgramFolders program_folders();
// Makes `dir` the current directory (and its drive the current drive, where there are drives).
void set_current_dir(const std::string& dir);
std::string current_dir();
// `path` as a full path: a relative one is taken from the current directory.
std::string absolute_path(const std::string& path);

// True where games' programs are usually installed apart from their data (Linux: an engine in
// /usr/games, the data in /usr/share/games/quake or a Steam library), so that a game's location
// is a program and a data folder; false on Windows, where the program sits beside its data.
bool games_keep_data_apart();
// True where the file system takes file names in any letter case (Windows).
bool file_names_ignore_case();
// Where the desktop lists the installed programs, as a message names it: "the Start menu" on
// Windows, "your desktop's applications menu" on Linux.
const char* programs_menu();
// What the player's demos are opened from, as the About box names it: "Windows", "your desktop".
const char* desktop_name();

// ---- Whole files (files.cpp)

// The bytes of a copy as they pass, in order, `count` at `bytes`.
using CopiedBytes = std::function<void(const char* bytes, std::size_t count)>;
// Creates `to` with a byte-for-byte copy of `from`, on the disk before this returns
// (a power cut afterwards cannot leave a copy of zeros). The copy is an ordinary writable file
// even when `from` is read-only, so that it can be changed and removed again. `copied`, when
// given, sees the bytes on the way (a checksum in the same pass). `to` must be a new name: a
// Failure when anything is there, a link too, which is never followed (another account's link in
// a shared folder would have the copy written wherever it points). `from` must be a file by its
// own name: a link, a pipe or a device there is a Failure, and a file that grows while it is
// copied is copied as it was when opened.
void copy_file(const std::string& from, const std::string& to, const CopiedBytes& copied = {});
// Where the bytes of a new file come from: fills up to `size` bytes at `buffer` and returns how
// many; 0 at the end. May throw.
using ByteSource = std::function<std::size_t(char* buffer, std::size_t size)>;
// Creates `to` with the bytes `source` gives, as copy_file does with a file's.
void write_file_from(const ByteSource& source, const std::string& to,
                     const CopiedBytes& copied = {});
// Gives a file a new name; refuses (a Failure) when `to` already exists.
void rename_file(const std::string& from, const std::string& to);
// Removes a file; a missing file is a Failure.
void delete_file(const std::string& path);
// The name, as stored, of the file that `path` names when letter case is disregarded; empty when
// there is none. `path` holds no wildcards.
std::string find_file_name(const std::string& path);
bool file_exists(const std::string& path);
// True when anything has the name `path`: a file, a folder, or a link, followed or not (one that
// leads nowhere too).
bool name_taken(const std::string& path);
bool directory_exists(const std::string& path);

// ---- Open files (files.cpp)

// A file opened for binary reading or for writing; closed when the object goes.
class File {
public:
    static File open_read(const std::string& path);
    // Opens for reading and writing without shortening the file.
    static File open_write(const std::string& path);
    File(File&& other) noexcept;
    File& operator=(File&&) = delete;
    ~File();

    std::uint64_t length() const;
    // Reads up to `size` bytes from the 0-based `offset`; returns how many were read (fewer at the
    // end of the file, none past it).
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) const;
    // Reads the next up to `size` bytes; returns how many were read, 0 at the end.
    std::size_t read(char* buffer, std::size_t size) const;
    void write_at(std::uint64_t offset, const char* buffer, std::size_t size) const;
    // Puts what was written on the disk.
    void flush() const;

private:
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// ---- Records that must survive a crash (files.cpp)

// Creates the folder `path` when it is not there (its parent must be).
void make_directory(const std::string& path);
// Removes the folder `path` if it is empty. False, with nothing changed, when it holds anything;
// other failures (no such folder, no access) are Failures.
bool remove_empty_directory(const std::string& path);
// Replaces the file `path` with `bytes` so that a crash at any moment leaves either the old file
// or the new one whole: writes a temporary file beside it, flushes it to the disk, then renames it
// over the old one.
void write_file_atomically(const std::string& path, const std::string& bytes);
// The names (without folder) of the files in `dir` whose names end with `suffix`; none when the
// folder is not there.
std::vector<std::string> files_ending_with(const std::string& dir, const std::string& suffix);
// The names of the folders inside `dir`; none when it cannot be read.
std::vector<std::string> folders_in(const std::string& dir);

// One name a folder holds, as the folder holds it: a link is itself, never what it leads to.
struct FolderEntry {
    enum class Kind { File, Folder, Other };  // Other: a link, a device, anything else
    std::string name;
    Kind kind;
    std::uint64_t size;             // a file's, in bytes
    std::int64_t modified_seconds;  // a file's last change, in seconds since 1970 (UTC)
};
// What `dir` holds, in no particular order, without "." and ".."; none when it cannot be read.
std::vector<FolderEntry> folder_entries(const std::string& dir);
// The entry that `path` names (a link as itself); nothing when there is none.
std::optional<FolderEntry> entry_of(const std::string& path);
// The user's folder for what the program can make again (the demo list's cache):
// %LOCALAPPDATA%\Reelrun on Windows, $XDG_CACHE_HOME/reelrun (~/.cache/reelrun) on Linux, made
// when missing; a Failure when it cannot be had, or on Linux is not the user's private folder.
std::string cache_folder();
// The user's Downloads folder (Windows' known folder; XDG_DOWNLOAD_DIR on Linux, as the
// environment or ~/.config/user-dirs.dirs names it, else ~/Downloads); empty when there is none.
std::string downloads_folder();

// True when the system says beforehand that this user cannot add files to `folder`: its rights
// or a read-only medium (Linux: access(2)); on Linux also when another account may write to it or
// to the folder that holds it (it could put a link where a file is staged), which is no folder to
// stage in either. False where the system answers only when a file is written (Windows), and for
// a folder that is not there.
bool folder_refuses_writes(const std::string& folder);
// The player's home folder, where Unix builds of the engines keep their user folders: $HOME, or
// with `of_account` the one the system's account records name (getpwuid), which some engines
// take ahead of $HOME. Empty on Windows (the engines keep none there that Reelrun stages into)
// and when it is not an absolute path.
std::string user_home(bool of_account = false);

// What tells a folder from every other of this machine, however its path is spelled (letter
// case, "/" or "\\", a link): the same text for the same folder; nothing when it cannot be opened.
std::optional<std::string> folder_identity(const std::string& folder);
// The first of the folders from below `base` down to `path` (both full paths, `path` inside
// `base`) that is a link, not a folder, or not this user's own; empty when each is a folder of
// the user's, or is not there yet. Each is opened from the one above it without following a
// link, so a link anywhere on the way is found. Windows has no such folders (Flatpak's): empty.
std::string first_link_below(const std::string& base, const std::string& path);

// Why the file or folder `path` is not to be trusted with the player's account, or empty when it
// is: its owner is not the player, nor the system's own accounts (root; on Windows the
// administrators, SYSTEM and TrustedInstaller), as when another account put it in a folder that
// anyone may write; on Linux also when its permissions let other accounts write to it (a group of
// more than its owner, or everyone); or its owner cannot be read.
std::string why_untrusted(const std::string& path);

// A claim that one process at a time can hold on a lock file's name. The system gives it up when
// the holder ends in any way, also when it is killed, so a claim that can be had again means its
// last holder is gone. The programs that run_and_wait starts (and every program they start) hold
// the claim with this process: a claim taken for a game lasts as long as the game, also when this
// process is ended first.
class ProcessLock {
public:
    // The claim, or nothing while another process holds it. Anything else that keeps the claim
    // from being had (a folder that is not there or cannot be written, a lock file that cannot
    // be opened for writing) is a Failure.
    static std::optional<ProcessLock> try_acquire(const std::string& path);
    // A claim on an existing folder, however its path is spelled, that every copy of Reelrun
    // about to change the folder sees: of every user on Windows; on Linux of this user, whose
    // claims live where no other account can reach them (another account never stages in a
    // folder this one stages in: one it may write is refused). Nothing while another process
    // holds it; a folder that cannot be opened is a Failure.
    static std::optional<ProcessLock> try_acquire_folder(const std::string& folder);
    ProcessLock(ProcessLock&& other) noexcept;
    ProcessLock& operator=(ProcessLock&&) = delete;
    ~ProcessLock();

private:
    explicit ProcessLock(std::intptr_t handle);
    std::intptr_t handle_;
};

// ---- INI files (ini.cpp)

// Reads one key the way every key of the program is read: a missing file, section or key gives
// the empty text; a value comes back whole, however long. On Windows the file may be in the ANSI
// form (the system's code page) or the Unicode form (UTF-16LE after a byte-order mark).
std::string ini_read(const std::string& section, const std::string& key, const std::string& file);
// Writes one key, creating the file and the section when needed. On Windows, a file in the ANSI
// form moves to the Unicode form, every other key kept, when the code page cannot hold the value.
void ini_write(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file);

// ---- Processes (process.cpp)

// The text that follows the program's name on its command line, as the system gives it.
std::string command_line();
// The words of the command line where the system gives them apart and the program was given
// several (Linux: its arguments, files given together), so that no name is quoted or split again;
// nothing where the system gives one text (Windows) or there is a single word, which
// command_line() holds as it stands.
std::optional<std::vector<std::string>> command_line_words();
// Starts `exe` from `dir` (the file `dir` + separator + `exe`) with the command line `exe` + `args`,
// in the current directory, its window shown normally with the focus, and waits until it and
// every program it started have exited (a game may be started by a small launcher that exits at
// once). A program that cannot be started is a Failure; one that cannot be waited for is not.
// Where the program has windows, they keep handling their messages meanwhile, and the splash
// window is hidden once the game shows a window of its own, or after 3 seconds.
// What it gives back: how the program itself ended, how long the run took, and the last lines
// it printed where the system lets them be read on their way (Linux; they still reach this
// program's own output).
struct ProgramRun {
    bool failed = false;       // it ended with a failure status or was killed
    std::string how;           // "exit status 1", "signal 11"; empty when it ended well
    double seconds = 0;        // from its start until it and every program it started were gone
    std::string last_output;   // up to kLastOutputBytes, cut at a line's start
};
inline constexpr std::size_t kLastOutputBytes = 2048;
ProgramRun run_and_wait(const std::string& dir, const std::string& exe, const std::string& args);
// The same with the arguments as a list: each reaches the program as one word, whatever blanks,
// quotes or backslashes it holds (a folder's name given to it).
ProgramRun run_and_wait(const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& arguments);
// The words of an argument text: split on blanks, except inside double quotes, which are dropped
// (a folder with blanks in its name stays one word).
std::vector<std::string> argument_words(const std::string& args);
// Starts a program by its full path and does not wait for it.
void start_program(const std::string& path);
// Sets a variable of this process's environment, which the programs it starts inherit.
void set_environment_variable(const std::string& name, const std::string& value);

// ---- The user's demo queue (demo_queue.cpp)

// Where the starts of the program meet: the first to claim a queue's name plays the demos that
// later starts of the same user hand to it, and they end at once. The name is the user's own: a
// queue of another account is neither claimed nor handed to.
class DemoQueue {
public:
    // The queue `name` for this process, or nothing while another process holds it. From the
    // moment this returns, starts that hand over their demos find it. Where no queue can be had
    // (no private folder for it; on Windows a name another account took) a Failure.
    static std::unique_ptr<DemoQueue> try_claim(const std::string& name);
    ~DemoQueue();
    DemoQueue(const DemoQueue&) = delete;
    DemoQueue& operator=(const DemoQueue&) = delete;

    // The entries handed over so far and not yet taken, in the order the starts handed them.
    std::vector<std::string> take();
    // Gives the queue up when nothing waits in it: starts from then on find no queue and claim
    // it themselves. False, with the queue kept, when entries came meanwhile.
    bool close_if_empty();

    struct State;

private:
    explicit DemoQueue(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Hands `entries` (texts without a null character) to the process that holds the queue `name`;
// true once it took them. False when no process of this user holds it, or when it was being
// given up: the caller then tries to claim it.
bool hand_to_queue(const std::string& name, const std::vector<std::string>& entries);

// ---- Registry and shell (shell.cpp)

// A registry value as stored: its type (1 a string, 4 a 32-bit number, ...) and its bytes, as many
// as the system reports.
struct RegistryValue {
    unsigned long type;
    std::string data;
};
// Reads a value under HKEY_LOCAL_MACHINE with read access only; nothing when the key or value
// cannot be read (or is longer than 1024 bytes).
std::optional<RegistryValue> registry_read(const std::string& key, const std::string& value);
// The registry's parts that the game stores write to: the user's, the machine's, and the
// machine's as 32-bit programs see it (HKLM\SOFTWARE\WOW6432Node on 64-bit Windows).
enum class RegistryRoot { CurrentUser, LocalMachine, LocalMachine32 };
// A text value (REG_SZ or REG_EXPAND_SZ, not expanded); empty when the key or value is not
// there, is not text, or cannot be read. Without a registry (Linux): always empty.
std::string registry_text(RegistryRoot root, const std::string& key, const std::string& value);
// The names of the keys directly under `key`; none when it cannot be read.
std::vector<std::string> registry_subkeys(RegistryRoot root, const std::string& key);
// An environment variable of this process; empty when it is not set.
std::string environment_variable(const std::string& name);
// The roots of the machine's fixed drives ("C:\\", "D:\\"); none where there are no drives.
std::vector<std::string> fixed_drive_roots();
// Opens an address in the user's web browser.
void open_url(const std::string& url);
// Opens the file manager at the folder that holds `path`, the file selected where the system can.
void show_in_folder(const std::string& path);

// ---- Messages and the splash window (desktop.cpp)

// A modal message box with an OK button, captioned with the application title.
void show_message(const std::string& text);
// A modal Yes/No/Cancel question with the question icon; Cancel also when the box is closed
// with Escape or its close box.
enum class Answer { Yes, No, Cancel };
Answer ask_yes_no_cancel(const std::string& text);
// A modal Yes/No question with the question icon; true for Yes.
bool ask_yes_no(const std::string& text);
// A program with windows, as its entry point hands it to the desktop.
struct DesktopProgram {
    std::string support_folder;        // where the splash window's picture is (Linux)
    std::function<void()> start_up;    // runs once the splash window exists, before it shows
    std::function<void()> dispatch;    // the splash window's timer
};
// The desktop program's life (desktop_program.cpp): the system's own start-up (the arguments,
// the display, the screen's scaling), `make` and the program's start-up inside the handler of
// the program's failures, the splash window shown, then the desktop's events until the program
// ends. Returns the exit status; `make` is called once. The windows carry `desktop_entry`, the
// name of the desktop entry that starts the program this way (Linux: their application id and
// window class).
int run_desktop_program(int argc, char** argv, const char* desktop_entry,
                        const std::function<DesktopProgram()>& make);

// The splash window: made topmost before it is shown, hidden once, and its one dispatch timer
// (0 stops it).
void splash_make_topmost();
void splash_hide();
void splash_set_timer(int milliseconds);

}  // namespace platform
