/*
 * Builds the grid layouts of the table dialogs. An access grid gets one column for each entry of
 * the core's access field table that the given list has, with the header slot, width and choices
 * picked for that list. The diagnosis grid has an index label column and two fixed text columns.
 */
#include "gui/tables/grid_layout.h"

#include "core/strings/slots.h"

namespace qx::gui {

namespace {

QColor colour(Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The slave address columns of both table dialogs share this tint.
const QColor kKeyTint(224, 250, 254);

} // namespace

GridLayout access_grid_layout(AccessList list) {
    // Indexes the per-list `look` and `choices` arrays of each field, so every AccessList value
    // must be a valid index into them.
    const auto which = static_cast<std::size_t>(list);
    GridLayout layout{list == AccessList::Read ? slot::set_access::kReadRowNumber
                                               : slot::set_access::kWriteRowNumber,
                      kAccessRowNumberWidth,
                      {}};
    for (const AccessFieldInfo& f : access_fields()) {
        if (!access_list_has(list, f.field))
            continue;
        GridColumn column{
            f.look[which].header_slot, f.look[which].width, colour(f.tint), f.editor, {}, false};
        column.position_choices = f.field == AccessField::Position;
        column.required_choices = access_required_choices(list, f.field);
        for (const char* choice : f.choices[which])
            column.choices.append(QString::fromUtf8(choice));
        layout.columns.push_back(column);
    }
    return layout;
}

GridLayout diagnosis_grid_layout() {
    return {slot::diagnosis::kIndexHeader,
            150,
            {{slot::diagnosis::kAddressHeader, 150, kKeyTint, EditorKind::Text, {}, false},
             {slot::diagnosis::kMnemonicHeader, 300, QColor(Qt::white), EditorKind::Text, {}, false}}};
}

} // namespace qx::gui
