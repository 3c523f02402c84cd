// Forms on the GTK 4 desktop: each table of controls becomes a window with the controls placed
// where the table says (scaled), and GTK's signals become the logic's events.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/form.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/row_model.h"
#include "platform/platform.h"

namespace platform {

namespace gtk {

namespace {

// Tighter padding than the theme's, so that the tables' controls keep their proportions; the
// theme's colours (light or dark) stay as they are.
constexpr const char* kFormStyle =
    "window.reelrun-form entry, window.reelrun-form button, window.reelrun-form combobox button,"
    " window.reelrun-form dropdown button { min-height: 0; padding-top: 1px; padding-bottom: 1px; }"
    " window.reelrun-form button { padding-left: 6px; padding-right: 6px; }"
    " window.reelrun-form frame > label { font-weight: bold; }";

// The flag is set before the work, so however many forms are built the style is added once per
// run. It applies to the whole display, and the "window.reelrun-form" selectors keep it to windows
// that build has given that class.
void load_style_once() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, kFormStyle, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(style),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A button's text with its access key marked as GTK marks it: the tables mark it as Windows does,
// "&" before the letter and "&&" for the character itself.
std::string with_gtk_mnemonic(const std::string& text) {
    // "&Save_as" becomes "_Save__as" and "Cut && paste" becomes "Cut & paste". A literal
    // underscore must be doubled, or GTK would take it for an access key mark. Form::text undoes
    // this for buttons, so a change here needs its counterpart there.
    std::string marked;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '_') {
            marked += "__";
        } else if (text[at] == '&') {
            // The length check comes first, so an "&" at the very end is not read past and counts
            // as a single mark. For a pair, the extra step of `at` skips the second "&", which
            // would otherwise be taken for a mark of its own.
            if (at + 1 < text.size() && text[at + 1] == '&') {
                marked += '&';
                ++at;
            } else {
                marked += '_';
            }
        } else {
            marked += text[at];
        }
    }
    return marked;
}

// A text colour that the tables chose for a light dialog, as it reads on the label's theme: on a
// dark theme (light text) it keeps its hue and comes two thirds of the way to white, or a dark
// blue link would hardly show on the dark background.
std::uint32_t readable_on_theme(GtkWidget* label, std::uint32_t rgb) {
    // The label's own text colour tells the theme: its channels run from 0 to 1, and the weighted
    // sum is their luminance. Dark text (below 0.5) means a light background, for which the
    // table's colour was chosen, so it is returned unchanged.
    GdkRGBA text;
    gtk_style_context_get_color(gtk_widget_get_style_context(label), &text);
    const double text_luminance = 0.2126 * text.red + 0.7152 * text.green + 0.0722 * text.blue;
    if (text_luminance < 0.5) return rgb;
    std::uint32_t lighter = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t part = (rgb >> shift) & 0xFF;
        // Each channel moves 65 hundredths of its distance to 0xFF: 0x00 gives 0 + 255 * 65 / 100
        // = 165 (0xA5), while 0xFF stays. Pure blue 0x0000FF becomes 0xA5A5FF. The result cannot
        // pass 0xFF, so no channel spills into the next.
        lighter |= (part + (0xFF - part) * 65 / 100) << shift;
    }
    return lighter;
}

// GTK's order of a dialog's buttons, where Windows has OK first: in the row of the default
// button, from it on to the right, the other buttons first, then Cancel, and the default button
// last, at the right. Each button's new left edge, by its id.
std::map<int, int> gtk_button_places(const Layout& layout) {
    const Control* ok = nullptr;
    for (const Control& c : layout.controls)
        if (c.kind == Kind::Button && (c.flags & kDefaultButton)) ok = &c;
    // An empty map tells build to keep the table's own places. That is the answer for a window
    // without a default button and for a resizable one.
    if (ok == nullptr || layout.frame == Frame::Resizable) return {};
    std::vector<const Control*> row;
    for (const Control& c : layout.controls)
        if (c.kind == Kind::Button && c.top == ok->top && c.left >= ok->left) row.push_back(&c);
    std::sort(row.begin(), row.end(), [](const Control* a, const Control* b) { return a->left < b->left; });
    // `ok` meets the row's own condition, so it is in `row` as well. The two loops leave it out
    // and it is appended afterwards, which makes `order` exactly as long as `row`.
    std::vector<const Control*> order;
    for (const Control* c : row)
        if (c != ok && !(c->flags & kCancelButton)) order.push_back(c);
    for (const Control* c : row)
        if (c != ok && (c->flags & kCancelButton)) order.push_back(c);
    order.push_back(ok);
    std::map<int, int> places;
    // The left edges stay as a set and are dealt out anew. With OK at 100, Cancel at 200 and Help
    // at 300, the order is Help, Cancel, OK, so Help gets 100, Cancel 200 and OK 300. A button
    // takes its width along, since just the left edge changes.
    for (std::size_t i = 0; i < row.size(); ++i) places[order[i]->id] = row[i]->left;
    return places;
}

class Form;
// The lookup from a FormId to its form, without ownership. open_form enters a form and close takes
// it out, so an id that is not found here belongs to a window that is gone.
std::map<FormId, Form*>& open_forms() {
    static std::map<FormId, Form*> forms;
    return forms;
}

// One open window: it owns the logic, and is itself created with new in open_form and deleted by
// an idle callback that close sets up. GTK's signals reach it through Bindings, and its calls of
// the logic's on_event go through send, which decides whether an event is passed on. build must
// run before load or any method that uses window_.
class Form : public FormView {
public:
    Form(std::unique_ptr<FormLogic> logic, FormId id) : logic_(std::move(logic)), id_(id) {}

    void build(bool main_window);
    void load() { logic_->on_load(*this); }
    GtkWidget* window() const { return window_; }

