// A list's rows for a tree view, kept as the logic gives them (cells apart by tabs) and split into
// cells only for the rows the view draws: a list of 100,000 rows costs one copy of its texts, not
// a stored cell each, and a new set of rows is handed over without a cell being copied.
#pragma once

#include <gtk/gtk.h>

#include "platform/form.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::gtk {

// A model of `columns` text columns and no rows (owned by the caller: g_object_unref).
GtkTreeModel* new_row_model(int columns);
// Replaces every row. A view shows the new rows once it is given the model again: detach it
// first (gtk_tree_view_set_model with none), so that it drops the old rows in one step.
void set_model_rows(GtkTreeModel* model, std::vector<std::string> rows);
// The same, with rows given on request (form.h's ListRows).
void set_model_source(GtkTreeModel* model, ListRows rows);
// Adds a row at the end, or gives the row at `index` a new text; the view follows at once
// (rows given on request are first taken in as texts).
void append_model_row(GtkTreeModel* model, std::string row);
void set_model_row(GtkTreeModel* model, std::size_t index, std::string row);
std::size_t model_row_count(GtkTreeModel* model);
// The text of the cell at `row` and `column`, as the view shows it.
std::string model_cell(GtkTreeModel* model, std::size_t row, int column);

}  // namespace platform::gtk
