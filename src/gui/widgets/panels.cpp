/*
 * Builds the two panels that frame a dialog. The title panel holds two grey labels at fixed spots
 * and draws a rule along its bottom. The button panel takes buttons at fixed geometry and draws a
 * rule along its top. On each resize it shifts the right-anchored buttons so each keeps its gap to
 * the right edge.
 */
#include "gui/widgets/panels.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "gui/widgets/look.h"

namespace qx::gui {

TitlePanel::TitlePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P_Title"));
    setFixedHeight(look::kTitlePanelHeight);
    L_SW_Code = new QLabel(this);
    L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
    L_SW_Code->setFont(look::title_font());
    look::make_grey(L_SW_Code, false);
    L_SW_Code->move(16, 8);
    L_SW_Desc = new QLabel(this);
    L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
    look::make_grey(L_SW_Desc, true);
    L_SW_Desc->move(16, 42);
}

void TitlePanel::set_code(const QString& code) {
    L_SW_Code->setText(code);
    // The label is only moved, never laid out, so adjustSize is what lets it grow to fit the new
    // text.
    L_SW_Code->adjustSize();
}

void TitlePanel::set_description(const QString& description) {
    L_SW_Desc->setText(description);
    L_SW_Desc->adjustSize();
}

void TitlePanel::paintEvent(QPaintEvent*) {
    // A quiet rule under the title separates it from the dialog's body.
    QPainter p(this);
    p.setPen(look::frame_colour());
    p.drawLine(0, height() - 1, width(), height() - 1);
}

ButtonPanel::ButtonPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P_Button"));
    setFixedHeight(look::kButtonPanelHeight);
}

void ButtonPanel::place(QWidget* button, int left, int top, int width, int height, bool anchor_right) {
    button->setParent(this);
    button->setGeometry(left, top, width, height);
    if (anchor_right) {
        // The panel's width at the first anchored placement is the reference for every gap. For
        // example, width 400, left 280 and width 110 give a gap of 10.
        if (design_width_ < 0)
            design_width_ = this->width();
        anchored_.push_back({button, design_width_ - (left + width)});
    }
}

void ButtonPanel::resizeEvent(QResizeEvent* event) {
    for (const Anchored& a : anchored_) {
        QRect g = a.widget->geometry();
        // moveRight takes the inclusive right pixel, hence the -1. With the panel grown to 500 and
        // a gap of 10, the button's right edge lands on pixel 489.
        g.moveRight(event->size().width() - a.right_gap - 1);
        a.widget->setGeometry(g);
    }
    QWidget::resizeEvent(event);
}

void ButtonPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(look::frame_colour());
    p.drawLine(0, 0, width(), 0);
}

} // namespace qx::gui