    // ---- FormView
    void set_title(const std::string& title) override {
        gtk_window_set_title(GTK_WINDOW(window_), shown_text(title).c_str());
    }
    std::string text(int id) const override;
    void set_text(int id, const std::string& text) override;
    void add_item(int id, const std::string& item) override;
    void set_item(int id, int index, const std::string& item) override;
    // selected_items returns its rows in ascending order, so the front one is the topmost selected
    // row, whatever order the user picked them in.
    int selected(int id) const override {
        const std::vector<int> rows = selected_items(id);
        return rows.empty() ? -1 : rows.front();
    }
    std::vector<int> selected_items(int id) const override;
    void select(int id, int index) override { select_items(id, {index}); }
    void select_items(int id, const std::vector<int>& indexes) override;
    // One value serves the whole window, so the id is not looked at: it is the column of the
    // latest header click in any of its lists, and -1 before the first. It is meant to be read
    // while handling ColumnClick.
    int clicked_column(int) const override { return clicked_column_; }
    int move_target(int) const override { return move_target_; }
    // An unknown id, or the id of another kind of control, counts as not ticked.
    bool is_checked(int id) const override {
        GtkWidget* shown = widget(id);
        return shown != nullptr && GTK_IS_CHECK_BUTTON(shown) && gtk_check_button_get_active(GTK_CHECK_BUTTON(shown));
    }
    void set_checked(int id, bool checked) override {
        GtkWidget* shown = widget(id);
        if (shown == nullptr || !GTK_IS_CHECK_BUTTON(shown)) return;
        // Changing the tick makes GTK emit "toggled", which is bound to Click. While quiet_ is
        // set, send drops that event, so the logic hears the user's clicks and not its own
        // changes.
        quiet_ = true;
        gtk_check_button_set_active(GTK_CHECK_BUTTON(shown), checked);
        quiet_ = false;
    }
    // A kReorder list's selection to move before `target`.
    void ask_move(int id, int target) {
        // The target is stored before the event goes out, because the logic asks for it with
        // move_target from inside its handler.
        move_target_ = target;
        send(id, Event::Move);
    }
    void mark_sorted_column(int id, int column, bool rising) override;
    void set_colour(int id, std::uint32_t rgb) override;
    void set_underline(int id) override;
    bool load_cursor(int id, const std::string& path) override;
    void use_loaded_cursor(int id) override;
    bool show_picture(int id, const std::string& path) override;
    void set_timer(int milliseconds) override;
    std::string choose_file(const std::string& title, const std::string& initial_name,
                            const std::string& filter, int filter_index,
                            const std::string& initial_dir) override;
    void set_items(int id, std::vector<std::string> items) override;
    void set_row_source(int id, ListRows rows) override;
    // Hands a list's model new rows (`change`), apart from its view, which takes them in one step.
    void replace_rows(int id, const std::function<void(GtkTreeModel*)>& change);
    std::string choose_folder(const std::string& title) override;
    std::pair<int, int> client_size() const override;
    std::vector<int> column_widths(int id) const override;
    void hide() override { gtk_widget_set_visible(window_, FALSE); }
    void close() override;
    void bring_to_front() override { gtk_window_present(GTK_WINDOW(window_)); }

    // The gate between GTK and the logic. The acting window is set for the length of the handler,
    // so a message box opened by it stands over this form. run_guarded catches standard exceptions
    // and ends the program after showing them, as they must not travel through GTK's C code.
    void send(int id, Event event) {
        // A form stays in memory for a while after close, and signals can still arrive. A handler
        // that closes the window on MouseUp, for example, is followed by a Click from the same
        // release, which is dropped here.
        if (closing_ || quiet_) return;
        const ActingWindow acting(GTK_WINDOW(window_));
        run_guarded([&] { logic_->on_event(id, event); });
    }
    // Enter: the default button's click, or the logic's Enter for the focused control.
    void press_enter();
    // Ctrl+F, or a character typed in a list, for the window's search box: TRUE when taken.
    gboolean take_find_key(guint key, GdkModifierType state);
    // Escape: the cancel button's click.
    void press_escape();

private:
    // What a GTK callback needs to know, packed behind the single data pointer that a signal
    // passes: the form, the control's id and, where they matter, the column and the event to send.
    struct Binding {
        Form* form;
        int id;
        int column = 0;
        Event event = Event::Click;
    };
    Binding* bind(int id, int column = 0, Event event = Event::Click) {
        // Each Binding has its own allocation, so its address stays the same when the vector
        // grows. GTK holds that bare address, and it must hold until the form is deleted, which is
        // when bindings_ frees them.
        bindings_.push_back(std::make_unique<Binding>(Binding{this, id, column, event}));
        return bindings_.back().get();
    }
    // The control's `event` whenever `object` emits `signal`, one of those that carry nothing
    // beyond the object ("clicked", "changed"); a header's click names its column first.
    void send_on(gpointer object, const char* signal, int id, Event event, int column = 0) {
        // The callback has two parameters, the object and the data. A signal with further
        // arguments would pass something else in the second place, and it would be taken for a
        // Binding. Such signals are connected with callbacks of their own elsewhere in this class.
        g_signal_connect(object, signal, G_CALLBACK(+[](gpointer, gpointer data) {
                             auto* b = static_cast<Binding*>(data);
                             if (b->event == Event::ColumnClick) b->form->clicked_column_ = b->column;
                             b->form->send(b->id, b->event);
                         }),
                         bind(id, column, event));
    }
    // Searches the table in its order, so the first control with the id counts; null when there is
    // none. It gives the description, while widget(id) gives the GTK object.
    const Control* control(int id) const {
        for (const Control& c : logic_->layout().controls)
            if (c.id == id) return &c;
        return nullptr;
    }
    // For a list this is the tree view, and for a wrapped label the label, not the scroller around
    // it. Callers can therefore cast by the control's kind. Null for an unknown id.
    GtkWidget* widget(int id) const {
        auto found = widgets_.find(id);
        return found == widgets_.end() ? nullptr : found->second;
    }
    GtkWidget* make_control(const Control& c);
    // A resizable window's controls over a canvas that takes the window's room: each placed,
    // whenever the window is allocated, where its flags have it follow the canvas's edges.
    void build_resizable(const Layout& layout);
    static gboolean place_control(GtkOverlay*, GtkWidget* shown, GdkRectangle* place, gpointer form);
    // The chooser's answer: the chosen file's or folder's path, or empty.
    std::string run_chooser(GtkFileChooserNative* chooser);
    GtkWidget* make_list(const Control& c);
    void watch_mouse(GtkWidget* widget, int id);
    // Ctrl+Up, Ctrl+Down and a drag of its rows, for a kReorder list.
    void watch_reordering(GtkWidget* view, int id);
    static void drop_rows(GtkGestureDrag* gesture, double dx, double dy, gpointer data);
    void update_label_style(int id);

    std::unique_ptr<FormLogic> logic_;
    FormId id_;
    GtkWidget* window_ = nullptr;
    GtkWidget* canvas_ = nullptr;  // a resizable window's: its size is the client area's
    std::map<int, GtkWidget*> widgets_;        // the control's own widget (a list's tree view)
    // These pointers hold no reference of their own: the tree view keeps the model alive. Whoever
    // takes the model off its view must hold a reference meanwhile, as replace_rows does.
    std::map<int, GtkTreeModel*> list_rows_;  // a list's rows (row_model.h)
    // A missing entry comes into being on first use, with no colour and no underline. The colour
    // is kept as the logic gave it, and is fitted to the theme each time the style is built.
    std::map<int, std::pair<std::optional<std::uint32_t>, bool>> label_style_;  // colour, underline
    // Each holds one reference, given back when another cursor is loaded for the same control or
    // when the form closes.
    std::map<int, GdkCursor*> cursors_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    // GLib's source id, with 0 for no timer. The timer's callback holds a bare pointer to this
    // form, so close removes it.
    guint timer_ = 0;
    int clicked_column_ = -1;
    int move_target_ = -1;
    bool closing_ = false;
    bool quiet_ = false;  // changes made by the program itself, which send no event
};

// Labels and pictures have no "clicked" signal, so their mouse events are put together from a
// click gesture and a motion controller. One release sends MouseUp and then Click, in that order.
// The widget takes over both controllers, so they are not released here.
void Form::watch_mouse(GtkWidget* widget, int id) {
    GtkGesture* click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer data) {
                         auto* b = static_cast<Binding*>(data);
                         b->form->send(b->id, Event::MouseDown);
                     }),
                     bind(id));
    g_signal_connect(click, "released", G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer data) {
                         auto* b = static_cast<Binding*>(data);
                         b->form->send(b->id, Event::MouseUp);
                         b->form->send(b->id, Event::Click);
                     }),
                     bind(id));
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(click));
    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(+[](GtkEventControllerMotion*, double, double, gpointer data) {
                         auto* b = static_cast<Binding*>(data);
                         b->form->send(b->id, Event::MouseMove);
                     }),
                     bind(id));
    gtk_widget_add_controller(widget, motion);
}

