/*
 * Paints the decorative shapes and turns a left release into the label's clicked signal.
 */
#include "gui/widgets/shapes.h"

#include <QMouseEvent>
#include <QPainter>

namespace qx::gui {

Shape::Shape(Kind kind, const QColor& colour, QWidget* parent)
    : QWidget(parent), kind_(kind), colour_(colour) {
    // Mouse events pass through to whatever lies beneath, so a frame drawn over controls does not
    // block them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (kind_ == Kind::Filled) {
        p.fillRect(rect(), colour_);
        return;
    }
    p.setPen(colour_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when the release is inside the label, so dragging off cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace qx::gui
