#pragma once
// Export and import of a grid's list as CSV, offered in the grid's context menu: a header row of the
// file's attribute names, then the rows of the list. An import replaces the grid's rows as one
// undoable step and, like any edit, is checked only on OK.
#include <QObject>
#include <QString>

#include "core/tables/list_csv.h"
#include "gui/widgets/file_chooser.h"

class QMenu;
class QWidget;

namespace qx {
struct AppState;
}

namespace qx::gui {

class GridView;
class MessageService;

// Lives as a child of its grid (object name "grid_csv") and adds its two entries, in the grid's
// texts, to the grid's context menu. An export proposes the file list_csv_file_name gives in the open
// configuration's folder.
class GridCsv final : public QObject {
    Q_OBJECT
public:
    GridCsv(GridView* grid, TableList list, MessageService& messages, const AppState& state);

    // Not owned; null goes back to the file dialogs.
    void set_file_chooser(FileChooser* chooser) { chooser_ = chooser ? chooser : &dialogs_; }

    // Asks for a file and writes the list to it; a failed save is reported.
    void export_csv();
    // Asks for a file and puts its rows into the grid as one undoable step; a refused file is
    // reported and the grid keeps its rows.
    void import_csv();

private:
    void add_entries(QMenu* menu);

    GridView* grid_;
    TableList list_;
    MessageService& messages_;
    const AppState& state_;
    DialogFileChooser dialogs_;
    FileChooser* chooser_ = &dialogs_;
};

} // namespace qx::gui