namespace {

// The row of a tree view at a point of the widget, and whether the point is in its lower half;
// -1 below the last row.
std::pair<int, bool> row_at(GtkTreeView* view, double x, double y) {
    int bin_x = 0, bin_y = 0;
    // A tree view finds its rows in the coordinates of its scrolled content, without the headers.
    // Looking up the widget's own coordinates would give the wrong row once the list is scrolled
    // or shows headers.
    gtk_tree_view_convert_widget_to_bin_window_coords(view, static_cast<int>(x), static_cast<int>(y), &bin_x, &bin_y);
    GtkTreePath* path = nullptr;
    int cell_y = 0;
    if (!gtk_tree_view_get_path_at_pos(view, bin_x, bin_y, &path, nullptr, nullptr, &cell_y) || path == nullptr)
        return {-1, false};
    // No column is named, so the area has just its vertical place and height filled in, and the
    // height is all that is needed.
    GdkRectangle area{};
    gtk_tree_view_get_cell_area(view, path, nullptr, &area);
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    // Twice the offset is compared with the height, which avoids halving an odd number. In a row
    // 20 pixels high, offset 9 gives 18 and is the upper half, while offset 10 gives 20 and is the
    // lower.
    return {row, cell_y * 2 >= area.height};
}

// Where a list's selected rows go for Ctrl+Up (one above the first) or Ctrl+Down (one below
// the last), before they move.
int keyed_target(const std::vector<int>& selected, bool up) {
    // A target means "before this row", counted before anything moves. With rows 3 and 4 selected,
    // up gives 2, and down gives 4 + 2 = 6, which is just after row 5. At the ends it gives -1 or
    // one more than the count, unclamped, and the logic receives it so. `selected` must not be
    // empty.
    return up ? selected.front() - 1 : selected.back() + 2;
}

}  // namespace

void Form::drop_rows(GtkGestureDrag* gesture, double dx, double dy, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    double x = 0, y = 0;
    // GTK reports the end of a drag as a distance from its start, so both points are found by
    // adding dx and dy to the start point.
    gtk_gesture_drag_get_start_point(gesture, &x, &y);
    GtkTreeView* tree = GTK_TREE_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)));
    const int from = row_at(tree, x, y).first;
    // A move of a few pixels is a click that wavered.
    if (from < 0 || (dy < 8 && dy > -8)) return;
    // Only a drag that begins on a selected row moves anything. From another row it is ignored,
    // since the selection that would move is not what the user took hold of.
    const std::vector<int> selected = b->form->selected_items(b->id);
    if (std::find(selected.begin(), selected.end(), from) == selected.end()) return;
    const auto [to, lower] = row_at(tree, x + dx, y + dy);
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    const int count = model != nullptr ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
    // In a list of 5 rows, a drop on the upper half of row 2 gives 2 and on its lower half 3.
    // Where there is no row, a point above the widget's top gives 0, and any other gives the
    // count, 5, which means after the last.
    b->form->ask_move(b->id, to < 0 ? (y + dy < 0 ? 0 : count) : to + (lower ? 1 : 0));
}

void Form::watch_reordering(GtkWidget* view, int id) {
    GtkEventController* keys = gtk_event_controller_key_new();
    // The capture phase brings the key here before the tree view's own bindings, which use Ctrl
    // with the arrows to move the cursor.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state,
                                    gpointer data) -> gboolean {
                         if (!(state & GDK_CONTROL_MASK) || (key != GDK_KEY_Up && key != GDK_KEY_Down))
                             return FALSE;
                         auto* b = static_cast<Binding*>(data);
                         const std::vector<int> selected = b->form->selected_items(b->id);
                         if (!selected.empty()) b->form->ask_move(b->id, keyed_target(selected, key == GDK_KEY_Up));
                         // The key counts as handled even when nothing is selected, so it does not
                         // fall through to the view and move the cursor there.
                         return TRUE;
                     }),
                     bind(id));
    gtk_widget_add_controller(view, keys);
    // A drag from a selected row to another place moves the selection there.
    GtkGesture* drag = gtk_gesture_drag_new();
    // The whole drag is judged once, at its end, by drop_rows. Until then nothing is sent and no
    // row moves.
    g_signal_connect(drag, "drag-end", G_CALLBACK(drop_rows), bind(id));
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(drag));
}

// A list cell's whole text as its tooltip, for a text the column cuts short.
gboolean show_cell_tooltip(GtkWidget* widget, int x, int y, gboolean keyboard, GtkTooltip* tooltip,
                           gpointer) {
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    GtkTreeModel* model = nullptr;
    GtkTreePath* path = nullptr;
    // This call finds the row, for the pointer as well as for the keyboard, but not the column. A
    // second lookup by position below finds that. On FALSE no path has been handed over, so there
    // is nothing to free.
    if (!gtk_tree_view_get_tooltip_context(view, x, y, keyboard, &model, &path, nullptr)) return FALSE;
    int bin_x = 0, bin_y = 0;
    gtk_tree_view_convert_widget_to_bin_window_coords(view, x, y, &bin_x, &bin_y);
    GtkTreeViewColumn* column = nullptr;
    GtkTreePath* at = nullptr;
    gboolean shown = FALSE;
    if (gtk_tree_view_get_path_at_pos(view, bin_x, bin_y, &at, &column, nullptr, nullptr) && column != nullptr) {
        GList* columns = gtk_tree_view_get_columns(view);
        // The column's place in the view doubles as the model's column number. This holds because
        // make_list appends the columns in the model's order; a list whose columns could be
        // reordered would need another way to tell.
        const int place = g_list_index(columns, column);
        g_list_free(columns);
        const std::string text =
            place < 0 ? "" : model_cell(model, static_cast<std::size_t>(gtk_tree_path_get_indices(path)[0]), place);
        if (!text.empty()) {
            gtk_tooltip_set_text(tooltip, text.c_str());
            // Ties the tooltip to this one cell, so that GTK places it there and asks again when
            // the pointer moves on to another.
            gtk_tree_view_set_tooltip_cell(view, tooltip, path, column, nullptr);
            shown = TRUE;
        }
    }
    // Both paths belong to this function once they are filled in. `at` stays null when the point
    // hits no row, whereas `path` is set whenever the code gets this far.
    if (at != nullptr) gtk_tree_path_free(at);
    gtk_tree_path_free(path);
    return shown;
}

