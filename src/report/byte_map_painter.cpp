/*
 * Paints two maps of the access data area side by side: the read list's on the left, the write
 * list's on the right. Each map is drawn as lines of kBytesPerLine bytes, with each byte made of
 * eight bit cells. byte_map_byte_rect and byte_map_byte_at use the same constants as painting, so
 * a click maps back to the cell that was drawn. A cell's colour comes from the AreaMap: its row's
 * colour, the conflict colour, or white or grey when the bit is unused.
 */
#include "report/byte_map_painter.h"

#include <QPainter>
#include <algorithm>

namespace qx::report {

namespace {

constexpr int kBitWidth = 4;
// Each byte is 33 pixels wide: 32 for its eight 4-pixel bits plus a 1-pixel gap.
constexpr int kByteWidth = 8 * kBitWidth + 1; // one pixel between bytes
constexpr int kBytesPerLine = kMapBytesPerLine;
constexpr int kLabelWidth = 30;
constexpr int kLineHeight = 14;
constexpr int kCellHeight = 12;
constexpr int kTitleHeight = 20;
constexpr int kMargin = 4;
constexpr int kAreaGap = 12;
constexpr int kAreaWidth = kLabelWidth + kBytesPerLine * kByteWidth;
// Rounded up, so a partly filled last line still gets a line.
constexpr int kLines = (kAccessDataAreaSize + kBytesPerLine - 1) / kBytesPerLine;

const QColor kFree(Qt::white);
const QColor kOutside(208, 208, 208);

int area_left(AccessList list) {
    // The write area starts one area width plus the gap to the right of the read area.
    return kMargin + (list == AccessList::Read ? 0 : kAreaWidth + kAreaGap);
}

QColor colour_of(Rgb c) {
    return QColor(c.red, c.green, c.blue);
}

// The row of the first span that starts in `byte`, 0 when none does.
int row_starting_in(const AreaMap& map, int byte) {
    for (int b = 0; b < 8; ++b) {
        const int row = map.bit(byte, b).row;
        // `before` is the row of the previous bit, reaching back to bit 7 of the previous byte. A
        // span starts where the row changes to a non-zero one, and bit 0 of byte 0 compares with
        // 0.
        const int before = byte == 0 && b == 0 ? 0
                           : b > 0             ? map.bit(byte, b - 1).row
                                               : map.bit(byte - 1, 7).row;
        if (row != 0 && row != before)
            return row;
    }
    return 0;
}

void paint_area(QPainter& p, const AreaMap& map, AccessList list, const ByteMapLook& look,
                const QRect& clip) {
    const int left = area_left(list);
    const QString& title = list == AccessList::Read ? look.input_title : look.output_title;
    // The title band is drawn only when the clip reaches it, and the area's limit is appended to
    // the title.
    if (!title.isEmpty() && clip.top() < kMargin + kTitleHeight) {
        p.setPen(look.text);
        p.setFont(look.title_font);
        p.drawText(QRect(left, kMargin, kAreaWidth, kTitleHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                   title + QString::number(map.limit));
    }
    p.setFont(look.font);
    const QBrush hatch(QColor(64, 64, 64), Qt::BDiagPattern);
    const QPen frame(QColor(160, 160, 160));
    for (int line = 0; line < kLines; ++line) {
        const int y = kMargin + kTitleHeight + line * kLineHeight;
        // Lines wholly outside the clip are skipped.
        if (y > clip.bottom() || y + kLineHeight < clip.top())
            continue;
        p.setPen(look.text);
        p.drawText(QRect(left, y, kLabelWidth - 4, kCellHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(line * kBytesPerLine));
        // A map shorter than the full area leaves the rest of its last line blank.
        const int last = std::min(map.bytes, (line + 1) * kBytesPerLine);
        for (int byte = line * kBytesPerLine; byte < last; ++byte) {
            const QRect r = byte_map_byte_rect(list, byte);
            // Runs of bits that look the same, one rectangle each.
            for (int b = 0; b < 8;) {
                const BitUse& use = map.bit(byte, b);
                const bool conflict = map.conflict(byte, b);
                int e = b + 1;
                // The run grows while both the row and the conflict state stay the same as at bit
                // `b`.
                while (e < 8 && map.bit(byte, e).row == use.row && map.conflict(byte, e) == conflict)
                    ++e;
                // An unused bit is grey at or past `map.limit` and white before it. The conflict
                // colour takes precedence over the row's colour.
                const QColor fill = use.count == 0 ? (byte >= map.limit ? kOutside : kFree)
                                    : conflict     ? byte_map_conflict_colour()
                                                   : colour_of(map.colour(use.row));
                p.fillRect(QRect(r.left() + b * kBitWidth, r.top(), (e - b) * kBitWidth, r.height()), fill);
                b = e;
            }
            // The hatch is drawn after the bit fills, so it shows on top of them.
            if (map.in_error_report(byte))
                p.fillRect(r, hatch);
            p.setPen(frame);
            // Shrunk by one pixel so the frame stays inside the 32 × 12 cell.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            if (look.row_numbers)
                if (const int row = row_starting_in(map, byte); row != 0) {
                    p.setPen(look.text);
                    p.drawText(r, Qt::AlignCenter, QString::number(row));
                }
        }
    }
}

} // namespace

QColor byte_map_conflict_colour() {
    return {220, 40, 40};
}

QSize byte_map_size() {
    return {2 * kMargin + 2 * kAreaWidth + kAreaGap, kMargin + kTitleHeight + kLines * kLineHeight + kMargin};
}

QRect byte_map_byte_rect(AccessList list, int byte) {
    return {area_left(list) + kLabelWidth + (byte % kBytesPerLine) * kByteWidth,
            kMargin + kTitleHeight + (byte / kBytesPerLine) * kLineHeight, 8 * kBitWidth, kCellHeight};
}

bool byte_map_byte_at(const QPoint& pos, AccessList& list, int& byte, int& bit) {
    // The read area is tried first, then the write area.
    for (const AccessList l : {AccessList::Read, AccessList::Write}) {
        const int x = pos.x() - area_left(l) - kLabelWidth;
        const int y = pos.y() - kMargin - kTitleHeight;
        if (x < 0 || y < 0 || x >= kBytesPerLine * kByteWidth || y >= kLines * kLineHeight)
            continue;
        const int b = y / kLineHeight * kBytesPerLine + x / kByteWidth;
        // A point on the last line past the area's final byte hits nothing.
        if (b >= kAccessDataAreaSize)
            return false;
        list = l;
        byte = b;
        // The 1-pixel gap at x % 33 == 32 would give bit 8, so it is counted as bit 7. For
        // example, x = 40 gives byte 1, bit (40 % 33) / 4 = 1.
        bit = std::min(7, x % kByteWidth / kBitWidth);
        return true;
    }
    return false;
}

void paint_byte_map(QPainter& p, const AreaMap& input, const AreaMap& output, const ByteMapLook& look,
                    const QRect& clip) {
    // Only the clip is cleared, matching the clipped painting of each area.
    p.fillRect(clip, look.background);
    paint_area(p, input, AccessList::Read, look, clip);
    paint_area(p, output, AccessList::Write, look, clip);
}

} // namespace qx::report
