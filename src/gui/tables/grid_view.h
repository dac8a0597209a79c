#pragma once
// The grid of the table dialogs: a table view over a RowTableModel with one delegate per column by
// its editor kind, the label column (row numbers, index texts) as a fixed header column that stays in
// view and cannot be edited, rows 22 pixels high, columns as wide as the layout says.
//
// Spreadsheet keys: Ctrl+C copies the selected cells as tab-separated text, Ctrl+V pastes such text
// at the current cell, Delete empties the selected cells, Ctrl+Z undoes and Ctrl+Y / Ctrl+Shift+Z
// redoes; every change is one step of the grid's undo stack. The context menu offers the same and
// can be extended by anyone listening to context_menu_building().
#include <QStringList>
#include <QTableView>
#include <QUndoStack>
#include <memory>

#include "gui/tables/grid_layout.h"

class QMenu;
class QStringListModel;

namespace qx::gui {

class RowTableModel;

// Texts of the context menu and the undo steps, from the window's string table.
struct GridTexts {
    QString copy = QStringLiteral("Copy");
    QString paste = QStringLiteral("Paste");
    QString clear = QStringLiteral("Delete");
    QString undo = QStringLiteral("Undo");
    QString redo = QStringLiteral("Redo");
    QString edit = QStringLiteral("Edit");
    QString insert_row = QStringLiteral("Insert Row");
    QString delete_row = QStringLiteral("Delete Row");
    QString export_csv = QStringLiteral("Export CSV...");
    QString import_csv = QStringLiteral("Import CSV...");
    QString import_step = QStringLiteral("Import CSV");
};

class GridView final : public QTableView {
    Q_OBJECT
public:
    // `position_choices` (not owned) serves the "Position" column of the layout, if any.
    GridView(const GridLayout& layout, QStringListModel* position_choices, QWidget* parent = nullptr);
    ~GridView() override;

    RowTableModel* grid_model() const { return model_; }
    QUndoStack* undo_stack() { return &undo_; }
    const GridLayout& grid_layout() const { return layout_; }

    // Header texts: column 0 first, then the value columns.
    void set_headers(const QStringList& headers);
    void set_texts(const GridTexts& texts);
    const GridTexts& texts() const { return texts_; }

    // The current row in the table's numbering (1..N); 1 when no cell is current.
    int current_row() const;
    // Makes a row (1..N) current and selects it whole, scrolled into view.
    void select_row(int row);
    // Makes a cell current and selects it; column 0 selects the whole row. Rows 1..N, columns as the
    // table numbers them.
    void select_cell(int row, int column);

    void copy_selection();
    // Pastes the clipboard's tab-separated text at the current cell as one step; nothing when a
    // check box or drop-down column would take a text it cannot hold (the model's flag_refused() or
    // choice_refused() tells).
    void paste_clipboard();
    void paste_text(const QString& text);
    // Empties the selected cells as one step.
    void clear_selection();
    void insert_row(int row);
    void delete_row(int row);

    // The context menu as it is about to be shown; context_menu_building() has added its entries.
    std::unique_ptr<QMenu> build_context_menu();

signals:
    // Emitted while the context menu is built, after the grid's own entries: add more to `menu`.
    void context_menu_building(QMenu* menu);
    // A paste did not fit: `cells` cells lay past the last row or column and were left out.
    void paste_cut_off(int cells);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridLayout layout_;
    RowTableModel* model_;
    QUndoStack undo_;
    QString label_header_;
    GridTexts texts_;
    QWidget* corner_ = nullptr;
};

} // namespace qx::gui