GtkWidget* Form::make_list(const Control& c) {
    // A list without columns is treated as a list of one column with its header hidden, so the
    // rest of the code has a single case to handle.
    const std::size_t columns = c.columns.empty() ? 1 : c.columns.size();
    GtkTreeModel* rows = new_row_model(static_cast<int>(columns));
    list_rows_[c.id] = rows;
    GtkWidget* view = gtk_tree_view_new_with_model(rows);
    // The view has taken its own reference, so this one is given up and the model lives as long as
    // the view shows it.
    g_object_unref(rows);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), !c.columns.empty());
    // What is typed in a list goes to the window's search box (kFindBox), not to a search of
    // the list's own.
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(view), FALSE);
    for (std::size_t column = 0; column < columns; ++column) {
        GtkCellRenderer* cell = gtk_cell_renderer_text_new();
        // Binds the cell's text to the model column of the same number, so the first cell of an
        // item appears under the first header, and so on.
        GtkTreeViewColumn* shown = gtk_tree_view_column_new_with_attributes(
            c.columns.empty() ? "" : c.columns[column].title, cell, "text", static_cast<int>(column),
            nullptr);
        if (!c.columns.empty()) {
            // A text cut short ends in "…"; its whole text is the cell's tooltip.
            g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            gtk_tree_view_column_set_resizable(shown, TRUE);
            gtk_tree_view_column_set_fixed_width(shown, scaled(c.columns[column].width));
            // Fixed-height mode, switched on below, requires fixed sizing of all the view's
            // columns. A list without columns gets neither.
            gtk_tree_view_column_set_sizing(shown, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_clickable(shown, TRUE);
            send_on(shown, "clicked", c.id, Event::ColumnClick, static_cast<int>(column));
        }
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), shown);
    }
    if (!c.columns.empty()) {
        // Every row as high as the first, so that only the rows in sight are ever measured.
        gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
        gtk_widget_set_has_tooltip(view, TRUE);
        g_signal_connect(view, "query-tooltip", G_CALLBACK(show_cell_tooltip), nullptr);
    }
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
    gtk_tree_selection_set_mode(selection, (c.flags & kMultiSelect) ? GTK_SELECTION_MULTIPLE
                                                                     : GTK_SELECTION_SINGLE);
    // Change stands for a new selection here. GTK may emit the signal even when the selection ends
    // up as it was, so a handler should read the selection rather than count events.
    send_on(selection, "changed", c.id, Event::Change);
    // A double-click on a row.
    g_signal_connect(view, "row-activated",
                     G_CALLBACK(+[](GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer data) {
                         auto* b = static_cast<Binding*>(data);
                         b->form->send(b->id, Event::Click);
                     }),
                     bind(c.id));
    // Enter is taken before the view's own binding, which would first make the cursor's row the
    // whole selection: Enter acts on every selected row, as on Windows.
    GtkEventController* enter = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(enter, GTK_PHASE_CAPTURE);
    g_signal_connect(enter, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType,
                                    gpointer data) -> gboolean {
                         if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter) return FALSE;
                         auto* b = static_cast<Binding*>(data);
                         // Enter sends the same event as a double-click and leaves the selection
                         // alone, so the logic can act on all the rows it finds in selected_items.
                         // As the key ends here, it does not reach the window's press_enter.
                         b->form->send(b->id, Event::Click);
                         return TRUE;
                     }),
                     bind(c.id));
    gtk_widget_add_controller(view, enter);
    if (c.flags & kReorder) watch_reordering(view, c.id);
    // Registered here, before make_control sees the scroller that is returned. Its try_emplace
    // then finds the id taken and leaves the tree view in place.
    widgets_[c.id] = view;
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    return scrolled;
}

// Makes one control and returns the widget to be placed in the window, which for a list or a
// wrapped label is the scroller around it. The control's own widget goes into widgets_. window_
// must exist already, as a default button is registered with it.
GtkWidget* Form::make_control(const Control& c) {
    GtkWidget* shown = nullptr;
    const char* text = c.text == nullptr ? "" : c.text;
    switch (c.kind) {
        case Kind::Label:
        case Kind::Link: {
            shown = gtk_label_new(text);
            gtk_label_set_xalign(GTK_LABEL(shown), 0);
            gtk_label_set_yalign(GTK_LABEL(shown), 0);
            watch_mouse(shown, c.id);
            if (c.flags & kWrap) {
                gtk_label_set_wrap(GTK_LABEL(shown), TRUE);
                // With a wish of one character the label does not ask for the width of its whole
                // text, and the box from the table decides where the lines break.
                gtk_label_set_max_width_chars(GTK_LABEL(shown), 1);
                // A wrapped label alone asks for its height at its narrowest, a word a line, and
                // the window grows to that; in a scroller that never scrolls it keeps its box and
                // wraps at the box's width (what does not fit is cut off, as on Windows).
                widgets_[c.id] = shown;
                GtkWidget* box = gtk_scrolled_window_new();
                // Neither direction shows a scroll bar. Across, the text has to fit the box's
                // width and so wraps. Down, the external policy lets the text be taller than the
                // box without enlarging it.
                gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(box), GTK_POLICY_NEVER,
                                               GTK_POLICY_EXTERNAL);
                gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(box), shown);
                shown = box;
            } else {
                gtk_label_set_ellipsize(GTK_LABEL(shown), PANGO_ELLIPSIZE_END);
            }
            break;
        }
        case Kind::Edit:
            shown = gtk_entry_new();
            // The first text goes in before the signal is connected, so filling the box from the
            // table sends no Change.
            gtk_editable_set_text(GTK_EDITABLE(shown), text);
            send_on(shown, "changed", c.id, Event::Change);
            // Enter in a text field: the dialog's, as on Windows.
            g_signal_connect(shown, "activate", G_CALLBACK(+[](GtkEntry*, gpointer data) {
                                 static_cast<Form*>(data)->press_enter();
                             }),
                             this);
            break;
        case Kind::Button:
            shown = gtk_button_new_with_mnemonic(with_gtk_mnemonic(text).c_str());
            send_on(shown, "clicked", c.id, Event::Click);
            if (c.flags & kDefaultButton) gtk_window_set_default_widget(GTK_WINDOW(window_), shown);
            break;
        case Kind::Group:
            shown = gtk_frame_new(text);
            break;
        case Kind::Combo:
            // Only the kind with an entry has a text field as its child. set_text and set_items
            // fetch that child, and they test kListOnly first for this reason.
            shown = (c.flags & kListOnly) ? gtk_combo_box_text_new() : gtk_combo_box_text_new_with_entry();
            send_on(shown, "changed", c.id, Event::Change);
            break;
        case Kind::Image:
            shown = gtk_picture_new();
            // Without this, a picture could be drawn smaller to fit the space, where the window
            // wants it at its own size.
            gtk_picture_set_can_shrink(GTK_PICTURE(shown), FALSE);
            watch_mouse(shown, c.id);
            break;
        case Kind::Divider:
            shown = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
            break;
        case Kind::List:
            shown = make_list(c);  // the list's own widget is its tree view, inside a scroller
            break;
        case Kind::Check:
            shown = gtk_check_button_new_with_mnemonic(with_gtk_mnemonic(text).c_str());
            // "toggled" comes for the mouse, the keyboard and the program alike. set_checked
            // silences the last of these with quiet_.
            send_on(shown, "toggled", c.id, Event::Click);
            break;
    }
    widgets_.try_emplace(c.id, shown);  // a list or a wrapped label named its own widget
    if (c.tooltip != nullptr) gtk_widget_set_tooltip_text(shown, c.tooltip);
    // This must follow the entry in widgets_, which widget() reads. The flag is set on the inner
    // widget, because that is what takes the focus, and not the scroller around it.
    if (c.flags & kNoTabStop) gtk_widget_set_focusable(widget(c.id), FALSE);
    return shown;
}

