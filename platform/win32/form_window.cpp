// Dialog windows built from layout tables.
#include "platform/win32/form_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>

#include <climits>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/splash_window.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

// Posted by close() and taken up in handle(). The WM_APP range is left to programs, so the number
// cannot meet a message of Windows or of its common controls.
constexpr UINT kDestroyLater = WM_APP + 1;
// One timer per form: setting it again under the same id replaces the running one, so Event::Timer
// needs no number to tell timers apart.
constexpr UINT_PTR kTimerId = 1;
constexpr int kComboListHeight = 120;  // the drop-down list below a combo box, at 96 dpi

// Takes 0xRRGGBB, while a COLORREF keeps red in its lowest byte: 0x0000FF, pure blue, becomes
// 0x00FF0000. A colour passed on without this step would have red and blue exchanged.
COLORREF colour_ref(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Runs before each window is made but does its work once. The static flag has no lock, so forms
// must be opened from one thread. The common controls are initialised here too, because the list
// with columns and the tooltips are windows of their classes.
void register_class() {
    static bool registered = false;
    if (registered) return;
    const HINSTANCE program = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // The class starts with the system's own procedure, as the messages sent while the window is
    // being created come before it has a form to go to. open() puts the form's procedure in place
    // afterwards.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = program;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The program's icon in the title bar, the taskbar and Alt+Tab.
    window_class.hIcon = LoadIconW(program, MAKEINTRESOURCEW(kProgramIcon));
    window_class.hIconSm = static_cast<HICON>(
        LoadImageW(program, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    // A class brush given as a system colour is the colour's index plus one, since zero means no
    // brush. It is the same face colour that the labels and links are painted on.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kFormClass;
    RegisterClassExW(&window_class);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    registered = true;
}

}  // namespace

FormWindow::FormWindow(std::unique_ptr<platform::FormLogic> logic) : logic_(std::move(logic)) {}

// Reached from procedure() at WM_NCDESTROY, when the child windows are already destroyed. Deleting
// the fonts any earlier would take them from controls that still draw with them.
FormWindow::~FormWindow() {
    if (font_ != nullptr) DeleteObject(font_);
    if (underlined_ != nullptr) DeleteObject(underlined_);
    // The picture controls are gone by now, so none of the pictures is in use.
    for (const auto& [file_and_dpi, picture] : pictures_) DeleteObject(picture);
    if (loaded_cursor_ != nullptr) DestroyCursor(loaded_cursor_);
    if (tick_images_ != nullptr) ImageList_Destroy(tick_images_);
}

// From layout pixels at 96 dpi to the window's pixels, rounded to the nearest: 10 becomes 15 at
// 144 dpi, and 15 becomes 19 at 120 dpi (18.75). It needs dpi_, so open() sets that before
// anything is measured.
int FormWindow::scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

// Back to layout pixels, for the sizes told to the form's logic. At 96 dpi and above the rounding
// undoes that of scale(): at 120 dpi 15 became 19, and 19 gives 15.2, so 15 again.
int FormWindow::unscale(int pixels) const { return MulDiv(pixels, 96, dpi_); }

// Puts the controls where the layout has them, shifted or stretched by what the window gained over
// the layout. With a layout 400 wide in a window 500 wide at 96 dpi the gain is 100: a
// kFollowRight control at 300 moves to 400, and a kGrowWidth control of 200 becomes 300 wide.
// Frames that cannot be resized gain nothing.
void FormWindow::place_controls(int client_width, int client_height) {
    const platform::Layout& layout = logic_->layout();
    const bool follows = layout.frame == platform::Frame::Resizable;
    // Less than none when the window is smaller than a layout larger than its least.
    const int gained_x = follows ? client_width - scale(layout.width) : 0;
    const int gained_y = follows ? client_height - scale(layout.height) : 0;
    // The moves are collected and carried out together, so the controls do not travel one after
    // another on the screen. DeferWindowPos may return another handle, which must replace the last
    // one; after a null the batch is lost, and neither further moves nor the end may be called on
    // it.
    HDWP moves = BeginDeferWindowPos(static_cast<int>(layout.controls.size()));
    for (const auto& c : layout.controls) {
        const int x = scale(c.left) + ((c.flags & platform::kFollowRight) ? gained_x : 0);
        const int y = scale(c.top) + ((c.flags & platform::kFollowBottom) ? gained_y : 0);
        // A negative gain could turn the size negative: a width of 50 with a gain of -80 would be
        // -30. It stays at 1 instead.
        const int w = std::max(1, scale(c.width) + ((c.flags & platform::kGrowWidth) ? gained_x : 0));
        const int h = std::max(1, scaled_height(c) + ((c.flags & platform::kGrowHeight) ? gained_y : 0));
        if (moves != nullptr)
            moves = DeferWindowPos(moves, GetDlgItem(window_, c.id), nullptr, x, y, w, h,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves != nullptr) EndDeferWindowPos(moves);
    if (follows) InvalidateRect(window_, nullptr, TRUE);
}

// Null for an id that the layout does not hold, such as 0 or that of a window inside a combo box.
// Callers that get their id from a message therefore test the result before using it.
const platform::Control* FormWindow::control(int id) const {
    for (const auto& c : logic_->layout().controls)
        if (c.id == id) return &c;
    return nullptr;
}

// The next control in layout order that is neither a label nor a combo box, whatever else it is;
// the caller decides whether its kind suits. After Edit, Combo, Label, List the edit box gets the
// list, but with a button in between it gets the button. The bound is written i + 1 < size because
// size - 1 would wrap round for an empty layout.
const platform::Control* FormWindow::next_control(int id) const {
    const auto& controls = logic_->layout().controls;
    for (std::size_t i = 0; i + 1 < controls.size(); ++i)
        if (controls[i].id == id) {
            // Labels are no stops of the tab order; a combo box beside an edit box filters what
            // the edit box searches, and Down passes over it.
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (controls[j].kind != platform::Kind::Label && controls[j].kind != platform::Kind::Combo)
                    return &controls[j];
        }
    return nullptr;
}

// The window owns the form: procedure() deletes it when the window is destroyed. The pointer
// returned is only for use until then, and the caller must not delete it.
FormWindow* FormWindow::open(std::unique_ptr<platform::FormLogic> logic, HWND owner,
                             bool taskbar_entry) {
    register_class();
    auto* form = new FormWindow(std::move(logic));
    const platform::Layout& layout = form->logic_->layout();
    HDC screen = GetDC(nullptr);
    form->dpi_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    const bool resizable = layout.frame == platform::Frame::Resizable;
    DWORD style = resizable ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_CAPTION;
    // The system menu brings the close box, whose press arrives as WM_CLOSE and reaches the logic
    // as Event::CloseBox.
    if (layout.frame == platform::Frame::Dialog) style |= WS_SYSMENU;
    DWORD ex_style = (resizable ? 0 : WS_EX_DLGMODALFRAME) | WS_EX_CONTROLPARENT;
    // An owned window has no taskbar button of its own unless this style asks for one.
    if (taskbar_entry) ex_style |= WS_EX_APPWINDOW;
    // The layout gives the size inside the frame, so the frame is added around it. The left and
    // top edges turn negative, which is why the size is a difference: with borders of 8, a width
    // of 400 runs from -8 to 408 and makes 416.
    RECT frame{0, 0, form->scale(layout.width), form->scale(layout.height)};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    form->window_ = CreateWindowExW(ex_style, kFormClass, L"", style, x, y, w, h, owner, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    // Set on the window too, where WM_GETICON finds it (the class icon is only drawn).
    for (auto [size, slot] : {std::pair{ICON_BIG, GCLP_HICON}, std::pair{ICON_SMALL, GCLP_HICONSM}})
        SendMessageW(form->window_, WM_SETICON, size, static_cast<LPARAM>(GetClassLongPtrW(form->window_, slot)));
    // The form's pointer is stored first and the procedure changed next, both before the controls
    // are made: the notices that controls send while they are created and filled must already find
    // their way to handle().
    SetWindowLongPtrW(form->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    SetWindowLongPtrW(form->window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    form->create_controls();
    // The logic fills the form while it is still hidden, so the user does not see it being filled.
    // It needs the controls to exist, hence after create_controls().
    form->logic_->on_load(*form);
    ShowWindow(form->window_, SW_SHOWNORMAL);
    SetForegroundWindow(form->window_);
    // The first control in the tab order has the focus.
    for (const auto& c : layout.controls) {
        if (c.kind == platform::Kind::Edit || c.kind == platform::Kind::Button ||
            c.kind == platform::Kind::Combo || c.kind == platform::Kind::List) {
            SetFocus(GetDlgItem(form->window_, c.id));
            break;
        }
    }
    return form;
}

// The height is negative to ask for the height of the characters without the leading above them: 8
// points are 11 pixels at 96 dpi and 16 at 144. The caller owns the font and must delete it once
// no control uses it.
HFONT FormWindow::make_font(bool underline) const {
    // "MS Shell Dlg" is the dialog font's logical name: Windows maps it to the TrueType twin of
    // MS Sans Serif, which (unlike the bitmap font of that name) borrows the glyphs of Cyrillic,
    // Chinese, Japanese, ... paths from the system's linked fonts.
    return CreateFontW(-MulDiv(8, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"MS Shell Dlg");
}

// Creating and moving a control both go through here, so that a combo box keeps its list's room
// after a resize. At 96 dpi one of height 21 is made 141 high, though only the field shows while
// it is closed.
int FormWindow::scaled_height(const platform::Control& c) const {
    // A combo box's height includes its drop-down list.
    return scale(c.height) + (c.kind == platform::Kind::Combo ? scale(kComboListHeight) : 0);
}

// Brings the fonts, column widths and positions to a new scaling. dpi_ changes first because
// make_font() and scale() read it; the columns go back to their layout widths, taken at the new
// scaling.
void FormWindow::change_dpi(int dpi, const RECT& suggested) {
    dpi_ = dpi;
    HFONT old_font = font_, old_underlined = underlined_;
    font_ = make_font(false);
    underlined_ = old_underlined != nullptr ? make_font(true) : nullptr;
    for (const auto& c : logic_->layout().controls) {
        HWND child = GetDlgItem(window_, c.id);
        const bool underlined = c.id == underlined_id_ && underlined_ != nullptr;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(underlined ? underlined_ : font_),
                     TRUE);
        for (std::size_t column = 0; column < c.columns.size(); ++column)
            SendMessageW(child, LVM_SETCOLUMNWIDTH, column, scale(c.columns[column].width));
    }
    // Only now, with the new fonts handed to the controls: a control keeps the handle it was given
    // and does not copy the font, so an earlier delete would leave it drawing with a dead one.
    DeleteObject(old_font);
    if (old_underlined != nullptr) DeleteObject(old_underlined);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_SIZE places the controls only when the window's size really changes, so they are placed
    // here in any case: their scaled positions are new even if the frame is not.
    RECT client;
    GetClientRect(window_, &client);
    place_controls(client.right, client.bottom);
    InvalidateRect(window_, nullptr, TRUE);
}

// Makes the controls in layout order, which the dialog manager then follows as the tab order. The
// layout is therefore also the place to change how Tab moves.
void FormWindow::create_controls() {
    font_ = make_font(false);
    tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (const auto& c : logic_->layout().controls) {
        const wchar_t* window_class = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE, ex_style = 0;
        switch (c.kind) {
            case platform::Kind::Label:
                // Without SS_NOPREFIX an ampersand in the text, as a path may have, would vanish
                // and underline the next character.
                style |= SS_NOPREFIX | ((c.flags & platform::kWrap) ? SS_LEFT : SS_LEFTNOWORDWRAP);
                break;
            case platform::Kind::Link:
                // A static control without SS_NOTIFY lets the mouse through to the window behind
                // it, and control_procedure() would then see no press, move or release on a link.
                style |= SS_NOPREFIX | SS_NOTIFY | SS_LEFTNOWORDWRAP;
                break;
            case platform::Kind::Image:
                style |= SS_BITMAP;
                break;
            case platform::Kind::Divider:
                style |= SS_ETCHEDHORZ;
                break;
            case platform::Kind::Edit:
                window_class = L"EDIT";
                style |= WS_TABSTOP | ES_AUTOHSCROLL;
                ex_style = WS_EX_CLIENTEDGE;
                break;
            case platform::Kind::Button:
                window_class = L"BUTTON";
                style |= WS_TABSTOP |
                         ((c.flags & platform::kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
                break;
            case platform::Kind::Group:
                window_class = L"BUTTON";
                style |= BS_GROUPBOX;
                break;
            case platform::Kind::List:
                // Two different Windows controls stand behind this kind. With columns it is a list
                // view with LVS_OWNERDATA: it keeps no texts but asks for each cell as it draws
                // (LVN_GETDISPINFOW, answered by give_cell()), so many rows cost nothing until
                // they are seen. Without columns it is a plain list box that stores its items
                // itself.
                if (!c.columns.empty()) {
                    window_class = WC_LISTVIEWW;
                    ex_style |= WS_EX_CLIENTEDGE;
                    style |= WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA |
                             ((c.flags & platform::kMultiSelect) ? 0 : LVS_SINGLESEL);
                    break;
                }
                window_class = L"LISTBOX";
                ex_style |= WS_EX_CLIENTEDGE;
                // WS_HSCROLL goes with the extent that widen_list_for() sets: both are needed for
                // long lines to scroll. LBS_NOTIFY makes the box report its selection and double
                // clicks, and LBS_NOINTEGRALHEIGHT keeps it at the layout's height, not one
                // rounded down to whole rows.
                style |= WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                         ((c.flags & platform::kMultiSelect) ? LBS_EXTENDEDSEL : 0);
                break;
            case platform::Kind::Check:
                window_class = L"BUTTON";
                style |= WS_TABSTOP | BS_AUTOCHECKBOX;
                break;
            case platform::Kind::Combo:
                window_class = L"COMBOBOX";
                style |= WS_TABSTOP | WS_VSCROLL |
                         ((c.flags & platform::kListOnly) ? CBS_DROPDOWNLIST
                                                          : CBS_DROPDOWN | CBS_AUTOHSCROLL);
                break;
        }
        // For a child window the menu argument carries its id. GetDlgItem() and the notices use
        // this id, so it must be the layout's.
        HWND child = CreateWindowExW(ex_style, window_class, wide(c.text).c_str(), style, scale(c.left),
                                     scale(c.top), scale(c.width), scaled_height(c), window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                     GetModuleHandleW(nullptr), nullptr);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        if (!c.columns.empty()) add_columns(child, c);
        // A list with columns reports its keys to the window (LVN_KEYDOWN) instead.
        if (c.kind == platform::Kind::Edit || c.kind == platform::Kind::Link ||
            (c.kind == platform::Kind::List && (c.flags & platform::kMultiSelect) &&
             c.columns.empty()))
            SetWindowSubclass(child, control_procedure, 0, reinterpret_cast<DWORD_PTR>(this));
        // With TTF_IDISHWND the tool is the control's window itself, and with TTF_SUBCLASS the
        // tooltip watches the mouse there, so no mouse messages have to be passed on to it.
        if (c.tooltip != nullptr) {
            std::wstring tip = wide(c.tooltip);
            TOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = window_;
            tool.uId = reinterpret_cast<UINT_PTR>(child);
            tool.lpszText = tip.data();
            SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            // A combo box's text field is a window of its own.
            if (HWND field = GetWindow(child, GW_CHILD)) {
                tool.uId = reinterpret_cast<UINT_PTR>(field);
                SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            }
        }
    }
}

// Called only for a control with at least one column, as front() needs. Ticks are a matter of the
// first column alone, here and in give_cell().
void FormWindow::add_columns(HWND list, const platform::Control& c) {
    // A text cut short shows whole in a tip while the pointer is over it (LVN_GETINFOTIPW).
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    if (c.columns.front().ticks)
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(tick_images()));
    for (std::size_t column = 0; column < c.columns.size(); ++column) {
        std::wstring title = wide(c.columns[column].title);
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        header.pszText = title.data();
        header.cx = scale(c.columns[column].width);
        header.iSubItem = static_cast<int>(column);
        SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&header));
    }
}

// Tells the list view from the plain list box. The two understand different messages, and only the
// first has its rows in list_rows_ or list_sources_, so the list methods ask this before they send
// anything.
bool FormWindow::has_columns(int id) const {
    const platform::Control* c = control(id);
    return c != nullptr && c->kind == platform::Kind::List && !c->columns.empty();
}

// To be called after a change in the number of rows. The remembered row is dropped, since the same
// place may now hold another text. The flags keep the list from scrolling or repainting by itself;
// one repaint then covers the whole list.
void FormWindow::show_row_count(int id) {
    HWND list = GetDlgItem(window_, id);
    last_row_at_ = {-1, 0};
    SendMessageW(list, LVM_SETITEMCOUNT, row_count(id), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    InvalidateRect(list, nullptr, FALSE);
}

// The rows as strings that can be changed. A list that was given a source has all its rows read
// from it once and then lets the source go: with a source of 3 rows, add_item() goes on with 3
// strings and makes them 4. For a large source this is the costly step that set_row_source()
// avoids.
std::vector<std::string>& FormWindow::held_rows(int id) {
    std::vector<std::string>& rows = list_rows_[id];
    if (const auto given = list_sources_.find(id); given != list_sources_.end()) {
        rows.clear();
        for (std::size_t row = 0; row < given->second.count; ++row) rows.push_back(given->second.text(row));
        list_sources_.erase(given);
    }
    return rows;
}

// A source goes before held rows, as in cell_text(); the two must agree, or rows would be counted
// in one and read from the other. A list that has been given neither has 0 rows.
std::size_t FormWindow::row_count(int id) const {
    if (const auto given = list_sources_.find(id); given != list_sources_.end()) return given->second.count;
    const auto held = list_rows_.find(id);
    return held == list_rows_.end() ? 0 : held->second.size();
}

// Gives a list rows that are fetched only when they are needed. The source is called again and
// again while the list draws, so it must stay usable until other rows replace it or the form ends.
// The list view keeps its selection by place, not by content, so the selection is cleared (-1
// means all items) before the new rows come in.
void FormWindow::set_row_source(int id, platform::ListRows rows) {
    if (!has_columns(id)) return;
    HWND list = GetDlgItem(window_, id);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    list_rows_.erase(id);
    list_sources_[id] = std::move(rows);
    show_row_count(id);
}

// A row is one string with tabs between its cells. For "a\tb\tc" and column 1 the loop steps past
// the first tab to place 2, and the text up to the next tab is "b"; a column beyond the last tab
// gives "". The caller must have checked that the row exists.
std::string FormWindow::cell_text(int id, std::size_t at, int column) const {
    // Drawing a row asks for its cells one after another. The last row is remembered, so the
    // source makes its text once and not for each column. Whatever changes a row has to reset
    // last_row_at_.
    if (last_row_at_ != std::pair{id, at}) {
        const auto given = list_sources_.find(id);
        last_row_ = given != list_sources_.end() ? given->second.text(at) : list_rows_.at(id)[at];
        last_row_at_ = {id, at};
    }
    const std::string& row = last_row_;
    std::size_t start = 0;
    for (int i = 0; i < column && start != std::string::npos; ++i) {
        start = row.find('\t', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    const std::size_t tab = row.find('\t', start);
    return row.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
}

// Answers the list view's request for one cell, filling only what its mask asks for. The text goes
// into the control's own buffer, whose size counts the closing zero: with room for 260, at most
// 259 characters are copied. A request for a row that does not exist is left unanswered.
void FormWindow::give_cell(NMLVDISPINFOW& request) const {
    LVITEMW& cell = request.item;
    const int id = static_cast<int>(request.hdr.idFrom);
    const platform::Control* c = control(id);
    if (c == nullptr || cell.iItem < 0 || static_cast<std::size_t>(cell.iItem) >= row_count(id)) return;
    const std::string text = cell_text(id, static_cast<std::size_t>(cell.iItem), cell.iSubItem);
    const bool ticks = cell.iSubItem == 0 && !c->columns.empty() && c->columns[0].ticks;
    // In a column of ticks any text that is not empty means ticked: image 1 is the mark, image 0
    // the blank one. The text itself is then not shown.
    if (cell.mask & LVIF_IMAGE) cell.iImage = ticks && !text.empty() ? 1 : 0;
    if ((cell.mask & LVIF_TEXT) && cell.pszText != nullptr && cell.cchTextMax > 0) {
        const std::wstring shown = ticks ? std::wstring() : wide(text);
        const std::size_t count = std::min<std::size_t>(shown.size(), static_cast<std::size_t>(cell.cchTextMax - 1));
        std::copy_n(shown.begin(), count, cell.pszText);
        cell.pszText[count] = L'\0';
    }
}

// The empty text written first means no tip, so each early return shows none. The cell is looked
// up from the pointer's place, because the tip must be for the column under the pointer and not
// just for the row.
void FormWindow::give_cut_cell_tip(NMLVGETINFOTIPW& tip) const {
    if (tip.pszText == nullptr || tip.cchTextMax <= 0) return;
    tip.pszText[0] = L'\0';
    const int id = static_cast<int>(tip.hdr.idFrom);
    HWND list = tip.hdr.hwndFrom;
    LVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(list, &hit.pt);
    if (SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 || hit.iItem < 0 ||
        static_cast<std::size_t>(hit.iItem) >= row_count(id))
        return;
    const std::wstring text = wide(cell_text(id, static_cast<std::size_t>(hit.iItem), hit.iSubItem));
    // Only a text the column cuts short: with the cell's margins, wider than its column.
    const int needed = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
    const int room = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(hit.iSubItem), 0));
    // With a text of 150 pixels and the margin of 12 at 96 dpi, 162 are needed: a column of 162
    // shows it whole and gets no tip, one of 161 does.
    if (text.empty() || needed + scale(12) <= room) return;
    const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(tip.cchTextMax - 1));
    std::copy_n(text.begin(), count, tip.pszText);
    tip.pszText[count] = L'\0';
}

// Made at the first call, for the scaling of that moment, and kept. Both images are drawn side by
// side in one bitmap twice as wide as it is high, which the image list cuts in two.
HIMAGELIST FormWindow::tick_images() {
    if (tick_images_ != nullptr) return tick_images_;
    const int size = scale(16);
    tick_images_ = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 2, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, size * 2, size);
    HGDIOBJ old_picture = SelectObject(dc, picture);
    // White is the mask's colour: the first image is empty, the second the mark in the text's
    // colour, drawn with lines as no font is needed for it.
    const RECT all{0, 0, size * 2, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    // A theme with white text would draw the mark in the mask's colour and so make it invisible;
    // the nearest other white is used instead.
    if (ink == RGB(255, 255, 255)) ink = RGB(254, 254, 254);
    HPEN pen = CreatePen(PS_SOLID, std::max(2, scale(2)), ink);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // In sixteenths of the image, moved right by one image to fall in the second half. At a size
    // of 16 the line goes from (19, 8) down to (22, 11) and up to (29, 4).
    const POINT mark[] = {{size + size * 3 / 16, size * 8 / 16},
                          {size + size * 6 / 16, size * 11 / 16},
                          {size + size * 13 / 16, size * 4 / 16}};
    Polyline(dc, mark, 3);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    // A bitmap can be read by the image list only when it is no longer selected into a device
    // context, so this comes before ImageList_AddMasked(). The pen likewise had to leave the
    // context before it was deleted.
    SelectObject(dc, old_picture);
    ImageList_AddMasked(tick_images_, picture, RGB(255, 255, 255));
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return tick_images_;
}

// The place -1 stands for all items in both kinds of list. The plain list box accepts this only
// when it allows several selections. Callers send Event::Change themselves.
void FormWindow::select_all(int id) {
    HWND list = GetDlgItem(window_, id);
    if (has_columns(id)) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    } else {
        SendMessageW(list, LB_SETSEL, TRUE, -1);
    }
}

// The one way to the logic's on_event(). Once close() has been called nothing more is delivered,
// though the window still exists and may receive messages until it is destroyed.
void FormWindow::send(int id, platform::Event event) {
    if (closing_) return;
    run_guarded([&] { logic_->on_event(id, event); });
}

LRESULT CALLBACK FormWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets, so the form ends here. The pointer is
        // cleared before the delete, so that nobody finds a deleted form through the window, and
        // the last call uses only the arguments, no longer the form.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete form;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return form->handle(message, wparam, lparam);
}

// Sees the messages of the subclassed controls before they do. A case that returns keeps the
// message from the control; one that breaks lets it pass on. control(id) is used without a test,
// as only controls from the layout are subclassed.
LRESULT CALLBACK FormWindow::control_procedure(HWND control, UINT message, WPARAM wparam,
                                               LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    auto* form = reinterpret_cast<FormWindow*>(data);
    const int id = GetDlgCtrlID(control);
    switch (message) {
        case WM_KEYDOWN:
            // Down in an edit box that a list follows (a search above its results) goes into
            // the list, at its selected item.
            if (form->control(id)->kind == platform::Kind::Edit && wparam == VK_DOWN) {
                if (const platform::Control* next = form->next_control(id);
                    next != nullptr && next->kind == platform::Kind::List) {
                    SetFocus(GetDlgItem(form->window_, next->id));
                    return 0;
                }
            }
            // A list box selects all with Ctrl+A only where the program makes it.
            if (form->control(id)->kind == platform::Kind::List && wparam == 'A' &&
                GetKeyState(VK_CONTROL) < 0) {
                form->select_all(id);
                // LB_SETSEL sends no notice to the parent, so the logic is told here.
                form->send(id, platform::Event::Change);
                return 0;
            }
            break;
        case WM_LBUTTONDOWN: {
            if (form->control(id)->kind == platform::Kind::List) break;
            // The control handles the press first, so the logic finds an edit box that already has
            // its focus and caret. The result is returned directly, as going on to the end would
            // give the control the same press twice.
            LRESULT result = DefSubclassProc(control, message, wparam, lparam);
            if (form->control(id)->kind == platform::Kind::Edit) {
                form->send(id, platform::Event::Click);
            } else {
                // The release belongs to the link wherever it happens, so that it can tell a
                // click from a press dragged off it.
                SetCapture(control);
                form->send(id, platform::Event::MouseDown);
            }
            return result;
        }
        case WM_LBUTTONUP:
            if (form->control(id)->kind == platform::Kind::Link) {
                // Every release on a link gives MouseUp, and one inside its area a Click after it.
                // A press dragged off the link thus ends without a click.
                if (GetCapture() == control) ReleaseCapture();
                form->send(id, platform::Event::MouseUp);
                RECT area;
                GetClientRect(control, &area);
                // While the mouse is captured the place may lie left of or above the link, where
                // it is negative. These macros keep the sign; LOWORD would make 65535 of -1.
                const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
                if (PtInRect(&area, at)) form->send(id, platform::Event::Click);
            }
            break;
        case WM_MOUSEMOVE:
            if (form->control(id)->kind == platform::Kind::Link) form->send(id, platform::Event::MouseMove);
            break;
        case WM_SETCURSOR:
            // Returning TRUE ends the handling of the cursor. If the message went on, the
            // control's own handling would set the usual arrow again.
            if (form->use_loaded_cursor_ && form->loaded_cursor_ != nullptr) {
                SetCursor(form->loaded_cursor_);
                return TRUE;
            }
            break;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            if (form->control(id)->kind != platform::Kind::Link) break;
            // WM_PRINTCLIENT brings the device context to draw in. For WM_PAINT it comes from
            // BeginPaint(), which also marks the area as painted: without that Windows would send
            // WM_PAINT over and over.
            if (message == WM_PRINTCLIENT) {
                form->draw_link(control, reinterpret_cast<HDC>(wparam));
            } else {
                PAINTSTRUCT paint;
                form->draw_link(control, BeginPaint(control, &paint));
                EndPaint(control, &paint);
            }
            return 0;
        case WM_NCDESTROY:
            RemoveWindowSubclass(control, control_procedure, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

LRESULT FormWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* notice = reinterpret_cast<const NMHDR*>(lparam);
            const int id = static_cast<int>(notice->idFrom);
            // Notices of other senders, the tooltips among them, go to the default handling. From
            // here on the sender is known to be a list with columns.
            if (!has_columns(id)) break;
            if (notice->code == LVN_COLUMNCLICK) {
                // An event carries only the control's id, so the column is stored before it is
                // sent and the logic asks for it with clicked_column().
                clicked_column_ = reinterpret_cast<const NMLISTVIEW*>(lparam)->iSubItem;
                send(id, platform::Event::ColumnClick);
            } else if (notice->code == NM_DBLCLK) {
                // A double click on the empty space below the rows comes with item -1 and is no
                // click on a row.
                if (reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem >= 0)
                    send(id, platform::Event::Click);
            } else if (notice->code == LVN_ITEMCHANGED) {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lparam);
                // The notice also comes when only the focus moves. The two states are compared in
                // the selection bit: from focused to focused and selected differs there and is
                // sent on, from nothing to focused does not. Going from one row to another can
                // give two events, one for each row.
                if ((change->uChanged & LVIF_STATE) &&
                    ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
                    send(id, platform::Event::Change);
            } else if (notice->code == LVN_ODSTATECHANGED) {
                // A range selected at once (Shift and a click).
                const auto* change = reinterpret_cast<const NMLVODSTATECHANGE*>(lparam);
                if ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)
                    send(id, platform::Event::Change);
            } else if (notice->code == LVN_GETDISPINFOW) {
                give_cell(*reinterpret_cast<NMLVDISPINFOW*>(lparam));
            } else if (notice->code == LVN_GETINFOTIPW) {
                give_cut_cell_tip(*reinterpret_cast<NMLVGETINFOTIPW*>(lparam));
            } else if (notice->code == LVN_KEYDOWN) {
                // Ctrl+A selects all where the program makes it so.
                const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lparam);
                if (key->wVKey == 'A' && GetKeyState(VK_CONTROL) < 0 && is_multi_select(id)) {
                    select_all(id);
                    send(id, platform::Event::Change);
                }
                // Ctrl+Up and Ctrl+Down move a reorderable list's selection by one.
                const bool reorder = control(id) != nullptr && (control(id)->flags & platform::kReorder);
                if (reorder && (key->wVKey == VK_UP || key->wVKey == VK_DOWN) && GetKeyState(VK_CONTROL) < 0) {
                    const std::vector<int> rows = selected_items(id);
                    if (!rows.empty()) {
                        // The target is a gap between the present rows, counted before anything
                        // moves. With rows 2 and 3 selected, Up gives 1 and Down gives 5, the gap
                        // after row 4. At the ends it leaves the range of gaps: -1 above the first
                        // row, and the row count plus 1 below the last.
                        move_target_ = key->wVKey == VK_UP ? rows.front() - 1 : rows.back() + 2;
                        send(id, platform::Event::Move);
                    }
                }
            } else if (notice->code == LVN_BEGINDRAG) {
                if (control(id) != nullptr && (control(id)->flags & platform::kReorder)) {
                    dragged_list_ = id;
                    // With the mouse captured, the release comes to this window's WM_LBUTTONUP
                    // wherever it happens, even outside the form. An id of 0 in dragged_list_
                    // means that no drag is going on.
                    SetCapture(window_);
                }
            }
            return 0;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wparam), code = HIWORD(wparam);
            // The kind is tested before the code because the numbers overlap: LBN_SELCHANGE and
            // CBN_SELCHANGE are both 1, and a list box's notice would otherwise be handled as a
            // combo box's.
            if (control(id) != nullptr && control(id)->kind == platform::Kind::List) {
                if (code == LBN_DBLCLK) send(id, platform::Event::Click);
                if (code == LBN_SELCHANGE) send(id, platform::Event::Change);
            } else if (code == EN_CHANGE || code == CBN_EDITCHANGE) {
                send(id, platform::Event::Change);
            } else if (code == CBN_SELCHANGE) {
                // The text field takes the chosen entry only after this notice.
                HWND combo = GetDlgItem(window_, id);
                LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                const bool list_only =
                    control(id) != nullptr && (control(id)->flags & platform::kListOnly);
                // The entry is written into the text field by hand, so that a handler of Change
                // which reads text(id) gets the new choice and not the text before it. A drop-down
                // list has no field to write to.
                if (chosen != CB_ERR && !list_only) {
                    std::wstring entry(static_cast<std::size_t>(
                                           SendMessageW(combo, CB_GETLBTEXTLEN, chosen, 0)) + 1, L'\0');
                    SendMessageW(combo, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(entry.data()));
                    SetWindowTextW(combo, entry.c_str());
                }
                send(id, platform::Event::Change);
            } else if (control(id) != nullptr && control(id)->kind == platform::Kind::Link) {
                // The static control notifies on press (STN_CLICKED is 0, as BN_CLICKED); the
                // link's click is the release over it, sent from control_procedure.
            } else if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
                // Enter and Escape, from the dialog manager.
                const unsigned flag = id == IDOK ? platform::kDefaultButton : platform::kCancelButton;
                // The dialog manager always sends IDOK or IDCANCEL, whatever ids the layout uses;
                // the flag finds the button that is meant, and it gets a Click as if pressed.
                // Without such a button Escape does nothing, while Enter is reported with the
                // control it was typed in.
                for (const auto& c : logic_->layout().controls) {
                    if (c.flags & flag) {
                        send(c.id, platform::Event::Click);
                        return 0;
                    }
                }
                if (id == IDOK) {
                    // The focus may be in a window inside a control, such as a combo box's text
                    // field. Climbing to the direct child of the form gives the window that has
                    // the layout's id; with no focus in the form the id is 0.
                    HWND focus = GetFocus();
                    while (focus != nullptr && GetParent(focus) != window_) focus = GetParent(focus);
                    send(focus != nullptr ? GetDlgCtrlID(focus) : 0, platform::Event::Enter);
                }
            } else if (code == BN_CLICKED) {
                send(id, platform::Event::Click);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            if (dragged_list_ != 0) {
                // The id is copied and cleared before the capture is released: ReleaseCapture()
                // sends WM_CAPTURECHANGED at once, and that handler sets dragged_list_ to 0.
                const int id = dragged_list_;
                dragged_list_ = 0;
                ReleaseCapture();
                drop_rows(id, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
                return 0;
            }
            break;
        case WM_CAPTURECHANGED:
            dragged_list_ = 0;  // the drag was cut off: nothing moves
            break;
        case WM_CLOSE:
            // The default handling would destroy the window. Here the close box is only a request,
            // and the form stays until the logic calls close().
            send(0, platform::Event::CloseBox);
            return 0;
        case WM_TIMER:
            send(0, platform::Event::Timer);
            return 0;
        case kDestroyLater:
            // This call reaches WM_NCDESTROY in procedure() before it returns, and the form is
            // deleted there. No member may be used after it.
            DestroyWindow(window_);
            return 0;
        case WM_CTLCOLORSTATIC: {
            HWND child = reinterpret_cast<HWND>(lparam);
            const platform::Control* c = control(GetDlgCtrlID(child));
            // Labels stand on the dialog's face colour; the link has its own text colour.
            HDC dc = reinterpret_cast<HDC>(wparam);
            if (c != nullptr && c->kind == platform::Kind::Link) SetTextColor(dc, colour_ref(link_colour_));
            SetBkMode(dc, TRANSPARENT);
            // The system owns this brush, so it can be fetched for each painting and is never to
            // be deleted.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_SIZE:
            // A minimised window reports a size of 0 by 0, which would squeeze the controls that
            // follow the frame.
            if (wparam != SIZE_MINIMIZED) place_controls(LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_GETMINMAXINFO: {
            // Never smaller than the layout.
            const platform::Layout& layout = logic_->layout();
            if (layout.frame != platform::Frame::Resizable) break;
            // A layout without a least size of its own may not shrink below its normal one. The
            // limit Windows wants includes the frame, so the same addition as in open() follows,
            // with the window's present styles.
            RECT least{0, 0, scale(layout.least_width > 0 ? layout.least_width : layout.width),
                       scale(layout.least_height > 0 ? layout.least_height : layout.height)};
            AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
            return 0;
        }
        case WM_DPICHANGED:
            // Moved to a screen of another scaling: the same layout at that scaling.
            change_dpi(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_NCHITTEST: {
            LRESULT hit = DefWindowProcW(window_, message, wparam, lparam);
            // A title bar that counts as nowhere cannot be taken hold of, so the window is not
            // dragged by it.
            if (hit == HTCAPTION && logic_->layout().frame == platform::Frame::Unmovable)
                return HTNOWHERE;
            return hit;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

// Each character at the place the font's measurements give it, so that the underline, drawn as
// long as the text measures, ends where the last character does. (Drawn as a plain label, the
// characters may sit closer than measured: under Wine the underline then ran 9 pixels past.)
void FormWindow::draw_link(HWND link, HDC dc) const {
    const int length = GetWindowTextLengthW(link);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(link, text.data(), length + 1);
    RECT area;
    GetClientRect(link, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)));
    // One place more than there are characters, so that an empty text still has arrays to point
    // to.
    std::vector<int> ends(static_cast<std::size_t>(length) + 1), advances(ends.size());
    SIZE size;
    GetTextExtentExPointW(dc, text.c_str(), length, INT_MAX, nullptr, ends.data(), &size);
    // The measurement gives where each character ends, the drawing wants how far each one
    // advances: ends of 7, 12 and 20 become advances of 7, 5 and 8.
    for (int i = 0, start = 0; i < length; start = ends[static_cast<std::size_t>(i)], ++i)
        advances[static_cast<std::size_t>(i)] = ends[static_cast<std::size_t>(i)] - start;
    SetTextColor(dc, colour_ref(link_colour_));
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 0, 0, ETO_CLIPPED, &area, text.c_str(), static_cast<UINT>(length), advances.data());
    SelectObject(dc, old_font);
}

void FormWindow::set_title(const std::string& title) { SetWindowTextW(window_, wide(title).c_str()); }

std::string FormWindow::text(int id) const {
    HWND child = GetDlgItem(window_, id);
    // The buffer has room for the closing zero. The length told beforehand may be larger than the
    // text, so the string is then cut to the number of characters actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

void FormWindow::set_text(int id, const std::string& text) {
    HWND child = GetDlgItem(window_, id);
    const platform::Control* c = control(id);
    if (c != nullptr && c->kind == platform::Kind::Combo && (c->flags & platform::kListOnly)) {
        // A drop-down list shows its selected item; selecting sends no notice.
        const LRESULT item = SendMessageW(child, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(wide(text).c_str()));
        // A text that is not among the items leaves the selection as it was. The search does not
        // tell upper case from lower.
        if (item != CB_ERR) SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        return;
    }
    // An edit box reports this as EN_CHANGE before the call returns, and handle() sends
    // Event::Change for it. A handler of Change that sets the text of its own box is thus entered
    // again from within.
    SetWindowTextW(child, wide(text).c_str());
}

// For a list with columns each call announces the new count and repaints, so many rows are better
// given at once with set_items(). The other lists and the combo boxes store the item themselves.
void FormWindow::add_item(int id, const std::string& item) {
    if (has_columns(id)) {
        held_rows(id).push_back(item);
        return show_row_count(id);
    }
    const platform::Control* c = control(id);
    const bool list = c != nullptr && c->kind == platform::Kind::List;
    HWND child = GetDlgItem(window_, id);
    SendMessageW(child, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wide(item).c_str()));
    if (list) widen_list_for(child, item);
}

void FormWindow::set_item(int id, int index, const std::string& item) {
    HWND child = GetDlgItem(window_, id);
    if (has_columns(id)) {
        std::vector<std::string>& rows = held_rows(id);
        if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
        rows[static_cast<std::size_t>(index)] = item;
        last_row_at_ = {-1, 0};
        SendMessageW(child, LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
        return;
    }
    const bool several = is_multi_select(id);
    // A list box cannot change an item's text: the item is deleted and inserted again, which loses
    // its selection. What was selected is therefore read before and put back after; the single
    // selection and the several ones need different messages for it.
    const LRESULT selected = SendMessageW(child, LB_GETCURSEL, 0, 0);
    const LRESULT caret = SendMessageW(child, LB_GETCARETINDEX, 0, 0);
    const LRESULT was_selected = SendMessageW(child, LB_GETSEL, static_cast<WPARAM>(index), 0);
    // Redrawn once, not item by item.
    SendMessageW(child, WM_SETREDRAW, FALSE, 0);
    SendMessageW(child, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageW(child, LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(wide(item).c_str()));
    if (several) {
        // Greater than zero, because an error is -1 and would pass a plain test for not zero. The
        // other rows keep their selection by themselves, as they move up one place and back again.
        if (was_selected > 0) SendMessageW(child, LB_SETSEL, TRUE, index);
        if (caret != LB_ERR) SendMessageW(child, LB_SETCARETINDEX, static_cast<WPARAM>(caret), FALSE);
    } else if (selected != LB_ERR) {
        SendMessageW(child, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    SendMessageW(child, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(child, nullptr, TRUE);
    widen_list_for(child, item);
}

// Long lines scroll sideways rather than being cut.
void FormWindow::widen_list_for(HWND list, const std::string& item) {
    HDC dc = GetDC(list);
    // A fresh device context has the system's font; measuring must use the one the list draws
    // with.
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE extent{};
    const std::wstring text = wide(item);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    const LRESULT wide_now = SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0);
    // The extent only grows. At 96 dpi a text of 300 pixels needs 308: an extent of 250 is raised
    // to that, one of 400 stays for the longer line that set it.
    if (extent.cx + scale(8) > wide_now)
        SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent.cx + scale(8)), 0);
}

bool FormWindow::is_multi_select(int id) const {
    const platform::Control* c = control(id);
    return c != nullptr && c->kind == platform::Kind::List && (c->flags & platform::kMultiSelect);
}

// The selected row, or -1 for none; with several selected it is the topmost, as selected_items()
// lists them from top to bottom.
int FormWindow::selected(int id) const {
    if (is_multi_select(id) || has_columns(id)) {
        const std::vector<int> items = selected_items(id);
        return items.empty() ? -1 : items.front();
    }
    const LRESULT index = SendMessageW(GetDlgItem(window_, id), LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

std::vector<int> FormWindow::selected_items(int id) const {
    if (has_columns(id)) {
        HWND list = GetDlgItem(window_, id);
        std::vector<int> items;
        // Each search starts after the row given, so -1 begins at the top. With rows 2 and 5
        // selected the answers are 2, 5 and then -1, which ends the loop.
        for (LRESULT at = -1; (at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(at),
                                                 LVNI_SELECTED)) >= 0;)
            items.push_back(static_cast<int>(at));
        return items;
    }
    // selected() and this method call each other, but never in a circle: selected() comes here
    // only for lists with columns or several selections, and those do not reach this call.
    if (!is_multi_select(id)) {
        const int index = selected(id);
        return index < 0 ? std::vector<int>{} : std::vector<int>{index};
    }
    HWND list = GetDlgItem(window_, id);
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return {};
    std::vector<int> items(static_cast<std::size_t>(count));
    const LRESULT got = SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                     reinterpret_cast<LPARAM>(items.data()));
    items.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return items;
}

// An index below 0 clears the selection. A list box with several selections does not accept
// LB_SETCURSEL, so there the old selection is removed and the row selected and given the caret in
// separate steps.
void FormWindow::select(int id, int index) {
    HWND list = GetDlgItem(window_, id);
    if (has_columns(id)) return select_items(id, index < 0 ? std::vector<int>{} : std::vector<int>{index});
    if (!is_multi_select(id)) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return;
    }
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    if (index < 0) return;
    SendMessageW(list, LB_SETSEL, TRUE, index);
    SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
}

void FormWindow::select_items(int id, const std::vector<int>& indexes) {
    HWND list = GetDlgItem(window_, id);
    if (!has_columns(id)) {
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        for (int index : indexes) SendMessageW(list, LB_SETSEL, TRUE, index);
        return;
    }
    // The mask names the two bits that each message may change. The first message, with both bits
    // zero and -1 for all items, clears the old selection; the rows wanted are then set one by
    // one.
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        // The first one has the focus, and is scrolled into view.
        state.state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(indexes[i]),
                     reinterpret_cast<LPARAM>(&state));
    }
    if (!indexes.empty()) SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(indexes.front()), FALSE);
}

// One value for the whole form, whichever list is asked. It belongs to the ColumnClick being
// handled and is overwritten by the next.
int FormWindow::clicked_column(int) const { return clicked_column_; }

bool FormWindow::is_checked(int id) const {
    return SendMessageW(GetDlgItem(window_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK sends no BN_CLICKED, so the logic gets no Click for a change it makes itself.
void FormWindow::set_checked(int id, bool checked) {
    SendMessageW(GetDlgItem(window_, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Turns the place of a drop into the gap that the rows are to go to and sends Move. The place
// arrives in the form's coordinates, since the form held the mouse, and is first converted to the
// list's.
void FormWindow::drop_rows(int id, POINT at) {
    HWND list = GetDlgItem(window_, id);
    MapWindowPoints(window_, list, &at, 1);
    LVHITTESTINFO hit{};
    hit.pt = at;
    const int row = static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const int count = static_cast<int>(row_count(id));
    if (row >= 0) {
        RECT area{};
        // The left field tells LVM_GETITEMRECT which rectangle is wanted and is then overwritten
        // with the answer. For row 3 from 40 to 60, a drop at 49 compares 98 with 100 and gives
        // gap 3; one at 50 reaches 100 and gives gap 4.
        area.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
        // The lower half of a row: after it.
        move_target_ = row + (at.y * 2 >= area.top + area.bottom ? 1 : 0);
    } else {
        RECT client{};
        GetClientRect(list, &client);
        move_target_ = at.y < client.top + scale(20) ? 0 : count;  // over the header: the top
    }
    send(id, platform::Event::Move);
}

// Clears the arrow on all headers and sets it on one, so no earlier mark is left; a column that
// does not exist leaves none marked. The format is read first and only the two arrow bits change,
// which keeps the alignment.
void FormWindow::mark_sorted_column(int id, int column, bool rising) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(GetDlgItem(window_, id), LVM_GETHEADER, 0, 0));
    const LRESULT count = SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column) item.fmt |= rising ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

// The link colour is one for the whole form; the id only says which control is repainted.
// UpdateWindow() has it painted at once, without waiting until the message queue is empty.
void FormWindow::set_colour(int id, std::uint32_t rgb) {
    link_colour_ = rgb;
    InvalidateRect(GetDlgItem(window_, id), nullptr, TRUE);
    UpdateWindow(GetDlgItem(window_, id));
}

void FormWindow::set_underline(int id) {
    if (underlined_ == nullptr) underlined_ = make_font(true);
    // Remembered so that change_dpi() gives this control the underlined font again when it
    // replaces the fonts.
    underlined_id_ = id;
    SendMessageW(GetDlgItem(window_, id), WM_SETFONT, reinterpret_cast<WPARAM>(underlined_), TRUE);
}

// Only loads the cursor; it appears after use_loaded_cursor(). When the file cannot be loaded the
// result is false and the usual cursor stays. The form destroys it at its end.
bool FormWindow::load_cursor(int, const std::string& path) {
    loaded_cursor_ = LoadCursorFromFileW(system_path(path).c_str());
    return loaded_cursor_ != nullptr;
}

void FormWindow::use_loaded_cursor(int id) {
    use_loaded_cursor_ = true;
    // Windows asks for a cursor only when the mouse moves. If the pointer already rests on the
    // control, the cursor is set here, or it would stay the old one until the next move.
    if (loaded_cursor_ != nullptr) {
        POINT at;
        GetCursorPos(&at);
        if (WindowFromPoint(at) == GetDlgItem(window_, id)) SetCursor(loaded_cursor_);
    }
}

// At the window's scaling, with the picture's light grey (192, 192, 192) shown in the dialog's
// face colour, so that a logo drawn on that grey stands on the dialog without a square of its own.
HBITMAP FormWindow::load_picture(const std::string& path) const {
    const std::wstring file = system_path(path);
    constexpr UINT kOptions = LR_LOADFROMFILE | LR_LOADMAP3DCOLORS;
    auto picture = static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, kOptions));
    // At other scalings the first loading serves only to learn the picture's size: one of 200 by
    // 50 is let go and loaded again at 300 by 75 for 144 dpi. The caller owns the bitmap returned,
    // or gets null if the file cannot be read.
    if (picture == nullptr || dpi_ == 96) return picture;
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    DeleteObject(picture);
    return static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, scale(size.bmWidth),
                                           scale(size.bmHeight), kOptions));
}

bool FormWindow::show_picture(int id, const std::string& path) {
    // Looking up a new key puts a null into the map, which is why a failed loading erases it
    // again. Pictures are kept per path and scaling until the form ends, so showing one again
    // reads no file. After a failure the control goes on showing what it had.
    HBITMAP& picture = pictures_[{path, dpi_}];
    if (picture == nullptr) picture = load_picture(path);
    if (picture == nullptr) {
        pictures_.erase({path, dpi_});
        return false;
    }
    // The control hands back the picture it showed before, which is one of ours.
    SendMessageW(GetDlgItem(window_, id), STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(picture));
    return true;
}

void FormWindow::set_timer(int milliseconds) {
    if (milliseconds > 0)
        SetTimer(window_, kTimerId, static_cast<UINT>(milliseconds), nullptr);
    else
        KillTimer(window_, kTimerId);
}

std::string FormWindow::choose_file(const std::string& title, const std::string& initial_name,
                                    const std::string& filter, int filter_index,
                                    const std::string& initial_dir) {
    // The filter's '|' separators become the zeros the dialog expects, ending in two.
    std::wstring filters = wide(filter);
    // "Text|*.txt" thus becomes two strings, each closed by a zero, and the empty string after
    // them ends the list.
    for (wchar_t& c : filters)
        if (c == L'|') c = L'\0';
    filters.append(2, L'\0');
    // Room for the longest path the system allows.
    std::wstring file = wide(initial_name);
    file.resize(32768, L'\0');
    const std::wstring folder = wide(initial_dir), caption = wide(title);
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window_;
    request.lpstrFilter = filters.c_str();
    // Filters are counted from 1.
    request.nFilterIndex = static_cast<DWORD>(filter_index);
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrInitialDir = folder.c_str();
    request.lpstrTitle = caption.c_str();
    request.Flags = OFN_HIDEREADONLY;
    // Cancelling and failing both give the empty string. The dialog runs a message loop of its
    // own, so the form's timer events keep arriving while it is open.
    if (!GetOpenFileNameW(&request)) return "";
    // Through c_str(), so that the string ends at the first zero; the buffer itself is 32768
    // characters long whatever was chosen.
    return narrow(file.c_str());
}

void FormWindow::set_items(int id, std::vector<std::string> items) {
    HWND list = GetDlgItem(window_, id);
    if (control(id) != nullptr && control(id)->kind == platform::Kind::Combo) {
        // Emptying a combo box also empties its text field, so what the user typed is kept and put
        // back. A drop-down list has no such text and is left with nothing selected.
        const std::string kept = text(id);
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : items)
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
        if (!(control(id)->flags & platform::kListOnly)) SetWindowTextW(list, wide(kept).c_str());
        return;
    }
    // Drawn once, when all are in.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    if (has_columns(id)) {
        // The rows are new: none stays selected by its place.
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        // A source left here would still go before the new rows in row_count() and cell_text().
        list_sources_.erase(id);
        list_rows_[id] = std::move(items);
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        return show_row_count(id);
    } else {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& item : items)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

std::string FormWindow::choose_folder(const std::string& title) {
    const std::wstring caption = wide(title);
    BROWSEINFOW request{};
    request.hwndOwner = window_;
    request.lpszTitle = caption.c_str();
    request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // The dialog's new style needs COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&request);
    std::string folder;
    if (chosen != nullptr) {
        std::wstring path(32768, L'\0');
        // An entry that has no path in the file system leaves the folder empty, the same answer as
        // for a cancelled dialog. The chosen entry belongs to the caller and is freed in either
        // case.
        if (SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), 0))
            folder = narrow(path.c_str());
        CoTaskMemFree(chosen);
    }
    // Only a successful start of COM is to be balanced. If the thread already uses COM in another
    // mode the start fails, and ending it here would take it from those who started it.
    if (SUCCEEDED(com)) CoUninitialize();
    return folder;
}

