// The row model as a GObject with GtkTreeModel's interface: a flat list, each iterator its row's
// index, valid until the rows change (the stamp).
#include "platform/gtk/row_model.h"

#include "platform/gtk/gtk_desktop.h"

namespace platform::gtk {

namespace {

// Its rows: texts it holds, or rows given on request.
struct Rows {
    std::vector<std::string> held;
    ListRows given;
    // Says which member holds the rows, and the other stays empty: set_model_source leaves held
    // empty, and texts() resets given once it has copied its rows.
    bool is_given = false;
    std::size_t count() const { return is_given ? given.count : held.size(); }
    std::string text(std::size_t row) const { return is_given ? given.text(row) : held[row]; }
    // Texts to change one by one.
    std::vector<std::string>& texts() {
        // The first single-row change on requested rows asks for every row's text once; later
        // calls find is_given false and return held at once.
        if (is_given) {
            held.clear();
            for (std::size_t row = 0; row < given.count; ++row) held.push_back(given.text(row));
            given = {};
            is_given = false;
        }
        return held;
    }
};

// parent must stay first: the casts between GObject, GtkTreeModel and RowModel rely on one shared
// address. GObject allocates the instance without running C++ constructors, so rows is a pointer,
// made in row_model_init and deleted in row_model_finalize.
struct RowModel {
    GObject parent;
    int stamp;
    int columns;
    Rows* rows;
};

struct RowModelClass {
    GObjectClass parent_class;
};

GType row_model_get_type();
void row_model_tree_model_init(GtkTreeModelIface* iface);

// Defines row_model_get_type and row_model_parent_class, and finds row_model_init and
// row_model_class_init by these exact names.
G_DEFINE_TYPE_WITH_CODE(RowModel, row_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, row_model_tree_model_init))

RowModel* of(GtkTreeModel* model) { return reinterpret_cast<RowModel*>(model); }

void row_model_init(RowModel* model) {
    // A random start makes it unlikely that another model's iterator passes the stamp check in
    // row_of.
    model->stamp = g_random_int();
    model->columns = 1;
    model->rows = new Rows();
}

void row_model_finalize(GObject* object) {
    delete reinterpret_cast<RowModel*>(object)->rows;
    // The parent's finalize must still run, and last, since it tears down the GObject itself.
    G_OBJECT_CLASS(row_model_parent_class)->finalize(object);
}

void row_model_class_init(RowModelClass* type) { G_OBJECT_CLASS(type)->finalize = row_model_finalize; }

// The iterator's row, or -1 when it is not one of this model's now.
gint64 row_of(GtkTreeModel* model, GtkTreeIter* iter) {
    if (iter == nullptr || iter->stamp != of(model)->stamp) return -1;
    // The index itself is stored in the pointer, so an iterator owns no memory and can be copied
    // or dropped freely.
    const auto row = static_cast<gint64>(GPOINTER_TO_SIZE(iter->user_data));
    return row < static_cast<gint64>(of(model)->rows->count()) ? row : -1;
}

// Callers may pass -1 or the row count to mean no such row: with 3 rows, stepping on from row 2
// asks for 3, which clears the stamp and returns FALSE, ending the walk.
gboolean set_iter(GtkTreeModel* model, GtkTreeIter* iter, gint64 row) {
    if (row < 0 || row >= static_cast<gint64>(of(model)->rows->count())) {
        iter->stamp = 0;
        return FALSE;
    }
    iter->stamp = of(model)->stamp;
    iter->user_data = GSIZE_TO_POINTER(static_cast<gsize>(row));
    return TRUE;
}

void row_model_tree_model_init(GtkTreeModelIface* iface) {
    iface->get_flags = [](GtkTreeModel*) {
        return static_cast<GtkTreeModelFlags>(GTK_TREE_MODEL_LIST_ONLY);
    };
    iface->get_n_columns = [](GtkTreeModel* model) { return of(model)->columns; };
    iface->get_column_type = [](GtkTreeModel*, int) { return G_TYPE_STRING; };
    iface->get_iter = [](GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) -> gboolean {
        // A flat list has only paths of depth 1: "3" is the row at index 3, while "3:0" would be
        // its child and is refused.
        if (gtk_tree_path_get_depth(path) != 1) return FALSE;
        return set_iter(model, iter, gtk_tree_path_get_indices(path)[0]);
    };
    iface->get_path = [](GtkTreeModel* model, GtkTreeIter* iter) -> GtkTreePath* {
        const gint64 row = row_of(model, iter);
        // The arguments are variadic ints ended by -1, so the 64-bit row must be narrowed
        // explicitly.
        return row < 0 ? nullptr : gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
    };
    iface->get_value = [](GtkTreeModel* model, GtkTreeIter* iter, int column, GValue* value) {
        // Initialised before the row is checked, so that a stale iterator still yields a string
        // value, holding NULL, that the caller can unset.
        g_value_init(value, G_TYPE_STRING);
        const gint64 row = row_of(model, iter);
        if (row >= 0) g_value_set_string(value, model_cell(model, static_cast<std::size_t>(row), column).c_str());
    };
    iface->iter_next = [](GtkTreeModel* model, GtkTreeIter* iter) -> gboolean {
        const gint64 row = row_of(model, iter);
        // Without the test, the -1 of a stale iterator would become 0 and restart the walk at the
        // first row.
        return set_iter(model, iter, row < 0 ? -1 : row + 1);
    };
    iface->iter_previous = [](GtkTreeModel* model, GtkTreeIter* iter) -> gboolean {
        const gint64 row = row_of(model, iter);
        return set_iter(model, iter, row <= 0 ? -1 : row - 1);
    };
    iface->iter_children = [](GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) -> gboolean {
        return parent == nullptr ? set_iter(model, iter, 0) : FALSE;
    };
    iface->iter_has_child = [](GtkTreeModel*, GtkTreeIter*) -> gboolean { return FALSE; };
    iface->iter_n_children = [](GtkTreeModel* model, GtkTreeIter* iter) {
        // A null iterator asks for the number of top-level rows.
        return iter == nullptr ? static_cast<int>(of(model)->rows->count()) : 0;
    };
    iface->iter_nth_child = [](GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent,
                               int n) -> gboolean {
        return parent == nullptr ? set_iter(model, iter, n) : FALSE;
    };
    iface->iter_parent = [](GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) -> gboolean {
        iter->stamp = 0;
        return FALSE;
    };
}

}  // namespace

