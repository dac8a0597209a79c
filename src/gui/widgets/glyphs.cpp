/*
 * Draws each button picture in code. paint_glyph finds the glyph in kDrawings, scales the painter
 * so that the 16 by 16 grid fills the largest centred square of the box, and calls the drawing
 * with an Ink. The Ink greys the colours it makes when the button is disabled. The drawings share
 * small parts (pen, arrow, table, sheet, chip, plus_minus_badge) and leave restoring the painter's
 * state to paint_glyph's save and restore.
 */
#include "gui/widgets/glyphs.h"

#include <algorithm>
#include <iterator>

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace qx::gui {
namespace {

// Every glyph is drawn on a 16 x 16 grid; paint_glyph scales it to the box.
QPen pen(const QColor& colour, qreal width) {
    QPen p(colour, width);
    // Round caps and joins keep the short strokes of such small pictures from ending in square
    // corners.
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

QColor tone(const QColor& colour, bool enabled) {
    if (enabled)
        return colour;
    // qGray weighs red, green and blue into one brightness, and lighter(130) raises it by 30
    // percent: the tick's (30, 150, 50) gives a grey of 93, then about 121.
    const int grey = qGray(colour.rgb());
    return QColor(grey, grey, grey).lighter(130);
}

void arrow(QPainter& p, const QColor& c, bool to_right) {
    p.setPen(pen(c, 2.2));
    // The tip, tail and barb points mirror each other about x 8, so the left and right arrows are
    // mirror images of one another.
    const qreal tip = to_right ? 13 : 3;
    const qreal tail = to_right ? 3 : 13;
    const qreal barb = to_right ? 8.5 : 7.5;
    p.drawLine(QPointF(tail, 8), QPointF(tip, 8));
    p.drawLine(QPointF(tip, 8), QPointF(barb, 3.5));
    p.drawLine(QPointF(tip, 8), QPointF(barb, 12.5));
}

void table(QPainter& p, const QColor& line, const QColor& head) {
    p.setPen(pen(line, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    // The header is filled half a pixel inside the outline, so the 1-pixel border stays visible;
    // the lines at y 6 and 9.5 split the rows, the one at x 6 splits the columns.
    p.fillRect(QRectF(2, 3, 12, 3), head);
    p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
    p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
}

// The colours of one painting: as given, or greyed for a disabled button.
struct Ink {
    // Every colour a drawing asks for goes through tone, so one drawing function serves both
    // enabled and disabled buttons.
    bool enabled = true;
    QColor operator()(int r, int g, int b) const { return tone(QColor(r, g, b), enabled); }
};

void plus_minus_badge(QPainter& p, bool plus, const Ink& c) {
    // The badge is a disc of radius 3.8 in the bottom-right corner at (12, 12), drawn over
    // whatever lies beneath it; its white strokes are not toned.
    const QColor fill = plus ? c(40, 150, 60) : c(200, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QPointF(12, 12), 3.8, 3.8);
    p.setPen(pen(Qt::white, 1.4));
    p.drawLine(QPointF(10, 12), QPointF(14, 12));
    if (plus)
        p.drawLine(QPointF(12, 10), QPointF(12, 14));
}

void tick(QPainter& p, const Ink& c) {
    p.setPen(pen(c(30, 150, 50), 2.6));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
}

void cross(QPainter& p, const Ink& c) {
    p.setPen(pen(c(210, 40, 40), 2.6));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void sheet(QPainter& p, const Ink& c) {
    // The outline cuts the top-right corner from (9.5, 1.5) to (12.5, 4.5), and the polyline after
    // it draws the folded flap.
    QPainterPath sheet;
    sheet.moveTo(3, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3, 14.5);
    sheet.closeSubpath();
    p.setPen(pen(c(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
}

void new_sheet(QPainter& p, const Ink& c) {
    sheet(p, c);
    plus_minus_badge(p, true, c);
}

void sheet_with_lines(QPainter& p, const Ink& c) {
    sheet(p, c);
    p.setPen(pen(c(70, 110, 170), 1));
    for (const qreal y : {6.5, 8.5, 10.5, 12.5})
        p.drawLine(QPointF(5, y), QPointF(y < 7 ? 8.5 : 10.5, y));
}

void folder(QPainter& p, const Ink& c) {
    p.setPen(pen(c(150, 110, 20), 1));
    p.setBrush(c(240, 200, 90));
    // The back, with its tab, is drawn first; the lighter, slanted front panel is drawn over its
    // lower part, with its top right at x 15, past the back's edge.
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(c(252, 222, 130));
    p.drawPolygon(QPolygonF({QPointF(1.5, 13.5), QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13.5, 13.5)}));
}

void opposite_arrows(QPainter& p, const Ink& c) {
    // The blue arrow points right along the top, the green one points left along the bottom.
    p.setPen(pen(c(30, 100, 190), 1.8));
    p.drawLine(QPointF(2, 5), QPointF(13, 5));
    p.drawPolyline(QPolygonF({QPointF(10, 2), QPointF(13, 5), QPointF(10, 8)}));
    p.setPen(pen(c(40, 150, 70), 1.8));
    p.drawLine(QPointF(14, 11), QPointF(3, 11));
    p.drawPolyline(QPolygonF({QPointF(6, 8), QPointF(3, 11), QPointF(6, 14)}));
}

void access_table(QPainter& p, const Ink& c) {
    table(p, c(80, 80, 80), c(120, 170, 230));
}

void warning_triangle(QPainter& p, const Ink& c) {
    p.setPen(pen(c(170, 110, 0), 1));
    p.setBrush(c(255, 200, 40));
    p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14), QPointF(1, 14)}));
    p.setPen(pen(c(60, 40, 0), 1.8));
    p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
    p.drawPoint(QPointF(8, 12));
}

void chip(QPainter& p, const Ink& c) {
    p.setPen(pen(c(70, 70, 70), 1));
    p.setBrush(c(90, 90, 100));
    p.drawRect(QRectF(3, 10, 10, 4.5));
    p.setPen(pen(c(200, 200, 200), 0.8));
    // Five pins, at x 4.5, 6.5, 8.5, 10.5 and 12.5; the next step, 14.5, fails the bound of 13.
    for (qreal x = 4.5; x < 13; x += 2)
        p.drawLine(QPointF(x, 11.3), QPointF(x, 13.2));
}

void arrow_into_chip(QPainter& p, const Ink& c) {
    chip(p, c);
    p.setPen(pen(c(30, 130, 60), 2));
    // The shaft ends at y 8 and the head's tip at 8.5, both above the chip's top edge at y 10.
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
    p.drawPolyline(QPolygonF({QPointF(5, 5.5), QPointF(8, 8.5), QPointF(11, 5.5)}));
}

void arrow_out_of_chip(QPainter& p, const Ink& c) {
    chip(p, c);
    p.setPen(pen(c(40, 110, 200), 2));
    // The same chip with the arrow reversed: the shaft rises from y 8.5 and the head's tip sits at
    // y 1.5.
    p.drawLine(QPointF(8, 8.5), QPointF(8, 2));
    p.drawPolyline(QPolygonF({QPointF(5, 4.5), QPointF(8, 1.5), QPointF(11, 4.5)}));
}

void info_disc(QPainter& p, const Ink& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c(40, 110, 200));
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setPen(pen(Qt::white, 2));
    p.drawPoint(QPointF(8, 4.5));
    p.drawLine(QPointF(8, 7.5), QPointF(8, 12));
}

void cog_wheel(QPainter& p, const Ink& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c(110, 115, 125));
    QPainterPath wheel;
    // Eight tooth discs, one every 45 degrees on a circle of radius 5.6, joined to a body of
    // radius 5.4.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        QPointF centre(8 + 5.6 * qCos(a), 8 + 5.6 * qSin(a));
        wheel.addEllipse(centre, 1.9, 1.9);
    }
    wheel.addEllipse(QPointF(8, 8), 5.4, 5.4);
    // simplified() merges the overlapping discs into one outline; without it, the path's default
    // odd-even fill would leave the overlaps empty.
    p.drawPath(wheel.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void power_symbol(QPainter& p, const Ink& c) {
    p.setPen(pen(c(200, 40, 40), 2.2));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, and a negative span runs clockwise.
    p.drawArc(QRectF(2.5, 3, 11, 11), 125 * 16, -250 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
}

void arrow_left(QPainter& p, const Ink& c) {
    arrow(p, c(30, 100, 190), false);
}

void arrow_right(QPainter& p, const Ink& c) {
    arrow(p, c(30, 100, 190), true);
}

void row_with_plus(QPainter& p, const Ink& c) {
    table(p, c(80, 80, 80), c(200, 200, 200));
    plus_minus_badge(p, true, c);
}

void row_with_minus(QPainter& p, const Ink& c) {
    table(p, c(80, 80, 80), c(200, 200, 200));
    plus_minus_badge(p, false, c);
}

// Collapse and Expand share this box; only the plus adds the vertical stroke.
void box_with_sign(QPainter& p, const Ink& c, bool plus) {
    p.setPen(pen(c(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setPen(pen(c(40, 40, 40), 1.8));
    p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    if (plus)
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
}

void box_with_minus(QPainter& p, const Ink& c) {
    box_with_sign(p, c, false);
}

void box_with_plus(QPainter& p, const Ink& c) {
    box_with_sign(p, c, true);
}

void globe(QPainter& p, const Ink& c) {
    p.setPen(pen(c(30, 100, 190), 1.2));
    p.setBrush(c(210, 230, 250));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse of the full height draws the meridian; the line after it is the equator.
    p.drawEllipse(QPointF(8, 8), 3, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

void lightning_bolt(QPainter& p, const Ink& c) {
    p.setPen(pen(c(170, 110, 0), 0.8));
    p.setBrush(c(255, 200, 30));
    p.drawPolygon(QPolygonF({QPointF(9.5, 1), QPointF(3.5, 9), QPointF(7.5, 9), QPointF(6, 15),
                             QPointF(12.5, 6.5), QPointF(8.5, 6.5)}));
}

void pulse_on_screen(QPainter& p, const Ink& c) {
    p.setPen(pen(c(90, 90, 90), 1));
    p.setBrush(c(235, 245, 235));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.setPen(pen(c(30, 150, 50), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(5.5, 8.5), QPointF(7, 4.5), QPointF(9, 11.5),
                              QPointF(10.5, 7), QPointF(13, 7)}));
}

void two_bars(QPainter& p, const Ink& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c(30, 100, 190));
    p.drawRoundedRect(QRectF(3.5, 3, 3.2, 10), 0.8, 0.8);
    p.drawRoundedRect(QRectF(9.3, 3, 3.2, 10), 0.8, 0.8);
}

void red_disc(QPainter& p, const Ink& c) {
    p.setPen(pen(c(150, 20, 20), 0.8));
    p.setBrush(c(215, 40, 40));
    p.drawEllipse(QPointF(8, 8), 4.8, 4.8);
}

struct GlyphDrawing {
    Glyph glyph;
    void (*draw)(QPainter&, const Ink&);
};

// Glyph::None has no entry, so paint_glyph draws nothing for it; the lookup is a linear search, so
// the order of the entries does not matter.
constexpr GlyphDrawing kDrawings[] = {
    {Glyph::Ok, tick},
    {Glyph::Cancel, cross},
    {Glyph::New, new_sheet},
    {Glyph::Open, folder},
    {Glyph::Communication, opposite_arrows},
    {Glyph::Access, access_table},
    {Glyph::Diagnosis, warning_triangle},
    {Glyph::Update, arrow_into_chip},
    {Glyph::Info, info_disc},
    {Glyph::Options, cog_wheel},
    {Glyph::Close, power_symbol},
    {Glyph::Previous, arrow_left},
    {Glyph::Next, arrow_right},
    {Glyph::Insert_Row, row_with_plus},
    {Glyph::Delete_Row, row_with_minus},
    {Glyph::Collapse, box_with_minus},
    {Glyph::Expand, box_with_plus},
    {Glyph::CheckUpdate, globe},
    {Glyph::Execute, lightning_bolt},
    {Glyph::Report, sheet_with_lines},
    {Glyph::ReadDevice, arrow_out_of_chip},
    {Glyph::Live, pulse_on_screen},
    {Glyph::Pause, two_bars},
    {Glyph::Record, red_disc},
};

} // namespace

void paint_glyph(QPainter& painter, Glyph glyph, const QRectF& box, bool enabled) {
    const auto found = std::find_if(std::begin(kDrawings), std::end(kDrawings),
                                    [glyph](const GlyphDrawing& d) { return d.glyph == glyph; });
    // An unknown glyph or an empty box leaves the painter untouched.
    if (found == std::end(kDrawings) || box.isEmpty())
        return;
    // save and restore give the caller back its transform, pen, brush and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The picture keeps its square shape: a box of 40 by 20 at the origin gives side 20, a
    // translation to (10, 0) and a scale of 20 / 16 = 1.25.
    const qreal side = qMin(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 16.0, side / 16.0);
    found->draw(painter, Ink{enabled});
    painter.restore();
}

} // namespace qx::gui
