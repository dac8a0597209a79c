#include "settings/glyph_box_button.h"

#include <QPainter>

#include "widgets/look.h"

namespace qx::gui {

GlyphBoxButton::GlyphBoxButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Mouse only: the keyboard walks the fields, not the layout controls.
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

QSize GlyphBoxButton::sizeHint() const {
    return {11, 11};
}

void GlyphBoxButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint_glyph(p, glyph_, QRectF(rect()), isEnabled());
    if (!isEnabled())
        return;
    QColor tint;
    if (isDown())
        tint = look::pressed_fill();
    else if (underMouse())
        tint = look::hover_fill();
    else
        return;
    tint.setAlpha(120);
    p.fillRect(rect(), tint);
}

} // namespace qx::gui
