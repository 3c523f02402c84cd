// The test driver's Windows calls.
#include "driver.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace driver {

// Measures first, then converts into a string of that size. The byte count is given, so no
// terminator is added, and the early return covers the empty string, for which a length of 0 is an
// error to the system. "é" is 2 bytes and gives n = 1.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return L"";
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// The reverse of wide, in the same two passes; n counts bytes here, so a single "é" gives 2.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, nullptr);
    return bytes;
}

std::string system_message(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast of a pointer to the pointer and the LocalFree below. Inserts are ignored because no
    // arguments are passed for them. An error number without a text gives n = 0 and an empty
    // message.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? utf8(std::wstring(text, n)) : "";
    if (text != nullptr) LocalFree(text);
    // FormatMessageW ends its texts with a line break or space, which would show when the message
    // is put into a longer one.
    while (!message.empty() && (message.back() == ' ' || message.back() == '\r' || message.back() == '\n'))
        message.pop_back();
    return message;
}

std::string text_of(HWND window) {
    DWORD_PTR length = 0;
    // The timeout keeps a hung window from blocking the test; the length then stays 0. It is only
    // a size for the buffer: the real count comes from the second message.
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    // WM_GETTEXT counts the terminator in the buffer size but not in its result: for "Play" the
    // buffer is 5 and `copied` is 4, to which the text is then cut.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    return utf8(text);
}

void set_text(HWND window, const std::string& text) {
    const std::wstring wide_text = wide(text);
    // Sent, not posted: the system carries the string to the other process, and `wide_text` has to
    // live until the window has handled it. There is no timeout here.
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide_text.c_str()));
}

std::string class_of(HWND window) {
    wchar_t name[256];
    int n = GetClassNameW(window, name, 256);
    return utf8(std::wstring(name, n > 0 ? n : 0));
}

