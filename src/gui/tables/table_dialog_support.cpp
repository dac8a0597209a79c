/*
 * Helpers that the table dialogs call to build their grid and to turn string-table slots into the
 * texts, questions and messages they show. make_table_grid builds the grid. grid_texts and
 * set_grid_texts give it headers and menu captions, and show_rows resets it for freshly read rows.
 * report_check, ask_open_rows_read and close_allowed put results and questions through the shared
 * MessageService. Every text is read through text_of, so a slot index is the only thing a caller
 * passes for a caption.
 */
#include "gui/tables/table_dialog_support.h"

#include <QDialog>
#include <QScrollBar>

#include "core/shell/app_state.h"
#include "gui/shell/shell_context.h"
#include "gui/tables/grid_csv.h"
#include "gui/tables/row_table_model.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

void set_table_window_flags(QDialog* dialog, bool resizable) {
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // A resizable dialog gets the maximise box; any other gets the fixed-size hint instead, so the
    // two never appear together.
    flags |= resizable ? Qt::WindowMaximizeButtonHint : Qt::MSWindowsFixedSizeDialogHint;
    dialog->setWindowFlags(flags);
}

GridView* make_table_grid(ShellContext& context, const GridLayout& layout, QStringListModel* position_choices,
                          TableList list, int paste_cut_off_slot, QWidget* parent) {
    auto* grid = new GridView(layout, position_choices, parent);
    // The GridCsv is not kept here; it is handed the grid as its first argument, along with the
    // message service and state it needs for CSV export and import.
    new GridCsv(grid, list, context.messages, context.state);
    // The lambda captures the context by reference, so the ShellContext must outlive the grid; the
    // grid is the connection's context object, so the connection ends with it.
    QObject::connect(grid, &GridView::paste_cut_off, grid, [&context, grid, paste_cut_off_slot](int cells) {
        context.messages.warning(grid->window(),
                                 text_of(context.state.strings, paste_cut_off_slot) + QString::number(cells));
    });
    return grid;
}

void set_grid_texts(GridView* grid, const StringTable& strings, const GridTexts& texts) {
    const GridLayout& layout = grid->grid_layout();
    // The label column's header comes first, then one per layout column, so a layout with 3
    // columns gives 4 headers.
    QStringList headers{text_of(strings, layout.label_header_slot)};
    for (const GridColumn& c : layout.columns)
        headers.append(text_of(strings, c.header_slot));
    grid->set_headers(headers);
    grid->set_texts(texts);
}

void show_rows(GridView* grid, RowTable* rows) {
    // The history is cleared before the table is swapped so that no undo step recorded against the
    // old rows can be applied to the new ones.
    grid->undo_stack()->clear();
    grid->grid_model()->set_table(rows);
    grid->scrollToTop();
    grid->horizontalScrollBar()->setValue(0);
    grid->setCurrentIndex(grid->grid_model()->index(0, 0));
}

bool report_check(const CheckResult& result, GridView* grid, MessageService& messages, QWidget* parent) {
    if (result)
        return true;
    // Only a row above 0 selects a cell; a failure with row 0 shows just the message.
    if (result.row > 0) {
        grid->select_cell(result.row, result.field);
        grid->setFocus();
    }
    messages.error(parent, qs(result.message));
    return false;
}

QString rows_after_end_text(const RowTable& rows, const StringTable& strings, int ends_before_slot,
                            int hold_data_slot) {
    // Zero rows left out gives an empty string, which callers can test with isEmpty; with
    // list_end() 9 and 3 rows left out, the text is the first slot, "10", the second slot and "3".
    const int left_out = rows.rows_after_end_with_data();
    if (left_out == 0)
        return {};
    return text_of(strings, ends_before_slot) + QString::number(rows.list_end() + 1) +
           text_of(strings, hold_data_slot) + QString::number(left_out);
}

QString text_of(const StringTable& strings, int slot) {
    return qs(strings[slot]);
}

GridTexts grid_texts(const StringTable& strings, int first_menu_slot, int edit_slot, int insert_slot,
                     int delete_slot) {
    GridTexts t;
    // Copy, paste, clear, undo and redo are read from five consecutive slots, so their slots must
    // stay in that order.
    t.copy = text_of(strings, first_menu_slot);
    t.paste = text_of(strings, first_menu_slot + 1);
    t.clear = text_of(strings, first_menu_slot + 2);
    t.undo = text_of(strings, first_menu_slot + 3);
    t.redo = text_of(strings, first_menu_slot + 4);
    t.edit = text_of(strings, edit_slot);
    t.export_csv = text_of(strings, edit_slot + 1);
    t.import_csv = text_of(strings, edit_slot + 2);
    t.import_step = text_of(strings, edit_slot + 3);
    // A negative slot leaves that caption as GridTexts starts it, for dialogs without
    // Insert/Delete Row.
    if (insert_slot >= 0)
        t.insert_row = text_of(strings, insert_slot);
    if (delete_slot >= 0)
        t.delete_row = text_of(strings, delete_slot);
    return t;
}

bool ask_open_rows_read(MessageService& messages, QWidget* parent, const std::string& error,
                        const std::string& question) {
    return messages.question(parent, qs(error) + QStringLiteral("\n\n") + qs(question));
}

bool close_allowed(MessageService& messages, QWidget* parent, bool changed, const QString& question) {
    // An unchanged dialog closes without a question, because the || stops before asking.
    return !changed || messages.question(parent, question, DefaultAnswer::No);
}

} // namespace qx::gui