// In layout pixels, like column_widths(), so that the numbers mean the same at each scaling: 600
// pixels at 144 dpi are told as 400.
std::pair<int, int> FormWindow::client_size() const {
    RECT client;
    GetClientRect(window_, &client);
    return {unscale(client.right), unscale(client.bottom)};
}

std::vector<int> FormWindow::column_widths(int id) const {
    std::vector<int> widths;
    const platform::Control* c = control(id);
    if (c == nullptr) return widths;
    for (std::size_t column = 0; column < c->columns.size(); ++column)
        widths.push_back(unscale(static_cast<int>(
            SendMessageW(GetDlgItem(window_, id), LVM_GETCOLUMNWIDTH, column, 0))));
    return widths;
}

void FormWindow::hide() { ShowWindow(window_, SW_HIDE); }

// The logic calls this from its own handlers. DestroyWindow() would delete the form, and the logic
// with it, while that handler is still running; a posted message is taken up only after it has
// returned to the message loop.
void FormWindow::close() {
    // Destroyed once the handler that asked has returned.
    KillTimer(window_, kTimerId);
    // Set before the window is hidden, as hiding moves the focus and may cause notices that the
    // logic should no longer see.
    closing_ = true;
    ShowWindow(window_, SW_HIDE);
    PostMessageW(window_, kDestroyLater, 0, 0);
}