GtkTreeModel* new_row_model(int columns) {
    auto* model = static_cast<RowModel*>(g_object_new(row_model_get_type(), nullptr));
    model->columns = columns;
    return GTK_TREE_MODEL(model);
}

// Assigning a whole Rows also drops an earlier source. The stamp is raised as unsigned because
// signed overflow would be undefined.
void set_model_rows(GtkTreeModel* model, std::vector<std::string> rows) {
    *of(model)->rows = Rows{std::move(rows)};
    // Every iterator given before names nothing now.
    of(model)->stamp = static_cast<int>(static_cast<unsigned>(of(model)->stamp) + 1);
}

// The texts are asked for later, as cells are read, so whatever rows.text refers to must live as
// long as the model may call it.
void set_model_source(GtkTreeModel* model, ListRows rows) {
    *of(model)->rows = Rows{{}, std::move(rows), true};
    // Every iterator given before names nothing now.
    of(model)->stamp = static_cast<int>(static_cast<unsigned>(of(model)->stamp) + 1);
}

void append_model_row(GtkTreeModel* model, std::string row) {
    std::vector<std::string>& rows = of(model)->rows->texts();
    rows.push_back(std::move(row));
    GtkTreeIter at;
    set_iter(model, &at, static_cast<gint64>(rows.size() - 1));
    GtkTreePath* path = gtk_tree_model_get_path(model, &at);
    // Sent only once the row is in place, since a handler may read it at once. The stamp is
    // unchanged, so earlier iterators stay valid.
    gtk_tree_model_row_inserted(model, path, &at);
    gtk_tree_path_free(path);
}

void set_model_row(GtkTreeModel* model, std::size_t index, std::string row) {
    std::vector<std::string>& rows = of(model)->rows->texts();
    // An index past the end changes no text and sends no signal.
    if (index >= rows.size()) return;
    rows[index] = std::move(row);
    GtkTreeIter at;
    set_iter(model, &at, static_cast<gint64>(index));
    GtkTreePath* path = gtk_tree_model_get_path(model, &at);
    gtk_tree_model_row_changed(model, path, &at);
    gtk_tree_path_free(path);
}

std::size_t model_row_count(GtkTreeModel* model) { return of(model)->rows->count(); }

std::string model_cell(GtkTreeModel* model, std::size_t row, int column) {
    const Rows& rows = *of(model)->rows;
    if (row >= rows.count()) return "";
    const std::string text = rows.text(row);
    std::size_t start = 0;
    // For "a\tb\tc" and column 1, the tab at 1 moves start to 2 and the next tab, at 3, ends the
    // cell "b". Column 2 runs to the end of the text; column 3 finds no tab and is empty.
    for (int skipped = 0; skipped < column; ++skipped) {
        start = text.find('\t', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    const std::size_t end = text.find('\t', start);
    return shown_text(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

}  // namespace platform::gtk
