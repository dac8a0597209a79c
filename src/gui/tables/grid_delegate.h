#pragma once
// The editor of one grid column, by its kind: a line edit for free text, a drop-down of fixed choices
// (the combo box shows a choices model shared by every cell of the column), or a check box that is
// only painted, centred, and toggled by a click on it or by Space: ticking stores "Y", unticking
// "N"; an empty cell shows unticked. A character typed on a check box is stored as the flag it spells
// ("y", "n", "1", "0", "x") or refused by the model. A cell whose text is no check box state is shown
// as its text. Only the cell being edited ever has an editor widget.
//
// A key typed on a cell replaces its value whole, whatever the column: a text column's line edit
// opens with all selected, and a list column opens a line edit (not the drop-down) holding the typed
// key. Such an entry is stored as the list item it spells (either case) or empties the cell; any
// other text is shown red and not stored: Enter and Tab leave it in the editor, Escape gives the
// cell back as it was. The mouse (double click) and F2 open the drop-down.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "gui/tables/grid_layout.h"

class QAbstractItemModel;

namespace qx::gui {

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `choices` (not owned) is the list of a List column; ignored for the other kinds.
    GridDelegate(EditorKind kind, QAbstractItemModel* choices, QObject* parent = nullptr);

    EditorKind kind() const { return kind_; }
    QAbstractItemModel* choices() const { return choices_; }

    // Where the check box of a cell is painted.
    static QRect check_box_rect(const QStyleOptionViewItem& option);
    // "Y" (either case) is ticked; any other text, the empty one included, is not.
    static bool ticked(const QString& text);
    // "Y", "N" (either case) or empty: the texts a check box shows as a box.
    static bool check_box_state(const QString& text);
    // The item of `choices` that `text` spells (either case, spaces around it aside); null when none.
    static QString choice(const QAbstractItemModel* choices, const QString& text);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    EditorKind kind_;
    QAbstractItemModel* choices_;
    // A list cell whose editor the view is about to open for a typed key; taken by createEditor().
    mutable QPersistentModelIndex typed_at_;
};

} // namespace qx::gui