// Also brings back a form that hide() has hidden or the user has minimised.
void FormWindow::bring_to_front() {
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
}

// Meant for the message loop, before a message is dispatched; true means it has been dealt with
// and must not be dispatched as well. The class name is compared first because other windows may
// keep something else in their user data, which would be taken for a form here.
bool FormWindow::pre_translate(MSG& message) {
    if (message.hwnd == nullptr) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    wchar_t name[32];
    if (root == nullptr || GetClassNameW(root, name, 32) == 0 || std::wstring(name) != kFormClass)
        return false;
    auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    // The search keys come before the dialog manager, which handles Tab, Enter and Escape and
    // dispatches the other messages to their windows itself.
    if (form != nullptr && form->take_find_key(message)) return true;
    return IsDialogMessageW(root, &message) != 0;
}

const platform::Control* FormWindow::find_box() const {
    for (const auto& c : logic_->layout().controls)
        if (c.flags & platform::kFindBox) return &c;
    return nullptr;
}

// Two ways into the search box: Ctrl+F from anywhere in the form, and typing in a list. Control
// characters, which lie below the space, and 0x7f are not taken, so Ctrl+A in a list does not end
// up as text. A form without such a box takes no keys.
bool FormWindow::take_find_key(const MSG& message) {
    const platform::Control* box = find_box();
    if (box == nullptr) return false;
    HWND edit = GetDlgItem(window_, box->id);
    // Alt must not be down: AltGr counts as Ctrl and Alt together, and a character typed with it
    // would otherwise be mistaken for Ctrl+F.
    if (message.message == WM_KEYDOWN && message.wParam == 'F' && GetKeyState(VK_CONTROL) < 0 &&
        GetKeyState(VK_MENU) >= 0) {
        SetFocus(edit);
        // The whole text is selected, so that typing replaces the last search.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        return true;
    }
    // A character typed in a list goes on in the search box, as a search there.
    if (message.message != WM_CHAR || message.wParam < L' ' || message.wParam == 0x7f) return false;
    // Only lists give their characters away; an edit box needs them for itself.
    const platform::Control* typed_in = control(GetDlgCtrlID(message.hwnd));
    if (typed_in == nullptr || typed_in->kind != platform::Kind::List ||
        GetAncestor(message.hwnd, GA_ROOT) != window_)
        return false;
    SetFocus(edit);
    const int end = GetWindowTextLengthW(edit);
    // The caret goes to the end so that the character is added and replaces nothing: with "ab" in
    // the box, a typed c makes "abc". The edit box then reports the change as if the user had
    // typed there.
    SendMessageW(edit, EM_SETSEL, end, end);
    SendMessageW(edit, WM_CHAR, message.wParam, message.lParam);
    return true;
}

}  // namespace platform::win32