// Makes the window and its controls but does not show it; open_form does that after on_load. The
// window comes before the controls, since make_control registers the default button with it, and
// its CSS class is what brings in the form style.
void Form::build(bool main_window) {
    load_style_once();
    const Layout& layout = logic_->layout();
    window_ = gtk_window_new();
    gtk_widget_add_css_class(window_, "reelrun-form");
    gtk_window_set_resizable(GTK_WINDOW(window_), layout.frame == Frame::Resizable);
    gtk_window_set_deletable(GTK_WINDOW(window_),
                             layout.frame == Frame::Dialog || layout.frame == Frame::Resizable);
    if (!main_window && dialog_owner() != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(window_), dialog_owner());
    if (layout.frame == Frame::Resizable) {
        build_resizable(layout);
    } else {
        GtkWidget* place = gtk_fixed_new();
        // A window that cannot be resized takes its size from its content, so this request is what
        // gives it the table's client area.
        gtk_widget_set_size_request(place, scaled(layout.width), scaled(layout.height));
        gtk_window_set_child(GTK_WINDOW(window_), place);
        const std::map<int, int> button_places = gtk_button_places(layout);
        for (const Control& c : layout.controls) {
            GtkWidget* shown = make_control(c);
            gtk_widget_set_size_request(shown, scaled(c.width), scaled(c.height));
            const auto moved = button_places.find(c.id);
            // The swapped place is in the table's units like c.left, so both are scaled in the
            // same way afterwards. Controls other than the moved buttons are not in the map and
            // keep their own left edge.
            const int left = moved == button_places.end() ? c.left : moved->second;
            gtk_fixed_put(GTK_FIXED(place), shown, scaled(left), scaled(c.top));
        }
    }
    // Closing from the frame is a mere request to the logic. Returning TRUE stops GTK from
    // destroying the window itself, which would leave the form with a dead window; the way out is
    // Form::close. Id 0 stands for the window.
    g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                         static_cast<Form*>(data)->send(0, Event::CloseBox);
                         return TRUE;  // the logic closes the window, or keeps it
                     }),
                     this);
    GtkEventController* keys = gtk_event_controller_key_new();
    // This controller runs in the default bubble phase, so it gets the keys that the focused
    // control has left alone. Escape counts as handled even in a window without a cancel button.
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType,
                                    gpointer data) -> gboolean {
                         auto* form = static_cast<Form*>(data);
                         if (key == GDK_KEY_Escape) {
                             form->press_escape();
                             return TRUE;
                         }
                         // Enter that no control took for itself.
                         if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) {
                             form->press_enter();
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);
    gtk_widget_add_controller(window_, keys);
    // Before the focused control sees them: Ctrl+F, and characters typed in a list.
    GtkEventController* find_keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(find_keys, GTK_PHASE_CAPTURE);
    g_signal_connect(find_keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state,
                                    gpointer data) -> gboolean {
                         return static_cast<Form*>(data)->take_find_key(key, state);
                     }),
                     this);
    gtk_widget_add_controller(window_, find_keys);
}

gboolean Form::take_find_key(guint key, GdkModifierType state) {
    // The last control with the flag counts. A window without a search box returns FALSE at once,
    // and all its keys go their usual way.
    const Control* box = nullptr;
    for (const Control& c : logic_->layout().controls)
        if (c.flags & kFindBox) box = &c;
    GtkWidget* entry = box != nullptr ? widget(box->id) : nullptr;
    if (entry == nullptr) return FALSE;
    const bool control_key = (state & GDK_CONTROL_MASK) != 0;
    if (control_key && (key == GDK_KEY_f || key == GDK_KEY_F) && !(state & GDK_ALT_MASK)) {
        gtk_widget_grab_focus(entry);  // its text selected, to be typed over
        return TRUE;
    }
    // Keys that type nothing, such as the arrows, give 0, and control characters lie below 0x20 or
    // at 0x7f. All of these pass on to the list, as do combinations with Ctrl or Alt. Shift is not
    // tested, so capitals are taken.
    const gunichar typed = gdk_keyval_to_unicode(key);
    if (control_key || (state & GDK_ALT_MASK) || typed < 0x20 || typed == 0x7f) return FALSE;
    // Typed characters move to the search box only from a list. In an edit box they must stay
    // where they are typed, so the focus, or an ancestor of it, has to be one of the lists' tree
    // views.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    bool in_list = false;
    for (const Control& c : logic_->layout().controls)
        if (c.kind == Kind::List && focus != nullptr && widget(c.id) != nullptr &&
            (focus == widget(c.id) || gtk_widget_is_ancestor(focus, widget(c.id))))
            in_list = true;
    if (!in_list) return FALSE;
    // Selecting the box's text here would let the typed character replace it. Without that, a
    // search begun earlier goes on.
    gtk_entry_grab_focus_without_selecting(GTK_ENTRY(entry));
    // g_unichar_to_utf8 writes up to six bytes and no terminator. The zeros that fill the array
    // end the string for the insertion below.
    char text[8] = {};
    g_unichar_to_utf8(typed, text);
    int at = -1;  // the end
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
    // The insertion needs a real position and moves it on past the new text. With "ab" in the box
    // and "c" typed, `at` is 2 before and 3 after, and the cursor is put there. The insertion
    // emits "changed", so the logic hears of it as if it had been typed in the box.
    at = gtk_editable_get_position(GTK_EDITABLE(entry));
    gtk_editable_insert_text(GTK_EDITABLE(entry), text, -1, &at);
    gtk_editable_set_position(GTK_EDITABLE(entry), at);
    return TRUE;
}

void Form::build_resizable(const Layout& layout) {
    // The canvas is the overlay's main child and draws nothing: it fills the window and so
    // measures the client area. The controls lie over it as overlays, which lets place_control put
    // each where it belongs at any size.
    GtkWidget* overlay = gtk_overlay_new();
    canvas_ = gtk_drawing_area_new();
    // Shown at the layout's size, never smaller than its least.
    gtk_widget_set_size_request(canvas_, scaled(layout.least_width > 0 ? layout.least_width : layout.width),
                                scaled(layout.least_height > 0 ? layout.least_height : layout.height));
    // Opened no larger than the screen, and never smaller than its least.
    int width = scaled(layout.width), height = scaled(layout.height);
    // The first monitor in the display's list stands for the screen. With none listed, the
    // layout's size is used as it is.
    GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
    if (g_list_model_get_n_items(monitors) > 0) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
        GdkRectangle screen{};
        gdk_monitor_get_geometry(monitor, &screen);
        g_object_unref(monitor);
        // The screen limits the width first, and the least width has the last word. At a scale of
        // 1, a layout of 1000 on a screen of 800 opens at 800 if its least is 600, but at 900 if
        // its least is 900.
        width = std::max(std::min(width, screen.width), scaled(layout.least_width > 0 ? layout.least_width : layout.width));
        height = std::max(std::min(height, screen.height),
                          scaled(layout.least_height > 0 ? layout.least_height : layout.height));
    }
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    gtk_widget_set_hexpand(canvas_, TRUE);
    gtk_widget_set_vexpand(canvas_, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), canvas_);
    for (const Control& c : layout.controls) {
        GtkWidget* shown = make_control(c);
        gtk_widget_set_size_request(shown, scaled(c.width), scaled(c.height));
        // Keeps a bare pointer into the logic's table, which place_control reads at each
        // allocation. The table must therefore stay where it is for as long as the window exists.
        g_object_set_data(G_OBJECT(shown), "reelrun-control", const_cast<Control*>(&c));
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), shown);
    }
    g_signal_connect(overlay, "get-child-position", G_CALLBACK(place_control), this);
    gtk_window_set_child(GTK_WINDOW(window_), overlay);
}

