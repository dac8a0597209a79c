/*
 * Adds CSV export and import entries to a grid's context menu, both enabled only while the grid's
 * model has a table. Export serialises the table with export_list_csv and writes it through
 * save_file_atomic. Import reads a file, applies import_list_csv to a copy of the table, and hands
 * only the differing cells to the model as one change_cells step. The file dialogs go through
 * chooser_, which defaults to the owned DialogFileChooser. Errors reach the user through
 * MessageService.
 */
#include "gui/tables/grid_csv.h"

#include <QMenu>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/common/file_io.h"
#include "core/shell/app_state.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

namespace {

// CSV files are offered first, with all files as the second filter.
const QString kCsvFilter = QStringLiteral("CSV (*.csv);;* (*)");

} // namespace

GridCsv::GridCsv(GridView* grid, TableList list, MessageService& messages, const AppState& state)
    : QObject(grid), grid_(grid), list_(list), messages_(messages), state_(state) {
    setObjectName(QStringLiteral("grid_csv"));
    // The entries are added below a separator, after whatever the grid has already put in the
    // menu.
    connect(grid, &GridView::context_menu_building, this, &GridCsv::add_entries);
}

void GridCsv::add_entries(QMenu* menu) {
    menu->addSeparator();
    QAction* export_action = menu->addAction(grid_->texts().export_csv, this, &GridCsv::export_csv);
    export_action->setObjectName(QStringLiteral("export_csv"));
    export_action->setEnabled(grid_->grid_model()->table() != nullptr);
    QAction* import_action = menu->addAction(grid_->texts().import_csv, this, &GridCsv::import_csv);
    import_action->setObjectName(QStringLiteral("import_csv"));
    import_action->setEnabled(grid_->grid_model()->table() != nullptr);
}

void GridCsv::export_csv() {
    const RowTable* table = grid_->grid_model()->table();
    if (table == nullptr)
        return;
    // The proposed name joins the configuration's folder with list_csv_file_name for the open
    // configuration and this list.
    const QString proposed = path_qs(state_.Active_Conf_Folder /
                                     path_from_utf8(list_csv_file_name(state_.Active_Conf_Name, list_)));
    const QString file =
        chooser_->save_file_name(grid_->window(), grid_->texts().export_csv, proposed, kCsvFilter);
    if (file.isEmpty())
        return;
    // A failed save shows its error text; a successful one is silent.
    if (const Status s = save_file_atomic(to_path(file), export_list_csv(*table, list_)); !s)
        messages_.error(grid_->window(), qs(s.error));
}

void GridCsv::import_csv() {
    RowTableModel* model = grid_->grid_model();
    const RowTable* table = model->table();
    if (table == nullptr)
        return;
    const QString file = chooser_->open_file_name(grid_->window(), grid_->texts().import_csv, kCsvFilter);
    if (file.isEmpty())
        return;
    const std::filesystem::path path = to_path(file);
    std::string text;
    if (const Status s = read_file(path, text); !s) {
        messages_.error(grid_->window(), qs(s.error));
        return;
    }
    // Importing into a copy means a refused file leaves the grid's table untouched.
    RowTable imported = *table;
    if (const Status s = import_list_csv(text, list_, imported); !s) {
        messages_.error(grid_->window(), qs(path_text(path) + ": " + s.error));
        return;
    }
    // Every cell that differs, in model coordinates: one step for the undo stack.
    std::vector<CellChange> changes;
    // RowTable cells are 1-based and the model is 0-based, so table cell (1, 1) becomes model cell
    // (0, 0). The loops span the current table's rows and columns.
    for (int r = 1; r <= table->row_count(); ++r) {
        for (int c = 1; c <= table->column_count(); ++c) {
            const std::string_view before = table->cell(r, c);
            const std::string_view after = imported.cell(r, c);
            if (before != after)
                changes.push_back({r - 1, c - 1, std::string(before), std::string(after)});
        }
    }
    // When the file matches the grid cell for cell, no undo step is pushed, but the message below
    // still appears.
    if (!changes.empty())
        model->change_cells(std::move(changes), grid_->texts().import_step);
    // Where the rows came from, in full: the grid holds them now, saving writes them.
    std::error_code ec;
    // The error-code form of absolute() returns an empty path on failure instead of throwing, and
    // lexically_normal drops "." and ".." segments.
    messages_.info(grid_->window(), grid_->texts().import_step + QStringLiteral(": ") +
                                        path_qs(std::filesystem::absolute(path, ec).lexically_normal()));
}

} // namespace qx::gui
