/*
 * Provides a spreadsheet-like table view over a RowTableModel, configured from a GridLayout with
 * one delegate per value column. Copy, paste, clear, undo and redo come through keys and a context
 * menu. Cell edits go to the model as CellChange lists labelled with a GridTexts string, and the
 * model is handed the view's own QUndoStack. Callers number rows from 1 and value columns from 1,
 * with column 0 being the label column held by the vertical header, so each public method
 * subtracts 1 before building model indices.
 */
#include "gui/tables/grid_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionHeader>
#include <algorithm>

#include "gui/tables/grid_delegate.h"
#include "gui/tables/row_table_model.h"
#include "gui/tables/tsv.h"

namespace qx::gui {

namespace {

// Also used as the minimum section size, so with Fixed resize mode no row can be shorter or
// taller.
constexpr int kRowHeight = 22;

} // namespace

GridView::GridView(const GridLayout& layout, QStringListModel* position_choices, QWidget* parent)
    : QTableView(parent), layout_(layout), model_(new RowTableModel(this)) {
    model_->set_layout(layout);
    model_->set_undo_stack(&undo_);
    setModel(model_);

    // Position columns share the caller's model, so its choices can be rebuilt elsewhere. List
    // columns get their own QStringListModel parented to the view, and any other editor gets no
    // choice model (nullptr).
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        const GridColumn& column = layout.columns[c];
        QAbstractItemModel* choices = nullptr;
        if (column.position_choices) {
            choices = position_choices;
        } else if (column.editor == EditorKind::List) {
            choices = new QStringListModel(column.choices, this);
        }
        setItemDelegateForColumn(static_cast<int>(c), new GridDelegate(column.editor, choices, this));
    }

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    // The vertical header stands in for the label column, so it takes the layout's label width
    // instead of fitting its contents.
    rows->setFixedWidth(layout.label_width);
    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    for (std::size_t c = 0; c < layout.columns.size(); ++c)
        columns->resizeSection(static_cast<int>(c), layout.columns[c].width);

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setTabKeyNavigation(true);

    // The corner above the label column carries that column's header text.
    corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (corner_)
        corner_->installEventFilter(this);
}

GridView::~GridView() {
    // The stack's commands refer to the model; let them go first.
    undo_.clear();
}

void GridView::set_headers(const QStringList& headers) {
    // value(0) gives an empty text for an empty list, and mid(1) leaves the value column headers
    // for the model; the corner is repainted to show the new label text.
    label_header_ = headers.value(0);
    model_->set_headers(headers.mid(1));
    if (corner_)
        corner_->update();
}

