/*
 * Draws and drives the configurator's button. face() turns the enabled, pressed and hover states
 * into one of four faces. paintEvent paints that face as a rounded gradient, then places the
 * picture and caption. shown_caption elides the text to the width caption_room leaves beside the
 * picture. The hover flag is set by the enter event and cleared by leave, hide, blocking,
 * deactivation or a move away from the cursor.
 */
#include "gui/widgets/styled_button.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include "gui/widgets/look.h"

namespace qx::gui {

namespace {
// Inside the frame, and between the picture and the caption.
constexpr int kInnerX = 4;
constexpr int kInnerY = 3;
constexpr int kGlyphGap = 6;
} // namespace

StyledButton::StyledButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    resize(look::kButtonWidth, look::kButtonHeight);
}

StyledButton::StyledButton(Glyph glyph, QWidget* parent) : StyledButton(parent) {
    glyph_ = glyph;
}

void StyledButton::set_glyph(Glyph glyph) {
    glyph_ = glyph;
    update();
}

void StyledButton::set_glyph_side(GlyphSide side) {
    side_ = side;
    update();
}

void StyledButton::set_caption_left(bool left) {
    caption_left_ = left;
    update();
}

QSize StyledButton::sizeHint() const {
    return {look::kButtonWidth, look::kButtonHeight};
}
QSize StyledButton::minimumSizeHint() const {
    return {11, 11};
}

StyledButton::Face StyledButton::face() const {
    // Checks run in priority order, so a disabled button under the mouse still shows the disabled
    // face.
    if (!isEnabled())
        return Face::Disabled;
    if (isDown())
        return Face::Pressed;
    if (hovered_)
        return Face::Hover;
    return Face::Normal;
}

void StyledButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StyledButton::set_hint(const QString& hint) {
    hint_ = hint;
    setToolTip(hint);
}

int StyledButton::glyph_side(const QRect& inner) const {
    // A picture beside a caption gets at most 20 pixels, a picture alone at most 40, and both are
    // capped by the inner height. On the standard 28-pixel button the inner height is 22, so this
    // gives 20 with a caption and 22 without.
    return glyph_ == Glyph::None ? 0 : qMin(inner.height(), text().isEmpty() ? 40 : 20);
}

int StyledButton::caption_room() const {
    const QRect inner = rect().adjusted(kInnerX, kInnerY, -kInnerX, -kInnerY);
    const int glyph = glyph_side(inner);
    if (glyph == 0)
        return inner.width();
    // Two pixels more are lost when the caption is left-aligned, matching where paintEvent puts
    // the picture. On the 110-pixel button (inner width 102) this leaves 76, or 74 when
    // left-aligned.
    return inner.width() - glyph - kGlyphGap - (caption_left_ ? 2 : 0);
}

QString StyledButton::shown_caption() const {
    const QString caption = text();
    const QFontMetrics metrics(font());
    // The full text is kept whenever it fits. Otherwise it is elided, and a negative room is
    // clamped to zero.
    if (caption.isEmpty() || metrics.horizontalAdvance(caption) <= caption_room())
        return caption;
    return metrics.elidedText(caption, Qt::ElideRight, qMax(0, caption_room()));
}

QString StyledButton::shown_tool_tip() const {
    // When nothing was cut the tip is just the hint. Otherwise the whole caption comes first, with
    // the hint on a second line if there is one.
    if (shown_caption() == text())
        return hint_;
    return hint_.isEmpty() ? text() : text() + QStringLiteral("\n") + hint_;
}

bool StyledButton::event(QEvent* event) {
    // Qt sends no leave event when the button goes away from under a resting mouse: its window hides
    // or a modal box opens over it, or the layout moves it. The yellow face would stay until the mouse
    // came back, and show again with the window.
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        if (hovered_) {
            hovered_ = false;
            update();
        }
        break;
    case QEvent::Move:
        if (hovered_ && !rect().contains(mapFromGlobal(QCursor::pos()))) {
            hovered_ = false;
            update();
        }
        break;
    case QEvent::ToolTip:
        // The event is accepted either way, so the base class never shows the plain tool tip. An
        // empty tip closes any open one.
        if (const QString tip = shown_tool_tip(); !tip.isEmpty())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        else
            QToolTip::hideText();
        return true;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void StyledButton::keyPressEvent(QKeyEvent* event) {
    // Enter on a focused button presses that button, not the dialog's default one.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is masked out so the keypad Enter counts. Enter with Shift or Ctrl goes to
    // the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StyledButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Insetting by half a pixel centres the one-pixel antialiased pen on whole pixels, keeping the
    // frame sharp and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor top(255, 255, 255);
    QColor bottom(232, 230, 220);
    QColor border(160, 158, 150);
    // Disabled keeps the normal face; only its caption colour and the picture's enabled flag
    // differ.
    switch (face()) {
    case Face::Normal:
    case Face::Disabled:
        break;
    case Face::Hover:
        top = look::hover_fill().lighter(115);
        bottom = look::hover_fill();
        border = QColor(200, 160, 0);
        break;
    case Face::Pressed:
        top = bottom = look::pressed_fill();
        border = look::pressed_fill().darker(130);
        break;
    }
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(frame, 3, 3);

    // Picture and caption: the picture takes a square of the inner height (at most 24 pixels) on its
    // side; a button without caption centres its picture.
    const QRect inner = rect().adjusted(kInnerX, kInnerY, -kInnerX, -kInnerY);
    const QString caption = shown_caption();
    const int glyph_side = this->glyph_side(inner);
    QRect glyph_box;
    QRect text_box = inner;
    if (glyph_side > 0 && caption.isEmpty()) {
        glyph_box = QRect(0, 0, glyph_side, glyph_side);
        glyph_box.moveCenter(inner.center());
    } else if (glyph_side > 0) {
        const QFontMetrics metrics(font());
        const int text_width = metrics.horizontalAdvance(caption);
        const int gap = kGlyphGap;
        if (caption_left_) {
            glyph_box = QRect(inner.left() + 2, 0, glyph_side, glyph_side);
            text_box.setLeft(glyph_box.right() + 1 + gap);
        } else {
            // Picture and caption centred together.
            const int total = glyph_side + gap + text_width;
            // Example: inner width 102, picture 20, gap 6 and caption 50 give a total of 76 and a
            // start of inner.left() + 13. A caption too wide starts at the inner edge.
            const int start = inner.left() + qMax(0, (inner.width() - total) / 2);
            if (side_ == GlyphSide::Left) {
                glyph_box = QRect(start, 0, glyph_side, glyph_side);
                text_box = QRect(glyph_box.right() + 1 + gap, inner.top(), text_width + 1, inner.height());
            } else {
                text_box = QRect(start, inner.top(), text_width + 1, inner.height());
                glyph_box = QRect(text_box.right() + 1 + gap, 0, glyph_side, glyph_side);
            }
        }
        // Only the captioned cases reach this line; their picture is centred vertically.
        glyph_box.moveTop(inner.top() + (inner.height() - glyph_side) / 2);
    }
    if (!glyph_box.isNull())
        paint_glyph(p, glyph_, glyph_box, isEnabled());

    if (!caption.isEmpty()) {
        p.setPen(isEnabled() ? (face() == Face::Pressed ? QColor(Qt::white) : QColor(40, 40, 40))
                             : QColor(150, 150, 150));
        p.setFont(font());
        const int align =
            (caption_left_ || glyph_side > 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
        p.drawText(text_box, align | Qt::TextSingleLine, caption);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

} // namespace qx::gui
