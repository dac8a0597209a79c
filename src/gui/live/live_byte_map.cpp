/*
 * Draws the input area as a grid of byte cells, kPerLine to a line under a title and an optional
 * note, each cell in the colour of a request on its bits and showing its value in hex. set_layout
 * resets the area, its map and the lit times; set_bytes compares new bytes with the held ones,
 * lights each that differs for kLitMs and repaints only those cells. A 40 ms fade timer repaints
 * the lit cells as they blend back and stops once none is lit. byte_rect is the one geometry used
 * by painting, hit-testing, tooltips and sizeHint.
 */
#include "gui/live/live_byte_map.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace qx::gui {

namespace {

// Pixel layout: a cell is 22 by 17 plus a 1 px gap, and the first cell of each line sits 34 px
// from the left (margin 4 plus label 30).
constexpr int kMargin = 4;
constexpr int kTitleHeight = 20;
constexpr int kNoteHeight = 16;
constexpr int kLabelWidth = 30;
constexpr int kCellWidth = 22;
constexpr int kCellHeight = 17;
constexpr int kGap = 1;
constexpr int kPerLine = kMapBytesPerLine;
constexpr int kFadeTickMs = 40;

const QColor kLit(255, 205, 0);

// Linear mix per channel: a share of 0 gives `a`, 1 gives `b`; the clamp keeps a share outside
// 0..1 from overshooting either colour.
QColor blend(const QColor& a, const QColor& b, double share_of_b) {
    const double s = std::clamp(share_of_b, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * s),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * s),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * s));
}

// Two upper-case hex digits, zero-padded: 10 gives "0A", 255 gives "FF".
QString hex_byte(std::uint8_t b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

LiveByteMap::LiveByteMap(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole clip with the window colour itself, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Lit times are milliseconds on this clock; 0 in lit_until_ means the byte needs no more
    // repainting.
    clock_.start();
    fade_timer_.setInterval(kFadeTickMs);
    connect(&fade_timer_, &QTimer::timeout, this, &LiveByteMap::fade);
    // Builds a map for the default area so painting and tooltips have one before set_layout.
    map_ = map_area(area_);
}

void LiveByteMap::set_texts(const Texts& texts) {
    texts_ = texts;
    updateGeometry();
    update();
}

// Clearing bytes_ and have_bytes_ makes the next set_bytes repaint every byte without lighting
// any, since each then differs from an empty buffer.
void LiveByteMap::set_layout(const AreaLayout& input, std::vector<QString> names) {
    area_ = input;
    map_ = map_area(area_);
    names_ = std::move(names);
    bytes_.clear();
    have_bytes_ = false;
    lit_until_.assign(static_cast<std::size_t>(byte_count()), 0);
    fade_timer_.stop();
    updateGeometry();
    update();
}

// A negative limit gives no bytes; a limit past kAccessDataAreaSize is cut to it.
int LiveByteMap::byte_count() const {
    return std::clamp(area_.limit, 0, kAccessDataAreaSize);
}

// Takes at most byte_count bytes; extra ones are ignored and a shorter vector shortens the held
// bytes. A byte is lit only when an earlier set of bytes exists, so the first set after set_layout
// paints the values without a flash.
void LiveByteMap::set_bytes(const std::vector<std::uint8_t>& bytes) {
    const int n = std::min(byte_count(), static_cast<int>(bytes.size()));
    const qint64 now = clock_.elapsed();
    QRegion changed;
    for (int b = 0; b < n; ++b) {
        const auto k = static_cast<std::size_t>(b);
        const bool differs = k >= bytes_.size() || bytes_[k] != bytes[k];
        if (!differs)
            continue;
        if (have_bytes_)
            lit_until_[k] = now + kLitMs;
        changed += byte_rect(b);
    }
    bytes_.assign(bytes.begin(), bytes.begin() + n);
    have_bytes_ = true;
    if (!changed.isEmpty())
        update(changed);
    // The timer is started only while some byte is still lit; fade keeps it running and stops it
    // itself.
    if (!fade_timer_.isActive() &&
        std::any_of(lit_until_.begin(), lit_until_.end(), [now](qint64 until) { return until > now; }))
        fade_timer_.start();
}

bool LiveByteMap::lit(int byte) const {
    return byte >= 0 && static_cast<std::size_t>(byte) < lit_until_.size() &&
           lit_until_[static_cast<std::size_t>(byte)] > clock_.elapsed();
}

// Each tick repaints every byte with a nonzero lit time so its blend shrinks; a byte whose time
// has passed is set to 0 after this last, unlit repaint and then skipped.
void LiveByteMap::fade() {
    const qint64 now = clock_.elapsed();
    QRegion region;
    bool any = false;
    for (std::size_t b = 0; b < lit_until_.size(); ++b) {
        if (lit_until_[b] == 0)
            continue;
        region += byte_rect(static_cast<int>(b));
        if (lit_until_[b] <= now)
            lit_until_[b] = 0; // drawn unlit once more, then left alone
        else
            any = true;
    }
    if (!region.isEmpty())
        update(region);
    if (!any)
        fade_timer_.stop();
}

// Without a note, byte 0 is the 22x17 rect at (34, 24); each later line is 18 px lower, and a note
// moves everything 16 px down.
QRect LiveByteMap::byte_rect(int byte) const {
    const int top = kMargin + kTitleHeight + (texts_.note.isEmpty() ? 0 : kNoteHeight);
    return {kMargin + kLabelWidth + (byte % kPerLine) * (kCellWidth + kGap),
            top + (byte / kPerLine) * (kCellHeight + kGap), kCellWidth, kCellHeight};
}

int LiveByteMap::byte_at(const QPoint& pos) const {
    const int n = byte_count();
    if (n == 0)
        return -1;
    const QRect first = byte_rect(0);
    const int column = (pos.x() - first.left()) / (kCellWidth + kGap);
    const int line = (pos.y() - first.top()) / (kCellHeight + kGap);
    if (pos.x() < first.left() || pos.y() < first.top() || column >= kPerLine)
        return -1;
    const int byte = line * kPerLine + column;
    return byte < n && byte_rect(byte).contains(pos) ? byte : -1;
}

// Gives e.g. "Byte 5 = 0x0A (10)", the value left out before any bytes arrived, then one line per
// request row on the byte (its name, or its number when no name is held), then the error-report or
// unused note.
QString LiveByteMap::tooltip_at(const QPoint& pos) const {
    const int byte = byte_at(pos);
    if (byte < 0)
        return {};
    QString text = texts_.byte + QString::number(byte);
    if (static_cast<std::size_t>(byte) < bytes_.size()) {
        const std::uint8_t v = bytes_[static_cast<std::size_t>(byte)];
        text += QStringLiteral(" = 0x") + hex_byte(v) + QStringLiteral(" (") + QString::number(v) +
                QStringLiteral(")");
    }
    const std::vector<int> rows = rows_on_byte(area_, byte);
    for (const int row : rows)
        text += QStringLiteral("\n") +
                (static_cast<std::size_t>(row) < names_.size() ? names_[row] : QString::number(row));
    // A byte in the error report gets that text rather than the unused note, even when no request
    // fills it.
    if (map_.in_error_report(byte))
        text += QStringLiteral("\n") + texts_.error_report;
    else if (rows.empty())
        text += QStringLiteral("\n") + texts_.unused;
    return text;
}

// Lines round up: 17 bytes at 16 a line would make 2, and 0 bytes leave only the title and note.
// The width is fixed by kPerLine whatever the count.
QSize LiveByteMap::sizeHint() const {
    const int lines = (byte_count() + kPerLine - 1) / kPerLine;
    const QRect first = byte_rect(0);
    return {kMargin + kLabelWidth + kPerLine * (kCellWidth + kGap) + kMargin,
            first.top() + lines * (kCellHeight + kGap) + kMargin};
}

bool LiveByteMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tooltip_at(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, byte_rect(byte_at(help->pos())));
        // The tooltip event is consumed even when empty, so the base class shows no tip of its
        // own.
        return true;
    }
    return QWidget::event(event);
}