gboolean Form::place_control(GtkOverlay*, GtkWidget* shown, GdkRectangle* place, gpointer data) {
    const auto* form = static_cast<const Form*>(data);
    const auto* c = static_cast<const Control*>(g_object_get_data(G_OBJECT(shown), "reelrun-control"));
    // FALSE hands the child back to GTK, which places it by its alignment.
    if (c == nullptr) return FALSE;
    const Layout& layout = form->logic_->layout();
    // The canvas is allocated first, at the window's size (less than the layout's when the
    // layout is larger than the window's least).
    const int gained_x = gtk_widget_get_width(form->canvas_) - scaled(layout.width);
    // The gain is negative when the window is smaller than its layout. Then the same sums pull
    // following controls inwards and make growing ones smaller.
    const int gained_y = gtk_widget_get_height(form->canvas_) - scaled(layout.height);
    place->x = scaled(c->left) + ((c->flags & kFollowRight) ? gained_x : 0);
    place->y = scaled(c->top) + ((c->flags & kFollowBottom) ? gained_y : 0);
    // At a scale of 1, with 100 pixels gained, a growing control 200 wide becomes 300. With a
    // large negative gain the sum could reach zero or less, and a widget needs a size of at least
    // 1.
    place->width = std::max(1, scaled(c->width) + ((c->flags & kGrowWidth) ? gained_x : 0));
    place->height = std::max(1, scaled(c->height) + ((c->flags & kGrowHeight) ? gained_y : 0));
    return TRUE;
}

// The default button comes first, and its Click goes to the logic directly, without pressing the
// widget. Only without such a button does the focused control's own id go out with Event::Enter.
void Form::press_enter() {
    for (const Control& c : logic_->layout().controls)
        if (c.flags & kDefaultButton) return send(c.id, Event::Click);
    // The focus is often on a part inside the control, such as the text field within an entry, so
    // ancestors are compared too. If no control holds it, the event goes out with id 0.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    for (const auto& [id, shown] : widgets_)
        if (focus != nullptr && (focus == shown || gtk_widget_is_ancestor(focus, shown)))
            return send(id, Event::Enter);
    send(0, Event::Enter);
}

void Form::press_escape() {
    for (const Control& c : logic_->layout().controls)
        if (c.flags & kCancelButton) return send(c.id, Event::Click);
}

std::string Form::text(int id) const {
    GtkWidget* shown = widget(id);
    const Control* c = control(id);
    if (shown == nullptr || c == nullptr) return "";
    switch (c->kind) {
        case Kind::Label:
        case Kind::Link:
            return gtk_label_get_text(GTK_LABEL(shown));
        case Kind::Edit:
            return gtk_editable_get_text(GTK_EDITABLE(shown));
        case Kind::Button: {
            // As the table gave it: the access key marked with "&".
            std::string label = gtk_button_get_label(GTK_BUTTON(shown));
            // "_Save__as" gives "&Save_as" again, and a plain "&" comes back as "&&". For a
            // doubled underscore, `++at` takes the second one as the character and steps past the
            // pair.
            std::string text;
            for (std::size_t at = 0; at < label.size(); ++at) {
                if (label[at] == '&') text += "&&";
                else if (label[at] != '_') text += label[at];
                else if (at + 1 < label.size() && label[at + 1] == '_') text += label[++at];
                else text += '&';
            }
            return text;
        }
        case Kind::Group:
            return gtk_frame_get_label(GTK_FRAME(shown)) ? gtk_frame_get_label(GTK_FRAME(shown)) : "";
        case Kind::Combo: {
            // The text is a fresh copy to be freed, or null when a list-only box has nothing
            // chosen, which reads as an empty text.
            char* chosen = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(shown));
            std::string value = chosen ? chosen : "";
            g_free(chosen);
            return value;
        }
        default:
            return "";
    }
}

void Form::set_text(int id, const std::string& text) {
    GtkWidget* shown = widget(id);
    const Control* c = control(id);
    if (shown == nullptr || c == nullptr) return;
    switch (c->kind) {
        case Kind::Label:
        case Kind::Link:
            gtk_label_set_text(GTK_LABEL(shown), shown_text(text).c_str());
            // Builds the style again after each new text, and so also fits the colour to the theme
            // as it is now.
            update_label_style(id);
            return;
        case Kind::Edit:
            gtk_editable_set_text(GTK_EDITABLE(shown), text.c_str());  // reports Change
            return;
        case Kind::Button:
            gtk_button_set_label(GTK_BUTTON(shown), with_gtk_mnemonic(text).c_str());
            return;
        case Kind::Group:
            gtk_frame_set_label(GTK_FRAME(shown), text.c_str());
            return;
        case Kind::Combo: {
            // A box with typing is set through its entry and without quiet_, so that Change goes
            // out as it does for an edit box.
            if (!(c->flags & kListOnly)) {
                GtkWidget* entry = gtk_combo_box_get_child(GTK_COMBO_BOX(shown));
                gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
                return;
            }
            // A program's choice in a drop-down list, quietly.
            GtkTreeModel* items = gtk_combo_box_get_model(GTK_COMBO_BOX(shown));
            // Looks for the first item that matches exactly. If none does, the present choice
            // stays and nothing is reported.
            GtkTreeIter at;
            for (bool more = gtk_tree_model_get_iter_first(items, &at); more;
                 more = gtk_tree_model_iter_next(items, &at)) {
                char* item = nullptr;
                gtk_tree_model_get(items, &at, 0, &item, -1);
                const bool same = item != nullptr && text == item;
                g_free(item);
                if (!same) continue;
                quiet_ = true;
                gtk_combo_box_set_active_iter(GTK_COMBO_BOX(shown), &at);
                quiet_ = false;
                return;
            }
            return;
        }
        default:
            return;
    }
}

void Form::add_item(int id, const std::string& item) {
    const Control* c = control(id);
    if (c == nullptr) return;
    if (c->kind == Kind::Combo) {
        quiet_ = true;
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget(id)), item.c_str());
        quiet_ = false;
        return;
    }
    // Just the lists have a row model, so an id of any other kind ends here without effect.
    auto rows = list_rows_.find(id);
    if (rows == list_rows_.end()) return;
    append_model_row(rows->second, item);
}

void Form::set_item(int id, int index, const std::string& item) {
    auto rows = list_rows_.find(id);
    // A negative index must be turned away before the cast below, which would make a huge row
    // number of it.
    if (rows == list_rows_.end() || index < 0) return;
    set_model_row(rows->second, static_cast<std::size_t>(index), item);
}

