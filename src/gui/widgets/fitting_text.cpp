/*
 * Fits a text into a label or a check box by measuring it with the control's font metrics and
 * eliding it at the right when it is too wide. The label version is bounded by the given width,
 * the button version by the style's contents rectangle.
 */
#include "gui/widgets/fitting_text.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

namespace qx::gui {

void set_fitting_text(QLabel* label, const QString& text, int width) {
    const QFontMetrics metrics = label->fontMetrics();
    if (metrics.horizontalAdvance(text) <= width) {
        label->setText(text);
        // Clears any tool tip that an earlier, longer text left behind.
        label->setToolTip(QString());
        label->adjustSize();
        return;
    }
    label->setText(metrics.elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text);
    label->adjustSize();
    // The label is sized to the elided text and then capped, so it is never wider than `width`.
    label->resize(qMin(label->width(), width), label->height());
}

void set_fitting_text(QAbstractButton* box, const QString& text, const QString& hint) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = text;
    // The style is asked with the text in the option, so the contents rectangle is what is left
    // beside the indicator.
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // The style draws the text with a small margin inside its contents rectangle.
    const int room = contents.width() - 4;
    const QFontMetrics metrics = box->fontMetrics();
    if (metrics.horizontalAdvance(text) <= room) {
        box->setText(text);
        box->setToolTip(hint);
        return;
    }
    box->setText(metrics.elidedText(text, Qt::ElideRight, room));
    // The tool tip shows the whole text, then the hint on a line of its own when there is one.
    box->setToolTip(hint.isEmpty() ? text : text + QStringLiteral("\n") + hint);
}

} // namespace qx::gui
