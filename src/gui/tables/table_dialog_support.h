#pragma once
// What the two table dialogs share beyond the grid: their window frame, how a grid is made, named
// and filled, the texts of the grid's menu and undo steps, the question after a file that could be
// read only in part and the one before changes are discarded.
#include <QString>

#include "core/common/result.h"
#include "core/strings/string_table.h"
#include "core/tables/list_csv.h"
#include "core/tables/row_table.h"
#include "gui/tables/grid_view.h"

class QDialog;
class QStringListModel;

namespace qx::gui {

class MessageService;
struct ShellContext;

// The frame of a table dialog: a title bar with the close box, and the maximise box where the
// window can be resized.
void set_table_window_flags(QDialog* dialog, bool resizable);

// A grid of a table dialog with CSV export and import on its menu; a paste that did not fit is
// reported with the text of `paste_cut_off_slot` and the number of cells left out.
GridView* make_table_grid(ShellContext& context, const GridLayout& layout, QStringListModel* position_choices,
                          TableList list, int paste_cut_off_slot, QWidget* parent);

// The column headers from the grid's layout and the menu texts, in the table's language.
void set_grid_texts(GridView* grid, const StringTable& strings, const GridTexts& texts);

// Shows rows just read: no undo history, scrolled to the top left, the first cell current.
void show_rows(GridView* grid, RowTable* rows);

// After a failed check: selects the cell at fault in `grid` (when the failure names a row) and shows
// the message. True when the check passed.
bool report_check(const CheckResult& result, GridView* grid, MessageService& messages, QWidget* parent);

// "<ends before row> N <rows after the end hold data> M" for a list whose rows after its end hold
// data; empty when none does.
QString rows_after_end_text(const RowTable& rows, const StringTable& strings, int ends_before_slot,
                            int hold_data_slot);

// Menu and undo texts from consecutive slots: copy, paste, clear, undo, redo; the edit step's slot,
// followed by the CSV export and import entries and the import's step; and the Insert/Delete Row
// captions.
GridTexts grid_texts(const StringTable& strings, int first_menu_slot, int edit_slot, int insert_slot = -1,
                     int delete_slot = -1);

// Reports a file that could not be read (the reader's text names the file and the fault) and asks
// whether to go on with the rows read before the fault. True for Yes.
bool ask_open_rows_read(MessageService& messages, QWidget* parent, const std::string& error,
                        const std::string& question);

// Whether a table dialog may close without saving: at once when nothing changed, otherwise when the
// user answers Yes to `question`; No, the default, keeps the dialog open.
bool close_allowed(MessageService& messages, QWidget* parent, bool changed, const QString& question);

// The texts of a string table as shown: UTF-8 to QString.
QString text_of(const StringTable& strings, int slot);

} // namespace qx::gui
