#include "gui/tables/grid_delegate.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

namespace qx::gui {

namespace {

// A list column's entry: any text can be typed, only an item of the list (either case, spaces around
// it aside) or nothing is taken; Enter and Tab leave an entry that is neither in the editor.
class ChoiceValidator final : public QValidator {
public:
    ChoiceValidator(const QAbstractItemModel* choices, QObject* parent)
        : QValidator(parent), choices_(choices) {}
    State validate(QString& input, int& position) const override {
        Q_UNUSED(position);
        return input.trimmed().isEmpty() || !GridDelegate::choice(choices_, input).isNull() ? Acceptable
                                                                                            : Intermediate;
    }
    void fixup(QString& input) const override {
        if (const QString item = GridDelegate::choice(choices_, input); !item.isNull())
            input = item;
    }

private:
    const QAbstractItemModel* choices_;
};

} // namespace

GridDelegate::GridDelegate(EditorKind kind, QAbstractItemModel* choices, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind), choices_(choices) {}

QString GridDelegate::choice(const QAbstractItemModel* choices, const QString& text) {
    const QString wanted = text.trimmed();
    if (!choices || wanted.isEmpty())
        return {};
    for (int row = 0; row < choices->rowCount(); ++row) {
        const QString item = choices->index(row, 0).data(Qt::DisplayRole).toString();
        if (item.compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    }
    return {};
}

bool GridDelegate::ticked(const QString& text) {
    return text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

bool GridDelegate::check_box_state(const QString& text) {
    return text.isEmpty() || ticked(text) || text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0;
}

QRect GridDelegate::check_box_rect(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.rect = option.rect;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
    QRect r(QPoint(), indicator.size());
    r.moveCenter(option.rect.center());
    return r;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    switch (kind_) {
    case EditorKind::CheckBox:
        return nullptr;
    case EditorKind::List: {
        const bool typed = typed_at_.isValid() && typed_at_ == index;
        typed_at_ = QPersistentModelIndex();
        if (typed) {
            // A key typed on the cell starts a fresh entry, as in a text column: the drop-down's
            // type-ahead would go on from the current item and pick another value.
            auto* entry = new QLineEdit(parent);
            entry->setObjectName(QStringLiteral("list_entry"));
            entry->setFrame(false);
            entry->setValidator(new ChoiceValidator(choices_, entry));
            // An entry that is no item shows red until it is one.
            const QPalette normal = entry->palette();
            QObject::connect(entry, &QLineEdit::textChanged, entry, [entry, normal] {
                QPalette palette = normal;
                if (!entry->hasAcceptableInput())
                    palette.setColor(QPalette::Text, Qt::red);
                entry->setPalette(palette);
            });
            return entry;
        }
        auto* combo = new QComboBox(parent);
        combo->setEditable(false); // nothing but the choices can be entered
        if (choices_)
            combo->setModel(choices_);
        combo->setFrame(false);
        return combo;
    }
    case EditorKind::Text:
        break;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    Q_UNUSED(option);
    Q_UNUSED(index);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A value loaded from the file that is not among the choices stays until one is picked.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return;
    if (kind_ != EditorKind::List) {
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    // A list entry stores the item it spells, or empties the cell; any other text is not stored
    // (the editor only closes with such a text when it loses the focus).
    if (edit->text().trimmed().isEmpty())
        model->setData(index, QString(), Qt::EditRole);
    else if (const QString item = choice(choices_, edit->text()); !item.isNull())
        model->setData(index, item, Qt::EditRole);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // A text that is no check box state (only a file edited by hand holds one) is shown as it is:
    // an unticked box would hide it.
    if (kind_ != EditorKind::CheckBox || !check_box_state(index.data(Qt::DisplayRole).toString())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    QStyleOptionButton box;
    box.rect = check_box_rect(option);
    box.state = QStyle::State_Enabled |
                (ticked(index.data(Qt::DisplayRole).toString()) ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (kind_ == EditorKind::List) {
        // The view asks here before it opens an editor: a printable key means a fresh entry.
        typed_at_ = QPersistentModelIndex();
        if (event->type() == QEvent::KeyPress) {
            const auto* key_event = static_cast<QKeyEvent*>(event);
            const QString typed = key_event->text();
            if (!typed.isEmpty() && typed[0].isPrint() &&
                !(key_event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                typed_at_ = index;
        }
    }
    if (kind_ != EditorKind::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        // Each click of a double click toggles on its release; the double click itself does nothing.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton &&
               check_box_rect(option).contains(mouse->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton ||
            !check_box_rect(option).contains(mouse->position().toPoint()))
            return false;
        toggle = true;
        break;
    }
    case QEvent::KeyPress: {
        const auto* key_event = static_cast<QKeyEvent*>(event);
        const int key = key_event->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        // A typed character is stored as a flag (y, n, 1, 0, x) or refused by the model.
        const QString typed = key_event->text();
        if (!toggle && typed.size() == 1 && typed[0].isPrint() &&
            !(key_event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            model->setData(index, typed, Qt::EditRole);
            return true;
        }
        break;
    }
    default:
        break;
    }
    if (!toggle)
        return false;
    const bool on = ticked(index.data(Qt::DisplayRole).toString());
    return model->setData(index, on ? QStringLiteral("N") : QStringLiteral("Y"), Qt::EditRole);
}

} // namespace qx::gui