void GridView::set_texts(const GridTexts& texts) {
    texts_ = texts;
    model_->set_edit_label(texts.edit);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // Paints the corner as a one-section horizontal header carrying the label column's text;
    // returning true keeps the button's own painting from running.
    if (watched == corner_ && event->type() == QEvent::Paint) {
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        option.text = label_header_;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        corner_->style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

int GridView::current_row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void GridView::select_row(int row) {
    // Rows outside 1..rowCount are ignored. The current index is moved with NoUpdate so that
    // selectRow alone decides what is selected.
    if (row < 1 || row > model_->rowCount())
        return;
    const QModelIndex first = model_->index(row - 1, 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectRow(row - 1);
    scrollTo(first);
}

void GridView::select_cell(int row, int column) {
    // The column is tested before the row, so column 0 (or any column out of range) falls back to
    // select_row, which validates the row itself; select_cell(3, 0) selects the whole of row 3.
    if (column < 1 || column > model_->columnCount()) {
        select_row(row);
        return;
    }
    if (row < 1 || row > model_->rowCount())
        return;
    const QModelIndex cell = model_->index(row - 1, column - 1);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    scrollTo(cell);
}

void GridView::copy_selection() {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The bounds start inverted so the first index sets all four. Selecting model cells (2,1) and
    // (4,3) gives a 3 by 3 block over rows 2..4 and columns 1..3, seven of whose cells copy as
    // empty.
    int top = model_->rowCount(), left = model_->columnCount(), bottom = -1, right = -1;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    // The selection's bounding block; cells inside it that are not selected copy as empty.
    QList<QStringList> rows(bottom - top + 1, QStringList(right - left + 1));
    for (const QModelIndex& i : selected)
        rows[i.row() - top][i.column() - left] = i.data(Qt::EditRole).toString();
    QApplication::clipboard()->setText(tsv_text(rows));
}

void GridView::paste_clipboard() {
    paste_text(QApplication::clipboard()->text());
}

void GridView::paste_text(const QString& text) {
    // With no table behind the model, nothing is pasted and no signal is emitted.
    if (!model_->table())
        return;
    const QList<QStringList> rows = parse_tsv(text);
    if (rows.isEmpty())
        return;
    QModelIndex start = currentIndex();
    // With no current cell, the paste starts at the model's top-left cell.
    if (!start.isValid())
        start = model_->index(0, 0);
    std::vector<CellChange> changes;
    int cut_off = 0;
    const int row_count = model_->rowCount();
    const int column_count = model_->columnCount();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const int row = start.row() + static_cast<int>(r);
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const int column = start.column() + static_cast<int>(c);
            // Cells past the grid are counted, not written. Pasting 3 rows of 2 cells starting at
            // the last row of the grid cuts off 4 cells.
            if (row >= row_count || column >= column_count) {
                ++cut_off;
                continue;
            }
            // Each change carries the cell's old text beside the new one, so the step can be
            // undone.
            changes.push_back(
                {row, column, std::string(model_->text(row, column)), rows[r][c].toStdString()});
        }
    }
    if (!changes.empty()) {
        // The block to select afterwards runs from the start cell to the farthest cell actually
        // changed.
        int bottom = start.row(), right = start.column();
        for (const CellChange& c : changes) {
            bottom = std::max(bottom, c.row);
            right = std::max(right, c.column);
        }
        // A text a check box or a drop-down cannot hold refuses the whole paste; the model has said so.
        if (!model_->change_cells(std::move(changes), texts_.paste))
            return;
        selectionModel()->select(QItemSelection(start, model_->index(bottom, right)),
                                 QItemSelectionModel::ClearAndSelect);
    }
    // This is also reached when no cell fitted at all, but not when the model refused the paste.
    if (cut_off > 0)
        emit paste_cut_off(cut_off);
}

void GridView::clear_selection() {
    std::vector<CellChange> changes;
    // Every selected cell changes to empty text; an empty selection hands the model an empty
    // change list.
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        changes.push_back({i.row(), i.column(), std::string(model_->text(i.row(), i.column())), {}});
    model_->change_cells(std::move(changes), texts_.clear);
}

void GridView::insert_row(int row) {
    // Converts the 1-based row to the model's row.
    model_->insert_row(row - 1, texts_.insert_row);
}

void GridView::delete_row(int row) {
    model_->delete_row(row - 1, texts_.delete_row);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // Skipped while an editor is open, so the editor keeps its own copy, paste, delete and undo
    // keys.
    if (state() != QAbstractItemView::EditingState) {
        if (event->matches(QKeySequence::Copy)) {
            copy_selection();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            paste_clipboard();
            return;
        }
        if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
            clear_selection();
            return;
        }
        if (event->matches(QKeySequence::Undo)) {
            undo_.undo();
            return;
        }
        // Accepts the platform's Redo sequence as well as Ctrl+Y and Ctrl+Shift+Z explicitly.
        if (event->matches(QKeySequence::Redo) ||
            (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier) ||
            (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
            undo_.redo();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

std::unique_ptr<QMenu> GridView::build_context_menu() {
    auto menu = std::make_unique<QMenu>(this);
    // Guards against a view that has no selection model yet.
    const bool has_selection = selectionModel() && selectionModel()->hasSelection();
    QAction* copy = menu->addAction(texts_.copy, this, &GridView::copy_selection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(has_selection);
    // Paste stays enabled whatever the clipboard holds; an empty or unparsable text pastes
    // nothing.
    QAction* paste = menu->addAction(texts_.paste, this, &GridView::paste_clipboard);
    paste->setShortcut(QKeySequence::Paste);
    QAction* clear = menu->addAction(texts_.clear, this, &GridView::clear_selection);
    clear->setShortcut(QKeySequence::Delete);
    clear->setEnabled(has_selection);
    menu->addSeparator();
    QAction* undo = menu->addAction(texts_.undo, &undo_, &QUndoStack::undo);
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(undo_.canUndo());
    QAction* redo = menu->addAction(texts_.redo, &undo_, &QUndoStack::redo);
    // Shows Ctrl+Y whatever the platform's Redo sequence is; the key handling accepts both.
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo->setEnabled(undo_.canRedo());
    // Emitted after the grid's own entries, so listeners append below them.
    emit context_menu_building(menu.get());
    return menu;
}

void GridView::contextMenuEvent(QContextMenuEvent* event) {
    // exec blocks until the menu closes, and the unique_ptr then deletes it.
    std::unique_ptr<QMenu> menu = build_context_menu();
    menu->exec(event->globalPos());
}

} // namespace qx::gui
