/*
 * Paints a group box through the style, either as its caption alone or as the full box with the
 * frame cut away around widgets registered by place_in_caption. Both set_caption_only and
 * place_in_caption feed paintEvent, which reads the flag and the widget list.
 */
#include "gui/widgets/caption_group_box.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace qx::gui {

namespace {
constexpr int kFrameGap = 2; // pixels of frame left out on each side of a caption-line widget
} // namespace

CaptionGroupBox::CaptionGroupBox(QWidget* parent) : QGroupBox(parent) {}

void CaptionGroupBox::set_caption_only(bool caption_only) {
    caption_only_ = caption_only;
    update();
}

QRect CaptionGroupBox::caption_line() const {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
}

void CaptionGroupBox::place_in_caption(QWidget* widget, int left) {
    const QRect line = caption_line();
    // Centres the widget on the caption line, one pixel lower for an even height: with a line at
    // top 0 and height 14, the centre y is 6; an 11-pixel widget goes to 6 - 5 + 1 = 2 and so
    // spans rows 2 to 12.
    widget->move(left, line.center().y() - widget->height() / 2 + (line.height() % 2 == 0 ? 1 : 0));
    // A widget placed again is only moved, not listed twice; a QPointer turns null once its widget
    // is destroyed.
    for (const QPointer<QWidget>& w : in_caption_)
        if (w == widget)
            return;
    in_caption_.emplace_back(widget);
}

void CaptionGroupBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (caption_only_) {
        // Drawing only the label subcontrol leaves out the frame entirely.
        option.subControls = QStyle::SC_GroupBoxLabel;
    } else {
        // Each visible caption widget, widened by kFrameGap on each side, is cut from the clip so
        // the frame's top edge stops short of it; destroyed or hidden widgets leave the frame
        // whole.
        QRegion clip(rect());
        for (const QPointer<QWidget>& w : in_caption_)
            if (w && w->isVisibleTo(this))
                clip -= w->geometry().adjusted(-kFrameGap, 0, kFrameGap, 0);
        painter.setClipRegion(clip);
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

} // namespace qx::gui