SIZE client_size(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT place_in_parent(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // A RECT is passed as its two corner points, from the screen (nullptr) to the parent's client
    // area. With the parent's client area starting at (100, 200), a child at (110, 220) comes out
    // at (10, 20).
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Asks again for the program's visible windows on every poll. The title must match exactly, and of
// several with the same title the last one listed is returned.
HWND wait_for_titled(const Program& program, const std::string& title, milliseconds patience) {
    HWND found = nullptr;
    wait_until(
        [&] {
            for (HWND w : program.windows())
                if (text_of(w) == title) found = w;
            return found != nullptr;
        },
        patience);
    return found;
}

std::vector<HWND> windows_of_class(const std::string& window_class) {
    struct Search {
        std::string window_class;
        std::vector<HWND> found;
    } search{window_class, {}};
    // The callback must be a plain function pointer, so the lambda captures nothing and reaches
    // `search` through the LPARAM. EnumWindows returns only after the last callback, so the local
    // stays valid throughout.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && class_of(window) == s->window_class) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void press_key(HWND window, WPARAM key) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless cbSize is set; hwndFocus would then stay null and the keys go
    // to `window` itself.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    HWND target = info.hwndFocus != nullptr ? info.hwndFocus : window;
    PostMessageA(target, WM_KEYDOWN, key, 1);
    // The key data of a release: repeat count 1, with the top two bits saying that the key was
    // down and is now going up. Both messages are posted, so the key may not have been handled yet
    // on return.
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

// Collects all events and hands them over in one SendInput call, so that no other input comes
// between them. Two keys with Ctrl make six events: Ctrl down, first down, first up, second down,
// second up, Ctrl up.
void send_keys(std::initializer_list<WORD> keys, bool with_control) {
    std::vector<INPUT> input;
    auto key = [&](WORD code, bool up) {
        INPUT one{};
        one.type = INPUT_KEYBOARD;
        one.ki.wVk = code;
        one.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        input.push_back(one);
    };
    if (with_control) key(VK_CONTROL, false);
    for (WORD code : keys) {
        key(code, false);
        key(code, true);
    }
    if (with_control) key(VK_CONTROL, true);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// Null when no window of that thread has the focus.
HWND focused_control(HWND window) {
    GUITHREADINFO focus{};
    focus.cbSize = sizeof focus;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &focus);
    return focus.hwndFocus;
}

bool save_screenshot(HWND window, const std::string& path) {
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The rectangle stays all zero when the window is gone, so this also ends the call before any
    // GDI object is made.
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height means rows from the bottom up, the order of a BMP file, so the pixels can
    // be written as they lie in memory.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copies from the screen, not from the window, so whatever covers the window is in the picture
    // too.
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may batch its drawing; the flush finishes the copy before `bits` is read directly.
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const DWORD row = static_cast<DWORD>((w * 3 + 3) & ~3), size = row * static_cast<DWORD>(h);
    BITMAPFILEHEADER file{};
    // The letters "BM" as a little-endian number, which open every BMP file.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    info.bmiHeader.biSizeImage = size;
    bool saved = false;
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        saved = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                std::fwrite(bits, size, 1, out) == 1;
        std::fclose(out);
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

namespace {

// A block of memory in the process of a window, for the messages whose parameters point.
class RemoteMemory {
public:
    // Opens the process that owns `window` and allocates there, throwing when either fails.
    // VM_OPERATION is needed for allocating and for writing.
    RemoteMemory(HWND window, std::size_t size) : size_(size) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        if (process_ == nullptr) throw std::runtime_error("cannot open the list's process");
        block_ = static_cast<char*>(
            VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (block_ == nullptr) throw std::runtime_error("cannot allocate in the list's process");
    }
    // The destructor frees the block and closes the handle, so a copy would release both twice.
    RemoteMemory(const RemoteMemory&) = delete;
    ~RemoteMemory() {
        // MEM_RELEASE frees the whole reservation and requires a size of 0.
        VirtualFreeEx(process_, block_, 0, MEM_RELEASE);
        CloseHandle(process_);
    }
    // An address in the other process: it is good for message parameters, but must not be
    // dereferenced here.
    char* at(std::size_t offset) const { return block_ + offset; }
    void write(std::size_t offset, const void* bytes, std::size_t count) const {
        WriteProcessMemory(process_, block_ + offset, bytes, count, nullptr);
    }
    void read(std::size_t offset, void* bytes, std::size_t count) const {
        ReadProcessMemory(process_, block_ + offset, bytes, count, nullptr);
    }

private:
    std::size_t size_;
    HANDLE process_ = nullptr;
    char* block_ = nullptr;
};

// In wide characters, terminator included, so a cell gives at most 1023.
constexpr std::size_t kCellChars = 1024;

}  // namespace

std::vector<std::string> list_view_rows(HWND list) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // One block serves all cells: the LVITEMW at offset 0, the text buffer right behind it. The
    // structure is copied byte for byte, so the test and the program need the same pointer size.
    RemoteMemory memory(list, sizeof(LVITEMW) + kCellChars * sizeof(wchar_t));
    // A first column of ticks shows each as the list's check mark image.
    const bool ticks = SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0) != 0;
    std::vector<std::string> rows;
    for (int row = 0; row < count; ++row) {
        std::string cells;
        if (ticks) {
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            memory.write(0, &item, sizeof item);
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.at(0)));
            memory.read(0, &item, sizeof item);
            // Image 1 is the tick; any other leaves the cell empty. Text then starts at column 1,
            // whose tab keeps the place: a ticked row reads "✓", tab, "Film", an unticked one tab,
            // "Film".
            cells = item.iImage == 1 ? "\u2713" : "";
        }
        for (int column = ticks ? 1 : 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            // The list writes the text in its own process, so this must be the remote address; the
            // text is fetched by the read after the message.
            item.pszText = reinterpret_cast<wchar_t*>(memory.at(sizeof item));
            item.cchTextMax = kCellChars;
            memory.write(0, &item, sizeof item);
            const auto length = static_cast<std::size_t>(SendMessageW(
                list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.at(0))));
            std::wstring text(std::min(length, kCellChars - 1), L'\0');
            memory.read(sizeof item, text.data(), text.size() * sizeof(wchar_t));
            cells += (column > 0 ? "\t" : "") + utf8(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<int> list_view_selection(HWND list) {
    std::vector<int> rows;
    // Each search starts after the row given, and -1 starts before the first. With rows 2 and 5
    // selected, `at` goes -1, 2, 5, then -1, which ends the loop.
    for (LRESULT at = -1;
         (at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED)) >= 0;)
        rows.push_back(static_cast<int>(at));
    return rows;
}

void select_list_view_rows(HWND list, const std::vector<int>& rows) {
    RemoteMemory memory(list, sizeof(LVITEMW));
    LVITEMW state{};
    // The mask names the bits a message may change. With `state` still 0, the first message clears
    // selection and focus, and item -1 means every row.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    memory.write(0, &state, sizeof state);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(memory.at(0)));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first row given also gets the focus: for {4, 7}, row 4 is selected and focused, row
        // 7 only selected. An empty list leaves nothing selected.
        state.state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
        memory.write(0, &state, sizeof state);
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(rows[i]),
                     reinterpret_cast<LPARAM>(memory.at(0)));
    }
}