std::vector<int> Form::selected_items(int id) const {
    std::vector<int> rows;
    GtkWidget* shown = widget(id);
    if (shown == nullptr || !GTK_IS_TREE_VIEW(shown)) return rows;
    GList* chosen = gtk_tree_selection_get_selected_rows(
        gtk_tree_view_get_selection(GTK_TREE_VIEW(shown)), nullptr);
    for (GList* path = chosen; path != nullptr; path = path->next)
        rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(path->data))[0]);
    g_list_free_full(chosen, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    // Others rely on this order: selected takes the front as the topmost row, and keyed_target
    // takes the front and back as the first and last of the block.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Form::select_items(int id, const std::vector<int>& indexes) {
    GtkWidget* shown = widget(id);
    if (shown == nullptr || !GTK_IS_TREE_VIEW(shown)) return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(shown));
    // Clearing, setting the cursor and selecting can each emit "changed". The logic made this
    // choice itself and hears of none of them. With no indexes, the list is left with nothing
    // selected.
    quiet_ = true;
    gtk_tree_selection_unselect_all(selection);
    // The cursor on the first (which selects it alone), then the others with it.
    for (std::size_t n = 0; n < indexes.size(); ++n) {
        // The -1 ends the list of indexes, so the path has one level, a row of a flat list.
        GtkTreePath* path = gtk_tree_path_new_from_indices(indexes[n], -1);
        if (n == 0) gtk_tree_view_set_cursor(GTK_TREE_VIEW(shown), path, nullptr, FALSE);
        gtk_tree_selection_select_path(selection, path);
        gtk_tree_path_free(path);
    }
    quiet_ = false;
}

void Form::mark_sorted_column(int id, int column, bool rising) {
    GtkWidget* shown = widget(id);
    if (shown == nullptr || !GTK_IS_TREE_VIEW(shown)) return;
    const int columns = static_cast<int>(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(shown)));
    for (int n = 0; n < columns; ++n) {
        GtkTreeViewColumn* header = gtk_tree_view_get_column(GTK_TREE_VIEW(shown), n);
        // Each header is set, not just the new one, so the mark of the former column goes. A
        // column of -1 equals no header's number, which clears them all.
        gtk_tree_view_column_set_sort_indicator(header, n == column);
        gtk_tree_view_column_set_sort_order(header, rising ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
    }
}

void Form::update_label_style(int id) {
    GtkWidget* shown = widget(id);
    if (shown == nullptr || !GTK_IS_LABEL(shown)) return;
    const auto& [colour, underline] = label_style_[id];
    // Setting attributes replaces all those the label had, so colour and underline are put
    // together in one new list each time. Adding just the one that changed would lose the other.
    PangoAttrList* style = pango_attr_list_new();
    if (colour) {
        const std::uint32_t shown_colour = readable_on_theme(shown, *colour);
        // Pango's channels have 16 bits. Multiplying by 257 repeats the byte in both halves: 0xFF
        // becomes 65535 and 0x80 becomes 0x8080, so full brightness stays full.
        pango_attr_list_insert(style, pango_attr_foreground_new(
                                          static_cast<guint16>(((shown_colour >> 16) & 0xFF) * 257),
                                          static_cast<guint16>(((shown_colour >> 8) & 0xFF) * 257),
                                          static_cast<guint16>((shown_colour & 0xFF) * 257)));
    }
    if (underline) pango_attr_list_insert(style, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(GTK_LABEL(shown), style);
    pango_attr_list_unref(style);
}

void Form::set_colour(int id, std::uint32_t rgb) {
    label_style_[id].first = rgb;
    update_label_style(id);
}

void Form::set_underline(int id) {
    label_style_[id].second = true;
    update_label_style(id);
}

bool Form::load_cursor(int id, const std::string& path) {
    GError* error = nullptr;
    GdkTexture* picture = gdk_texture_new_from_filename(path.c_str(), &error);
    if (picture == nullptr) {
        // A file that cannot be loaded leaves the control's earlier cursor as it was, since the
        // old one is replaced further down, after the new one exists.
        g_clear_error(&error);
        return false;
    }
    // The pointing finger of the cursor file sits at its top left quarter.
    GdkCursor* cursor = gdk_cursor_new_from_texture(picture, gdk_texture_get_width(picture) / 4, 0,
                                                    nullptr);
    g_object_unref(picture);
    // The map's reference to the former cursor is dropped before the new one takes its place. The
    // pointer on screen does not change until use_loaded_cursor is called.
    if (cursors_.count(id)) g_object_unref(cursors_[id]);
    cursors_[id] = cursor;
    return true;
}

void Form::use_loaded_cursor(int id) {
    auto found = cursors_.find(id);
    if (found != cursors_.end() && widget(id) != nullptr) gtk_widget_set_cursor(widget(id), found->second);
}

bool Form::show_picture(int id, const std::string& path) {
    GtkWidget* shown = widget(id);
    if (shown == nullptr || !GTK_IS_PICTURE(shown)) return false;
    GError* error = nullptr;
    GdkTexture* picture = gdk_texture_new_from_filename(path.c_str(), &error);
    // The picture is loaded in full before the widget is touched, which is how a failure leaves
    // the old image showing.
    if (picture == nullptr) {
        g_clear_error(&error);
        return false;
    }
    gtk_picture_set_paintable(GTK_PICTURE(shown), GDK_PAINTABLE(picture));
    g_object_unref(picture);
    return true;
}

void Form::set_timer(int milliseconds) {
    // A form has one timer: a new interval replaces the old, and zero or less just stops it.
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    if (milliseconds <= 0) return;
    timer_ = g_timeout_add(static_cast<guint>(milliseconds), +[](gpointer data) -> gboolean {
        static_cast<Form*>(data)->send(0, Event::Timer);
        // The timer repeats until set_timer or close removes it. Either may happen inside the
        // handler that has just run; the source is then already gone, and this answer does not
        // bring it back.
        return G_SOURCE_CONTINUE;
    }, this);
}

std::string Form::choose_file(const std::string& title, const std::string& initial_name,
                              const std::string& filter, int filter_index,
                              const std::string& initial_dir) {
    // GTK's own chooser, which goes through the desktop's portal where there is one.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // "Name|pattern|Name|pattern": Windows programs end in ".exe"; here a program is a file of
    // the system's program types.
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        // "Programs|*.exe|All|*.*" gives four parts. The text after the last bar is added before
        // the loop ends, so a filter without any bar gives a single part.
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    GtkFileFilter* chosen_filter = nullptr;
    // Takes the parts in pairs of name and pattern, and a name left over without a pattern is
    // passed by.
    for (std::size_t n = 0; n + 1 < parts.size(); n += 2) {
        GtkFileFilter* one = gtk_file_filter_new();
        if (parts[n + 1] == "*.exe") {
            gtk_file_filter_set_name(one, "Programs");
            for (const char* type : {"application/x-executable", "application/x-sharedlib",
                                     "application/x-pie-executable", "application/x-shellscript"})
                gtk_file_filter_add_mime_type(one, type);
        } else {
            gtk_file_filter_set_name(one, parts[n].c_str());
            // On Windows "*.*" means every file. Taken literally here it would match only names
            // with a dot, and leave out the many Linux files without one.
            gtk_file_filter_add_pattern(one, parts[n + 1] == "*.*" ? "*" : parts[n + 1].c_str());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), one);
        // The index counts filters from 1, as Windows does: the second pair starts at n = 2, and 2
        // / 2 + 1 = 2. An index that fits no pair leaves the choice to GTK. The pointer outlives
        // the unref below because the chooser holds the filter.
        if (static_cast<int>(n / 2 + 1) == filter_index) chosen_filter = one;
        g_object_unref(one);
    }
    if (chosen_filter != nullptr) gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), chosen_filter);
    // A suggested name that has a folder wins over the initial folder: "/games/one/run" starts the
    // chooser in "/games/one". The name itself is not passed on.
    const std::string start_in = initial_name.find(separator()) != std::string::npos
        ? initial_name.substr(0, initial_name.rfind(separator()))
        : initial_dir;
    if (!start_in.empty()) {
        GFile* folder = g_file_new_for_path(start_in.c_str());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder, nullptr);
        g_object_unref(folder);
    }
    return run_chooser(chooser);
}

