/*
 * Draws the trend with QPainter over the window from now_ - span_ to now_. Each series is owned by
 * the vector and holds its own TrendBuffer and a reusable column vector. paintEvent reduces every
 * series to the plot's pixel width and takes one shared value range from the non-empty columns. It
 * then draws the legend, the time grid, the value grid and one polyline per series. Changes to
 * series, time, span or texts schedule a repaint through update(); add_point does not, so new
 * points show on the next repaint.
 */
#include "gui/live/trend_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qx::gui {

namespace {

constexpr int kLegendHeight = 20;
constexpr int kAxisWidth = 64;
constexpr int kTimeAxisHeight = 18;
constexpr int kMargin = 6;

// A step of 1, 2, 2.5 or 5 times a power of ten that cuts `range` into about `parts` parts.
double nice_step(double range, int parts) {
    // Take range 13 cut into 4 parts: raw is 3.25 and power is 1, and 5 is the first multiple that
    // covers raw. paintEvent only passes a positive range.
    const double raw = range / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

} // namespace

struct TrendView::Series {
    int key = 0;
    int slot = 0; // its colour
    QString name;
    TrendBuffer buffer;
    std::vector<TrendColumn> columns; // the last reduction, kept to spare its allocation
};

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TrendView::~TrendView() = default;

QColor TrendView::series_colour(int slot) {
    static const QColor colours[kMaxSeries] = {{31, 119, 180}, {214, 39, 40},   {44, 160, 44},
                                               {255, 127, 14}, {148, 103, 189}, {23, 190, 207},
                                               {140, 86, 75},  {227, 119, 194}};
    // An out-of-range slot is clamped to the first or last colour.
    return colours[static_cast<std::size_t>(std::clamp(slot, 0, kMaxSeries - 1))];
}

TrendView::Series* TrendView::find(int key) const {
    for (const auto& s : series_)
        if (s->key == key)
            return s.get();
    return nullptr;
}

bool TrendView::add_series(int key, const QString& name) {
    if (series_count() >= kMaxSeries || find(key))
        return false;
    // The first colour no other series has, so that series drawn together never share one.
    int slot = 0;
    // With slots 0 and 2 taken, the new series gets slot 1. At most kMaxSeries - 1 series exist
    // here, so the slot stays below kMaxSeries.
    while (std::any_of(series_.begin(), series_.end(), [slot](const auto& s) { return s->slot == slot; }))
        ++slot;
    auto s = std::make_unique<Series>();
    s->key = key;
    s->slot = slot;
    s->name = name;
    series_.push_back(std::move(s));
    update();
    return true;
}

void TrendView::remove_series(int key) {
    // Removing a series frees its slot, so a later add_series can reuse its colour.
    std::erase_if(series_, [key](const auto& s) { return s->key == key; });
    update();
}

void TrendView::clear_series() {
    series_.clear();
    update();
}

bool TrendView::has_series(int key) const {
    return find(key) != nullptr;
}

void TrendView::add_point(int key, double t, double v) {
    if (Series* s = find(key))
        s->buffer.push(t, v);
}

const TrendBuffer* TrendView::buffer(int key) const {
    const Series* s = find(key);
    return s ? &s->buffer : nullptr;
}

QColor TrendView::colour(int key) const {
    const Series* s = find(key);
    return s ? series_colour(s->slot) : QColor();
}

void TrendView::set_now(double t) {
    if (t == now_)
        return;
    now_ = t;
    update();
}

void TrendView::set_span(double seconds) {
    // The span is at least one second, so the pixels per second and the time-step choice stay
    // finite.
    span_ = std::max(seconds, 1.0);
    update();
}

void TrendView::set_texts(const QString& empty, const QString& seconds) {
    empty_text_ = empty;
    seconds_ = seconds;
    update();
}

QRect TrendView::plot_rect() const {
    // The value labels sit left of the plot, the legend above it and the time labels below it. A
    // small widget can give a plot under 2 pixels, and then only the background is painted.
    return QRect(kAxisWidth, kLegendHeight + 2, width() - kAxisWidth - kMargin,
                 height() - kLegendHeight - 2 - kTimeAxisHeight);
}

QSize TrendView::sizeHint() const {
    return {900, 200};
}

QSize TrendView::minimumSizeHint() const {
    return {300, 110};
}

QString TrendView::time_label(double seconds_back) const {
    // 75 s reads "-1:15" and 30 s reads "-30 s" with the default unit; anything under half a
    // second reads "0".
    const long long s = std::llround(seconds_back);
    if (s == 0)
        return QStringLiteral("0");
    if (s < 60)
        return QStringLiteral("-") + QString::number(s) + seconds_;
    return QStringLiteral("-%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TrendView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect plot = plot_rect();
    if (plot.width() < 2 || plot.height() < 2)
        return;
    p.fillRect(plot, Qt::white);
    const QColor grid(228, 228, 228);
    const QColor text = palette().color(QPalette::WindowText);
    const QFontMetrics fm(font());

    // The legend: each series' colour and name, left to right, cut where the room ends.
    int x = plot.left();
    for (const auto& s : series_) {
        // The room is what is left past the swatch and margin. The legend stops below 24 pixels,
        // and names are elided to at most 220 pixels.
        const int room = rect().right() - kMargin - x - 16;
        if (room < 24)
            break;
        p.fillRect(QRect(x, 6, 12, 8), series_colour(s->slot));
        const QString name = fm.elidedText(s->name, Qt::ElideRight, std::min(room, 220));
        p.setPen(text);
        p.drawText(QPoint(x + 16, 6 + fm.ascent() - 1), name);
        x += 16 + fm.horizontalAdvance(name) + 14;
    }

    // Each series reduced to the plot's columns; the value range over what is in view.
    const double t1 = now_;
    const double t0 = now_ - span_;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const auto& s : series_) {
        // All series share one value axis, so low and high span every series in view.
        s->buffer.decimate(t0, t1, plot.width(), s->columns);
        for (const TrendColumn& c : s->columns)
            if (c.count > 0) {
                low = std::min(low, c.min);
                high = std::max(high, c.max);
            }
    }

    // The time axis: lines at round times back from the right edge.
    static constexpr double kTimeSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    double time_step = kTimeSteps[std::size(kTimeSteps) - 1];
    // The first step giving at most six divisions is taken: a 60 s span gives 10 s. Spans over six
    // hours fall back to 3600.
    for (const double step : kTimeSteps)
        if (span_ / step <= 6) {
            time_step = step;
            break;
        }
    const double x_per_second = plot.width() / span_;
    // The small tolerance keeps the left-edge line when repeated additions overshoot span_
    // slightly.
    for (double back = 0; back <= span_ + 1e-9; back += time_step) {
        const int gx = plot.right() - static_cast<int>(std::lround(back * x_per_second));
        p.setPen(grid);
        p.drawLine(gx, plot.top(), gx, plot.bottom());
        p.setPen(text);
        const QString label = time_label(back);
        const int w = fm.horizontalAdvance(label);
        // The label is clamped so it stays inside the widget at both edges.
        p.drawText(std::clamp(gx - w / 2, plot.left() - kAxisWidth + 2, rect().right() - w - 2),
                   plot.bottom() + 2 + fm.ascent(), label);
    }

    // No column in view has a point, so low is still infinite. The empty text is shown only when
    // there are no series at all; otherwise the plot stays blank.
    if (!(low <= high)) {
        p.setPen(QColor(128, 128, 128));
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, series_.empty() ? empty_text_ : QString());
        p.setPen(QColor(160, 160, 160));
        p.drawRect(plot.adjusted(0, 0, -1, -1));
        return;
    }
    // A flat series is widened so that y_per_unit stays finite: all values at 5 give 4..6, and the
    // padding then gives 3.9..6.1.
    if (high - low < 1e-9) {
        low -= 1;
        high += 1;
    }
    const double pad = (high - low) * 0.05;
    low -= pad;
    high += pad;
    const double y_per_unit = (plot.height() - 1) / (high - low);
    const auto y_of = [&](double v) { return plot.bottom() - (v - low) * y_per_unit; };