void click_list_view_header(HWND list, int column) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // The header is a window of its own, and the rectangle comes in its client coordinates, which
    // are also what the mouse messages take. A column from 100 to 180 is clicked at x = 140. The
    // clicks are posted, so their effect may come after the return.
    RemoteMemory memory(header, sizeof(RECT));
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(memory.at(0)));
    RECT place{};
    memory.read(0, &place, sizeof place);
    const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
}

POINT list_view_row_middle(HWND list, int row) {
    RemoteMemory memory(list, sizeof(RECT));
    RECT place{};
    // The message reads from `left` which part of the row is wanted and then overwrites the whole
    // rectangle, so this has to be written over before sending.
    place.left = LVIR_BOUNDS;
    memory.write(0, &place, sizeof place);
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.at(0)));
    memory.read(0, &place, sizeof place);
    POINT middle{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    // The rectangle is in the list's client area, while drag and double_click take screen
    // coordinates.
    ClientToScreen(list, &middle);
    return middle;
}

namespace {

// The mouse moved to `at` (screen coordinates) with `flags`' buttons.
void mouse(POINT at, DWORD flags) {
    INPUT one{};
    one.type = INPUT_MOUSE;
    // Absolute places run from 0 to 65535 across the screen.
    one.mi.dx = static_cast<LONG>(at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    // Dividing by the size less one lets the last pixel reach 65535: of 1080 rows, y = 1079 gives
    // 65535 and y = 540 gives 32797.
    one.mi.dy = static_cast<LONG>(at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    one.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    SendInput(1, &one, sizeof one);
}

}  // namespace

// The pointer arrives first and gets 50 ms to settle. The two clicks follow without a pause, at
// the same place, since the system joins them into a double-click only when they are close in time
// and position.
void double_click(POINT at) {
    mouse(at, 0);
    Sleep(50);
    for (int click = 0; click < 2; ++click) {
        mouse(at, MOUSEEVENTF_LEFTDOWN);
        mouse(at, MOUSEEVENTF_LEFTUP);
    }
}

// Pauses 50 ms after each step, so that the program can handle the moves one by one rather than
// see a single jump.
void drag(POINT from, POINT to) {
    auto step = [](POINT at, DWORD flags) {
        mouse(at, flags);
        Sleep(50);
    };
    step(from, 0);
    step(from, MOUSEEVENTF_LEFTDOWN);
    constexpr int kSteps = 8;
    // Multiplying before dividing makes the last step land exactly on `to`: from 100 to 150 the
    // first step is at 106 and the eighth at 150, where dividing first would stop at 148.
    for (int i = 1; i <= kSteps; ++i)
        step({from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps}, 0);
    step(to, MOUSEEVENTF_LEFTUP);
}

Program::Program(const std::string& exe, const std::string& arguments, const std::string& dir) {
    // The quotes keep a path with spaces together as the first argument. The string is not const
    // because CreateProcessW may write into the command line it is given.
    std::wstring command = wide("\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments));
    const std::wstring program = wide(exe), folder = wide(dir);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without a `dir` the program inherits the test's working directory. When the start fails the
    // constructor throws, so the destructor does not run and there are no handles to close.
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : folder.c_str(), &startup, &info_))
        throw std::runtime_error("cannot start " + exe + ": " + system_message(GetLastError()));
}

Program::~Program() {
    // A program still running when its Program object goes is ended with status 99, so it does not
    // outlive the test.
    if (running()) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

namespace {
// What collect looks for and what it has found, handed through EnumWindows as its LPARAM.
struct Search {
    DWORD id;
    std::string window_class;
    bool hidden_too;
    std::vector<HWND> found;
};

// Keeps a window only if it belongs to the process, is visible or hidden ones are wanted, and has
// the class, where an empty class matches any. Returning TRUE keeps the enumeration going.
BOOL CALLBACK collect(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->id && (search->hidden_too || IsWindowVisible(window)) &&
        (search->window_class.empty() || class_of(window) == search->window_class))
        search->found.push_back(window);
    return TRUE;
}
}  // namespace

std::vector<HWND> Program::windows(const std::string& window_class, bool hidden_too) const {
    Search search{info_.dwProcessId, window_class, hidden_too, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Program::wait_for_window(const std::string& window_class, milliseconds patience) const {
    return wait_for(window_class, false, patience);
}

HWND Program::wait_for_created(const std::string& window_class, milliseconds patience) const {
    return wait_for(window_class, true, patience);
}

// Polls every 20 ms and returns the first window listed. It gives up early once the program has
// ended, after one look at its windows; with no patience it returns nullptr without looking.
HWND Program::wait_for(const std::string& window_class, bool hidden_too,
                       milliseconds patience) const {
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        auto found = windows(window_class, hidden_too);
        if (!found.empty()) return found.front();
        if (!running()) return nullptr;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return nullptr;
}

// The text of a message box is a child control with the id 0xFFFF.
std::string Program::message_text(HWND box) { return text_of(GetDlgItem(box, 0xFFFF)); }

void Program::press(HWND dialog, int button_id) {
    // The same message a clicked button sends its parent: id and BN_CLICKED in one parameter, the
    // button's handle in the other. Posting it keeps the test from blocking while the dialog's
    // handler runs.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button_id)));
}

void Program::terminate() {
    TerminateProcess(info_.hProcess, 1);
    // TerminateProcess only starts the ending. After this wait running() is false and the exit
    // status can be read.
    WaitForSingleObject(info_.hProcess, INFINITE);
}

// A process handle is signalled once the process has ended, so a wait of 0 that times out means it
// still runs.
bool Program::running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

int Program::wait_for_exit(milliseconds patience) {
    // The wait comes first because a running process has no final exit code yet. A patience of 0
    // just asks.
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0)
        return -1;
    DWORD status = 0;
    GetExitCodeProcess(info_.hProcess, &status);
    return static_cast<int>(status);
}

// Looks for visible windows every 5 ms until the program ends or time is up; a window shown for
// less than that can be missed. The closing call with no patience gives the exit status, or -1 if
// the program still runs.
int Program::wait_for_exit_watching(bool& window_seen, milliseconds patience) {
    window_seen = false;
    auto until = std::chrono::steady_clock::now() + patience;
    while (running() && std::chrono::steady_clock::now() < until) {
        if (!windows().empty()) window_seen = true;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return wait_for_exit(milliseconds(0));
}

int processes_named(const std::string& exe_name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize is set.
    entry.dwSize = sizeof entry;
    // Compares file names without regard to case, so `exe_name` has to come without a folder. The
    // count is that of the moment of the snapshot.
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, exe_name.c_str()) == 0) ++count;
    CloseHandle(snapshot);
    return count;
}

}  // namespace driver
