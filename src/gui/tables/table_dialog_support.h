#pragma once
// What the two table dialogs share beyond the grid: the texts of the grid's menu and undo steps, the
// question after a file that could be read only in part and the one before changes are discarded.
#include <QString>

#include "core/strings/string_table.h"
#include "core/tables/row_table.h"
#include "gui/tables/grid_view.h"

namespace qx::gui {

class MessageService;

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
