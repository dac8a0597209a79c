/*
 * Paints the glyph over the whole button. Only when the button is enabled does it add a dotted
 * focus rectangle and a translucent tint for hover or press. sizeHint fixes the button at 11 by 11
 * pixels.
 */
#include "gui/widgets/glyph_box_button.h"

#include <QPainter>

#include "gui/widgets/look.h"

namespace qx::gui {

GlyphBoxButton::GlyphBoxButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it and Space presses it, like any other button.
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

QSize GlyphBoxButton::sizeHint() const {
    return {11, 11};
}

void GlyphBoxButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint_glyph(p, glyph_, QRectF(rect()), isEnabled());
    // A disabled button shows only its greyed glyph, with no focus frame and no tint.
    if (!isEnabled())
        return;
    if (hasFocus()) {
        QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1-pixel dotted line inside the widget and on whole
        // pixels.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    QColor tint;
    if (isDown())
        tint = look::pressed_fill();
    else if (underMouse())
        tint = look::hover_fill();
    else
        return;
    // An alpha of 120 out of 255 lets the glyph show through the tint.
    tint.setAlpha(120);
    p.fillRect(rect(), tint);
}

} // namespace qx::gui