    // The value axis: lines at round values.
    const double value_step = nice_step(high - low, 4);
    // Grid lines start at the first multiple of the step at or above low: for 3.9..6.1 the step is
    // 1, so lines fall at 4, 5 and 6.
    for (double v = std::ceil(low / value_step) * value_step; v <= high; v += value_step) {
        const int gy = static_cast<int>(std::lround(y_of(v)));
        p.setPen(grid);
        p.drawLine(plot.left(), gy, plot.right(), gy);
        p.setPen(text);
        // Values within a millionth of a step of zero print as 0 instead of as accumulated
        // rounding noise.
        const QString label = QString::number(std::abs(v) < value_step * 1e-6 ? 0.0 : v, 'g', 7);
        p.drawText(QRect(0, gy - fm.height() / 2, kAxisWidth - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // The series: per column its first value, its range and its last value, joined to the next.
    p.setClipRect(plot);
    QPolygonF line;
    for (const auto& s : series_) {
        line.clear();
        line.reserve(static_cast<qsizetype>(s->columns.size() * 4));
        for (std::size_t k = 0; k < s->columns.size(); ++k) {
            const TrendColumn& c = s->columns[k];
            if (c.count == 0)
                continue;
            // Each vertex sits at the centre of its pixel column.
            const double cx = plot.left() + static_cast<double>(k) + 0.5;
            line.append(QPointF(cx, y_of(c.first)));
            // A column with several points adds its lowest, highest and last values, so its
            // vertical extent shows and its last value joins the next column's first.
            if (c.count > 1) {
                line.append(QPointF(cx, y_of(c.min)));
                line.append(QPointF(cx, y_of(c.max)));
                line.append(QPointF(cx, y_of(c.last)));
            }
        }
        // One pixel, not smoothed: a wider or smoothed pen costs ten to thirty times as much over an
        // hour of eight series (bench_live_trend_gui: 3 ms against 43 ms for 2 pixels, 92 ms smoothed).
        p.setPen(QPen(series_colour(s->slot), 0));
        // A single vertex would draw nothing as a polyline, so it is drawn as a small circle.
        if (line.size() == 1)
            p.drawEllipse(line.front(), 1.5, 1.5);
        else
            p.drawPolyline(line);
    }
    // Clipping is turned off, then the frame is drawn last over the lines.
    p.setClipping(false);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

} // namespace qx::gui
