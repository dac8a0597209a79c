#pragma once
// How a table dialog's grid looks, column by column: header slot, width, tint, editor kind and
// choices. The access grids take these from the core's access field table.
#include <QColor>
#include <QStringList>
#include <vector>

#include "core/tables/access_fields.h"

namespace qx::gui {

struct GridColumn {
    int header_slot;
    int width;
    QColor tint;
    EditorKind editor;
    QStringList choices;           // the fixed choices of a list column
    bool position_choices = false; // the choices are "0" .. data area size - 1, built on each showing
    // What a cell holds when it holds anything (see access_required_choices); empty: any text.
    std::span<const char* const> required_choices = {};
};

struct GridLayout {
    int label_header_slot; // header of column 0
    int label_width;
    std::vector<GridColumn> columns; // value columns 1..n, in order
};

GridLayout access_grid_layout(AccessList list);
GridLayout diagnosis_grid_layout();

} // namespace qx::gui