// Waits in a nested event loop, so timers and other windows' events are still handled before it
// returns. It takes over the caller's reference to the chooser, which must not be used afterwards.
std::string Form::run_chooser(GtkFileChooserNative* chooser) {
    std::optional<int> answer;
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog*, int response, gpointer data) {
                         *static_cast<std::optional<int>*>(data) = response;
                     }),
                     &answer);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    while (!answer) handle_events(true);
    std::string path;
    if (*answer == GTK_RESPONSE_ACCEPT) {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
        if (file != nullptr) {
            // Null for a file that has no local path, such as one on a remote location. The result
            // is then empty, as it is for a cancel.
            char* chosen = g_file_get_path(file);
            if (chosen != nullptr) path = chosen;
            g_free(chosen);
            g_object_unref(file);
        }
    }
    g_object_unref(chooser);
    return path;
}

void Form::set_items(int id, std::vector<std::string> items) {
    const Control* c = control(id);
    if (c != nullptr && c->kind == Kind::Combo) {
        GtkWidget* shown = widget(id);
        // The text is read before the items go and put back after the new ones are in, all under
        // quiet_. A list-only box has no text of its own to keep, so it ends with nothing chosen.
        const std::string kept = text(id);
        quiet_ = true;
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(shown));
        for (const std::string& item : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(shown), item.c_str());
        if (!(c->flags & kListOnly))
            gtk_editable_set_text(GTK_EDITABLE(gtk_combo_box_get_child(GTK_COMBO_BOX(shown))), kept.c_str());
        quiet_ = false;
        return;
    }
    // Moving the items out inside the callback is sound because replace_rows calls it at most
    // once. It is not called at all for an id without a list.
    replace_rows(id, [&](GtkTreeModel* model) { set_model_rows(model, std::move(items)); });
}

void Form::set_row_source(int id, ListRows rows) {
    replace_rows(id, [&](GtkTreeModel* model) { set_model_source(model, std::move(rows)); });
}

void Form::replace_rows(int id, const std::function<void(GtkTreeModel*)>& change) {
    auto rows = list_rows_.find(id);
    GtkWidget* shown = widget(id);
    if (rows == list_rows_.end() || shown == nullptr || !GTK_IS_TREE_VIEW(shown)) return;
    // Handed over apart from the view, which then takes all of them in one step.
    GtkTreeModel* model = rows->second;
    // The view holds the sole lasting reference to the model. Without this one, taking the model
    // off the view would destroy it before the rows could change.
    g_object_ref(model);
    // Taking the model away empties the selection, which can emit "changed". The logic must not
    // take that for a choice by the user.
    quiet_ = true;
    gtk_tree_view_set_model(GTK_TREE_VIEW(shown), nullptr);
    change(model);
    gtk_tree_view_set_model(GTK_TREE_VIEW(shown), model);
    quiet_ = false;
    g_object_unref(model);
}

std::string Form::choose_folder(const std::string& title) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    return run_chooser(chooser);
}

std::pair<int, int> Form::client_size() const {
    // The window's child is the fixed area or the overlay, so its size leaves out the title bar
    // and the frame.
    GtkWidget* client = gtk_window_get_child(GTK_WINDOW(window_));
    if (client == nullptr) return {0, 0};
    // Undoes the scaling of the tables, and the added 0.5 rounds to the nearest whole: 399.6 gives
    // 400, where a plain cast would give 399. A size saved from here can be used as a table size
    // again.
    return {static_cast<int>(gtk_widget_get_width(client) / kFormScale + 0.5),
            static_cast<int>(gtk_widget_get_height(client) / kFormScale + 0.5)};
}

std::vector<int> Form::column_widths(int id) const {
    std::vector<int> widths;
    GtkWidget* shown = widget(id);
    if (shown == nullptr || !GTK_IS_TREE_VIEW(shown)) return widths;
    const int columns = static_cast<int>(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(shown)));
    // The widths come in the order of the table's columns, as the user last dragged them, and go
    // through the same division and rounding as client_size.
    for (int n = 0; n < columns; ++n)
        widths.push_back(static_cast<int>(
            gtk_tree_view_column_get_width(gtk_tree_view_get_column(GTK_TREE_VIEW(shown), n)) /
                kFormScale + 0.5));
    return widths;
}

void Form::close() {
    // A second call does nothing, so the window is not destroyed twice and just one deletion is
    // scheduled.
    if (closing_) return;
    // Set before anything is taken apart, so that signals GTK emits while the window is destroyed
    // do not reach the logic.
    closing_ = true;
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    // From here on the id names nothing, and form_is_shown and bring_form_to_front no longer find
    // the form. Together with forget_window, this takes the pointers to the window out of shared
    // use before the window is destroyed.
    open_forms().erase(id_);
    forget_window(GTK_WINDOW(window_));
    for (auto& [id, cursor] : cursors_) g_object_unref(cursor);
    cursors_.clear();
    gtk_window_destroy(GTK_WINDOW(window_));
    // The handler that closed it may still be running: the logic goes once it has returned.
    g_idle_add(+[](gpointer data) -> gboolean {
        delete static_cast<Form*>(data);
        return G_SOURCE_REMOVE;
    }, this);
}

}  // namespace

}  // namespace gtk

FormId open_form(std::unique_ptr<FormLogic> logic, FormRole role) {
    static FormId last_id = 0;
    // Ids start at 1 and are not used again, so an old id cannot come to name a later window.
    const FormId id = ++last_id;
    // No owner is kept here: open_forms just refers to the form, and it deletes itself after
    // close.
    auto* form = new gtk::Form(std::move(logic), id);
    gtk::open_forms()[id] = form;
    // The controls must exist before on_load, which fills them in. The form becomes the owner of
    // messages before it too, so that a message from on_load can stand over it. Showing the window
    // comes last, so the user does not see it half filled.
    form->build(role != FormRole::Companion);
    if (role != FormRole::Companion) gtk::set_dialog_owner(GTK_WINDOW(form->window()));
    gtk::run_guarded([&] { form->load(); });
    gtk_window_present(GTK_WINDOW(form->window()));
    return id;
}

bool form_is_shown(FormId form) {
    // A hidden form is still in the map, so being open is not enough and its visibility is asked
    // as well.
    auto found = gtk::open_forms().find(form);
    return found != gtk::open_forms().end() && gtk_widget_get_visible(found->second->window());
}

void bring_form_to_front(FormId form) {
    auto found = gtk::open_forms().find(form);
    if (found != gtk::open_forms().end()) gtk_window_present(GTK_WINDOW(found->second->window()));
}

bool handle_messages_until(const std::function<bool()>& done) {
    while (!done()) gtk::handle_events(true);
    // `done` is asked before each wait, so nothing is handled if it holds from the start. It is
    // asked again only after an event, so what it depends on has to be changed by one. This loop
    // has no other end, hence the constant answer.
    return true;
}

void handle_waiting_messages() { gtk::handle_events(false); }

}  // namespace platform
