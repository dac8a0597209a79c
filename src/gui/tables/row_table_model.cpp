/*
 * Presents a core RowTable to Qt views in place, shifting every model coordinate by one row and
 * one column. Edits go through change_cells, which checks choice and check-box columns, drops
 * changes that alter nothing, then pushes a ChangeCellsCommand or calls apply directly; insert_row
 * and delete_row do the same with ShiftRowsCommand and shift_rows. apply, shift_rows and
 * set_row_values write the table, take marks off the touched rows and recompute the list end so
 * that rows whose greying changed repaint. Test marks live in marks_ and are refused for rows
 * flagged in changed_since_marks_ since the last start_marks.
 */
#include "gui/tables/row_table_model.h"

#include <QColor>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

#include "core/tables/access_fields.h"

namespace qx::gui {

namespace {

// A greyed row keeps a trace of its column's tint, so the columns can still be told apart.
QColor greyed(QColor tint) {
    // Two parts grey to one part tint: red (255, 0, 0) becomes ((255 + 400) / 3, 400 / 3, 400 / 3)
    // = (218, 133, 133).
    const QColor grey(200, 200, 200);
    return QColor((tint.red() + 2 * grey.red()) / 3, (tint.green() + 2 * grey.green()) / 3,
                  (tint.blue() + 2 * grey.blue()) / 3);
}

// Holds its own copy of the changes; redo writes each after text, undo each before text, and
// QUndoStack::push calls redo at once, so pushing alone applies the edit.
class ChangeCellsCommand final : public QUndoCommand {
public:
    ChangeCellsCommand(RowTableModel& model, std::vector<CellChange> changes, const QString& label)
        : QUndoCommand(label), model_(model), changes_(std::move(changes)) {}
    void redo() override { model_.apply(changes_, true); }
    void undo() override { model_.apply(changes_, false); }

private:
    RowTableModel& model_;
    std::vector<CellChange> changes_;
};

// Insert_Row loses the last row and Delete_Row the deleted one; the command keeps that row to give
// it back on undo.
class ShiftRowsCommand final : public QUndoCommand {
public:
    ShiftRowsCommand(RowTableModel& model, int row, bool insert, const QString& label)
        : QUndoCommand(label), model_(model), row_(row), insert_(insert) {}
    void redo() override {
        lost_ = model_.row_values(insert_ ? model_.rowCount() - 1 : row_);
        model_.shift_rows(row_, insert_);
    }
    // The reverse shift comes first, then the saved values are written back: the last row after
    // undoing an insert, the row at `row` after undoing a delete.
    void undo() override {
        model_.shift_rows(row_, !insert_);
        model_.set_row_values(insert_ ? model_.rowCount() - 1 : row_, lost_);
    }

private:
    RowTableModel& model_;
    int row_;
    bool insert_;
    std::vector<std::string> lost_;
};

} // namespace

RowTableModel::RowTableModel(QObject* parent)
    : QAbstractTableModel(parent), greyed_text_(QColor(128, 128, 128)) {}

// The per-column vectors are indexed by model column; the reset makes views fetch tints and
// editability again.
void RowTableModel::set_layout(const GridLayout& layout) {
    beginResetModel();
    tints_.clear();
    greyed_tints_.clear();
    check_box_.clear();
    required_choices_.clear();
    for (const GridColumn& c : layout.columns) {
        required_choices_.push_back(c.required_choices);
        tints_.emplace_back(c.tint);
        greyed_tints_.emplace_back(greyed(c.tint));
        check_box_.push_back(c.editor == EditorKind::CheckBox);
    }
    endResetModel();
}

void RowTableModel::set_table(RowTable* table) {
    beginResetModel();
    table_ = table;
    // The list end is cached here and compared in update_list_end to find rows whose greying
    // changed.
    list_end_ = table_ ? table_->list_end() : 0;
    marks_.clear();
    // With changed_since_marks_ empty, set_row_mark accepts any row until the next start_marks.
    changed_since_marks_.clear();
    endResetModel();
}

void RowTableModel::set_headers(const QStringList& headers) {
    headers_ = headers;
    // Skipped with no columns, where the last section would be -1.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_ ? 0 : table_->row_count();
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (table_)
        return table_->column_count();
    // Without a table, the column count comes from the layout, so headers can still show.
    return static_cast<int>(check_box_.size());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const std::string_view t = text(index.row(), index.column());
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case Qt::BackgroundRole: {
        // A test mark covers the column tint and the greying of the whole row.
        if (const auto mark = marks_.find(index.row()); mark != marks_.end())
            return mark->second.background;
        const auto c = static_cast<std::size_t>(index.column());
        // Columns beyond the layout get no background of their own.
        if (c >= tints_.size())
            return {};
        return greyed_row(index.row()) ? greyed_tints_[c] : tints_[c];
    }
    case Qt::ForegroundRole:
        if (greyed_row(index.row()))
            return greyed_text_;
        return {};
    case Qt::ToolTipRole:
        if (const auto mark = marks_.find(index.row()); mark != marks_.end())
            return mark->second.tool_tip;
        return {};
    default:
        return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < headers_.size())
            return headers_[section];
        return {};
    }
    if (!table_ || section < 0 || section >= table_->row_count())
        return {};
    if (role == Qt::DisplayRole) {
        // The vertical header shows the table's column 0, which has no model column and so can
        // never be edited.
        const std::string_view t = table_->cell(section + 1, 0);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(label_alignment_ | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Check boxes toggle through their delegate without an editor.
    const auto column = static_cast<std::size_t>(index.column());
    const bool check_box = column < check_box_.size() && check_box_[column];
    if (!check_box)
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !table_ || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return false;
    // The before text is the cell as stored now, which undo writes back.
    std::string after = value.toString().toStdString();
    return change_cells(
        {{index.row(), index.column(), std::string(text(index.row(), index.column())), std::move(after)}},
        edit_label_);
}

bool RowTableModel::change_cells(std::vector<CellChange> changes, const QString& label) {
    for (CellChange& c : changes) {
        const auto column = static_cast<std::size_t>(c.column);
        // The empty text is always accepted in a choice column; the first refused cell aborts the
        // whole batch, and nothing has been written yet because checking precedes any write.
        if (column < required_choices_.size() && !required_choices_[column].empty() && !c.after.empty() &&
            !is_choice(required_choices_[column], c.after)) {
            emit choice_refused(c.row + 1, c.column + 1, QString::fromStdString(c.after));
            return false;
        }
        if (column >= check_box_.size() || !check_box_[column])
            continue;
        std::optional<std::string> flag = flag_cell_text(c.after);
        if (!flag) {
            emit flag_refused(c.row + 1, c.column + 1, QString::fromStdString(c.after));
            return false;
        }
        // The normalised text replaces the typed one, so the no-op filter below compares what
        // would really be stored.
        c.after = std::move(*flag);
    }
    std::erase_if(changes, [](const CellChange& c) { return c.before == c.after; });
    // True with nothing to do: no change is still a success for the caller.
    if (changes.empty() || !table_)
        return true;
    if (undo_)
        undo_->push(new ChangeCellsCommand(*this, std::move(changes), label));
    else
        apply(changes, true);
    return true;
}

void RowTableModel::insert_row(int row, const QString& label) {
    // Rows out of range are ignored silently and push no undo step.
    if (!table_ || row < 0 || row >= rowCount())
        return;
    if (undo_)
        undo_->push(new ShiftRowsCommand(*this, row, true, label));
    else
        shift_rows(row, true);
}

void RowTableModel::delete_row(int row, const QString& label) {
    if (!table_ || row < 0 || row >= rowCount())
        return;
    if (undo_)
        undo_->push(new ShiftRowsCommand(*this, row, false, label));
    else
        shift_rows(row, false);
}

void RowTableModel::apply(const std::vector<CellChange>& changes, bool forward) {
    if (changes.empty())
        return;
    // One dataChanged covers the bounding rectangle: changes at (2, 1) and (5, 3) repaint rows 2
    // to 5 and columns 1 to 3, untouched cells included.
    int top = rowCount(), left = columnCount(), bottom = -1, right = -1;
    for (const CellChange& c : changes) {
        table_->set_cell(c.row + 1, c.column + 1, forward ? c.after : c.before);
        top = std::min(top, c.row);
        bottom = std::max(bottom, c.row);
        left = std::min(left, c.column);
        right = std::max(right, c.column);
        unmark(c.row, c.row);
    }
    emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
    // The list end is recomputed once, after every write, since a cell may start or end the list.
    update_list_end();
}

void RowTableModel::shift_rows(int row, bool insert) {
    if (insert)
        Insert_Row(row + 1, *table_);
    else
        Delete_Row(row + 1, *table_);
    // Every row from `row` down has moved, so all of them lose their marks and take none for the
    // rest of the round.
    unmark(row, rowCount() - 1);
    emit dataChanged(index(row, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole});
    update_list_end();
}

std::vector<std::string> RowTableModel::row_values(int row) const {
    std::vector<std::string> values;
    for (int c = 0; c < columnCount(); ++c)
        values.emplace_back(text(row, c));
    return values;
}

void RowTableModel::set_row_values(int row, const std::vector<std::string>& values) {
    for (int c = 0; c < columnCount() && c < static_cast<int>(values.size()); ++c)
        table_->set_cell(row + 1, c + 1, values[static_cast<std::size_t>(c)]);
    unmark(row, row);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
    update_list_end();
}

void RowTableModel::start_marks() {
    const bool had_marks = !marks_.empty();
    marks_.clear();
    // One flag per row as it is now; rows added later lie beyond the vector and are never refused.
    changed_since_marks_.assign(static_cast<std::size_t>(rowCount()), false);
    // No repaint when there was nothing to clear.
    if (had_marks && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

void RowTableModel::set_row_mark(int row, const QColor& background, const QString& tool_tip) {
    if (row < 0 || row >= rowCount() ||
        (static_cast<std::size_t>(row) < changed_since_marks_.size() &&
         changed_since_marks_[static_cast<std::size_t>(row)]))
        return;
    // A later result for the same row replaces the earlier mark.
    marks_[row] = {QBrush(background), tool_tip};
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

void RowTableModel::unmark(int first, int last) {
    for (int row = first; row <= last; ++row) {
        // The bound check covers the time before any start_marks, when the vector is empty.
        if (static_cast<std::size_t>(row) < changed_since_marks_.size())
            changed_since_marks_[static_cast<std::size_t>(row)] = true;
        if (marks_.erase(row) > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                             {Qt::BackgroundRole, Qt::ToolTipRole});
    }
}

void RowTableModel::update_list_end() {
    const int end = table_ ? table_->list_end() : 0;
    if (end == list_end_)
        return;
    const int first = std::min(end, list_end_);
    // From end 5 to end 8, rows 5 to 8 repaint, clamped to the last row; rows 6 to 8 really
    // change, and row 5 is included but unchanged.
    const int last = std::min(std::max(end, list_end_), rowCount() - 1);
    list_end_ = end;
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

} // namespace qx::gui
