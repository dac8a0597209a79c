#pragma once
// The picture of both DeviceNet areas, byte by byte with the bits each request uses, drawn on any
// painter: the Set Access window's map and the printed report are one drawing. Coordinates are those
// of the window (pixels at 96 dpi); a printer scales the painter.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/tables/byte_map.h"

class QPainter;

namespace qx::report {

struct ByteMapLook {
    QColor background;
    QColor text;
    QFont font;       // the line numbers
    QFont title_font; // the area titles
    // The area titles, each followed by the area's limit; without a title the line stays empty.
    QString input_title;
    QString output_title;
    // Writes each request's row number into the byte where its span starts (the first one that
    // starts there), so that the printed map reads without its colours.
    bool row_numbers = false;
};

// The red of bits the device cannot keep, for any list that points at them.
QColor byte_map_conflict_colour();

// The size of the whole picture.
QSize byte_map_size();
// Where a byte of an area is drawn.
QRect byte_map_byte_rect(AccessList list, int byte);
// The area, byte and bit at `pos`; false outside both areas' bytes.
bool byte_map_byte_at(const QPoint& pos, AccessList& list, int& byte, int& bit);

// Paints what of the picture lies in `clip`: its background, both areas' titles, line numbers and
// bytes, each byte's bits in the colour of the row using them.
void paint_byte_map(QPainter& p, const AreaMap& input, const AreaMap& output, const ByteMapLook& look,
                    const QRect& clip);

} // namespace qx::report
