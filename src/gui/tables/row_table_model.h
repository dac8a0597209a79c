#pragma once
// The one table model of the table dialogs: shows a RowTable of the core as it is, without a copy.
// Model row r is the table's row r + 1 and model column c its column c + 1; the table's column 0 (row
// number or index text) is the vertical header, so it stays in view and can never be edited.
//
// Rows after the list end are drawn greyed: they are neither checked nor saved. The row right after
// the end, where the user goes on with the list, is not.
// Every change made through setData() or the commands below is one undoable step when an undo stack
// is attached.
//
// A test of the rows (the request test) marks rows with a background over the whole row and a tool
// tip. A mark belongs to the row as it was tested: editing the row, inserting or deleting rows above
// it or showing another table takes it away.
#include <QAbstractTableModel>
#include <QBrush>
#include <QStringList>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/tables/row_table.h"
#include "gui/tables/grid_layout.h"

class QUndoStack;

namespace qx::gui {

// One cell's change, in model coordinates.
struct CellChange {
    int row;
    int column;
    std::string before;
    std::string after;
};

class RowTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowTableModel(QObject* parent = nullptr);

    // Tints and editor kinds of the value columns.
    void set_layout(const GridLayout& layout);
    // Shows `table` (not owned; null shows no rows) with one model reset. Call again after the table
    // was reloaded from outside.
    void set_table(RowTable* table);
    RowTable* table() const { return table_; }

    void set_headers(const QStringList& headers);
    void set_label_alignment(Qt::Alignment alignment) { label_alignment_ = alignment; }
    void set_undo_stack(QUndoStack* stack) { undo_ = stack; }
    QUndoStack* undo_stack() const { return undo_; }
    // Name of the undo step of a cell edit.
    void set_edit_label(const QString& label) { edit_label_ = label; }

    // The list end rule over the shown table: number of rows in the list.
    int list_end() const { return list_end_; }
    // The stored text of a cell, in model coordinates.
    std::string_view text(int row, int column) const { return table_->cell(row + 1, column + 1); }

    // Changes as one undoable step named `label` (or directly without an undo stack). A check box
    // column stores the text flag_cell_text gives; when a change there holds no flag value, nothing
    // changes at all, flag_refused() names the first such cell and the result is false. Likewise a
    // column with required choices (Type, Endian, Operation) takes one of them or the empty text, and
    // choice_refused() names the first cell that would hold anything else. Changes that leave a cell
    // as it was are dropped; nothing is pushed when none is left.
    bool change_cells(std::vector<CellChange> changes, const QString& label);
    // Insert_Row / Delete_Row at model row `row` as one undoable step.
    void insert_row(int row, const QString& label);
    void delete_row(int row, const QString& label);

    // Takes every mark away and starts a new round of marks: a row changed after this takes no mark
    // of the round (a result that arrives later belongs to the row as it was).
    void start_marks();
    // Marks model row `row`; nothing when the row changed since start_marks().
    void set_row_mark(int row, const QColor& background, const QString& tool_tip);
    bool marked(int row) const { return marks_.count(row) > 0; }

    // Used by the undo commands: apply changes one way or the other, shift rows, restore a row.
    void apply(const std::vector<CellChange>& changes, bool forward);
    void shift_rows(int row, bool insert);
    std::vector<std::string> row_values(int row) const;
    void set_row_values(int row, const std::vector<std::string>& values);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A text refused for a check box column: the cell in the table's numbering (rows from 1, columns
    // as the table numbers them) and the text.
    void flag_refused(int row, int column, const QString& text);
    // A text refused for a column with required choices, numbered as for flag_refused().
    void choice_refused(int row, int column, const QString& text);

private:
    bool greyed_row(int row) const { return row > list_end_; }
    // Recomputes the list end; rows whose greying changed are repainted.
    void update_list_end();
    // Rows first..last changed: their marks go, and they take none until the next round.
    void unmark(int first, int last);

    struct RowMark {
        QBrush background;
        QString tool_tip;
    };
    std::map<int, RowMark> marks_;
    std::vector<bool> changed_since_marks_;

    RowTable* table_ = nullptr;
    std::vector<bool> check_box_; // per value column: toggled by its delegate, no editor
    std::vector<std::span<const char* const>> required_choices_; // per value column
    QUndoStack* undo_ = nullptr;
    QStringList headers_;
    std::vector<QBrush> tints_;
    std::vector<QBrush> greyed_tints_;
    QBrush greyed_text_;
    QString edit_label_ = QStringLiteral("Edit");
    Qt::Alignment label_alignment_ = Qt::AlignCenter;
    int list_end_ = 0;
};

} // namespace qx::gui