void LiveByteMap::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect clip = event->rect();
    p.fillRect(clip, palette().color(QPalette::Window));
    const QColor text = palette().color(QPalette::WindowText);
    // The title and note are drawn only when the clip reaches above the first cell, so partial
    // repaints of lit cells skip them.
    if (clip.top() < byte_rect(0).top()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(text);
        p.drawText(QRect(kMargin, kMargin, width() - 2 * kMargin, kTitleHeight - 4),
                   Qt::AlignLeft | Qt::AlignVCenter, texts_.title + QString::number(byte_count()));
        p.setFont(font());
        if (!texts_.note.isEmpty()) {
            p.setPen(QColor(170, 40, 40));
            p.drawText(QRect(kMargin, kMargin + kTitleHeight, width() - 2 * kMargin, kNoteHeight),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(texts_.note, Qt::ElideRight, width() - 2 * kMargin));
        }
    }
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    // A widget font sized in points has pixelSize -1, so the hex text then falls back to 11 px.
    mono.setPixelSize(font().pixelSize() > 0 ? font().pixelSize() : 11);
    const QBrush hatch(QColor(0, 0, 0, 70), Qt::BDiagPattern);
    const QPen frame(QColor(170, 170, 170));
    const qint64 now = clock_.elapsed();
    const int n = byte_count();
    // Lines wholly outside the clip are skipped before any cell is looked at.
    for (int line = 0; line * kPerLine < n; ++line) {
        const QRect first = byte_rect(line * kPerLine);
        if (first.top() > clip.bottom() || first.bottom() < clip.top())
            continue;
        p.setFont(font());
        p.setPen(text);
        p.drawText(QRect(kMargin, first.top(), kLabelWidth - 6, kCellHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(line * kPerLine));
        p.setFont(mono);
        for (int byte = line * kPerLine; byte < std::min(n, (line + 1) * kPerLine); ++byte) {
            const QRect r = byte_rect(byte);
            if (!r.intersects(clip))
                continue;
            // The colour comes from the first bit (0 to 7) whose row is nonzero; row 0 means no
            // request, leaving the cell white.
            int row = 0;
            for (int b = 0; b < 8 && row == 0; ++b)
                row = map_.bit(byte, b).row;
            QColor fill = Qt::white;
            if (row != 0) {
                const Rgb c = map_.colour(row);
                fill = QColor(c.red, c.green, c.blue);
            }
            const qint64 until = lit_until_[static_cast<std::size_t>(byte)];
            // The share is the part of kLitMs left: a byte just lit is full kLit, one with 250 ms
            // left is a quarter of the way from its fill to kLit.
            if (until > now)
                fill = blend(fill, kLit, static_cast<double>(until - now) / kLitMs);
            p.fillRect(r, fill);
            if (map_.in_error_report(byte))
                p.fillRect(r, hatch);
            p.setPen(frame);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // Cells past the received bytes are drawn with no value.
            if (static_cast<std::size_t>(byte) < bytes_.size()) {
                p.setPen(text);
                p.drawText(r, Qt::AlignCenter, hex_byte(bytes_[static_cast<std::size_t>(byte)]));
            }
        }
    }
}

} // namespace qx::gui
