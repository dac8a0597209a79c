/*
 * Keeps a fixed-size ring of time-ordered points and reduces a time window of them to per-column
 * summaries. push keeps the times non-decreasing, which the binary search in first_at_or_after
 * relies on. decimate starts at that search's result and walks the ring in at most two contiguous
 * runs, filling each column's count, first, last, lowest and highest value.
 */
#include "gui/live/trend_buffer.h"

#include <algorithm>

namespace qx::gui {

TrendBuffer::TrendBuffer(std::size_t capacity) : points_(std::max<std::size_t>(capacity, 1)) {}

void TrendBuffer::push(double t, double v) {
    // Clamping keeps the ring sorted by time: with the newest point at 5.0, push(4.0, v) stores t
    // = 5.0.
    if (size_ > 0 && t < newest().t)
        t = newest().t;
    if (size_ < points_.size()) {
        points_[(head_ + size_) % points_.size()] = {t, v};
        ++size_;
        return;
    }
    // The ring is full, so the oldest point at head_ is overwritten and head_ moves on. With
    // capacity 3 and head_ 0, head_ becomes 1 and at(0) is the next oldest.
    points_[head_] = {t, v};
    head_ = (head_ + 1) % points_.size();
}

void TrendBuffer::clear() {
    head_ = 0;
    size_ = 0;
}

std::size_t TrendBuffer::first_at_or_after(double t) const {
    std::size_t low = 0;
    std::size_t high = size_;
    // This is a lower bound over the ordered times; it returns size_ when every point is earlier
    // than t.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (at(mid).t < t)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void TrendBuffer::decimate(double t0, double t1, int columns, std::vector<TrendColumn>& out) const {
    out.assign(static_cast<std::size_t>(std::max(columns, 0)), TrendColumn{});
    // With no columns, or a window that is empty, reversed or NaN, the entries are left empty with
    // count 0.
    if (columns <= 0 || !(t1 > t0))
        return;
    const double per_second = columns / (t1 - t0);
    const std::size_t last_column = static_cast<std::size_t>(columns - 1);
    // The ring in at most two straight runs, walked without a modulo per point.
    std::size_t i = first_at_or_after(t0);
    while (i < size_) {
        const std::size_t start = (head_ + i) % points_.size();
        const std::size_t run = std::min(size_ - i, points_.size() - start);
        const TrendPoint* p = points_.data() + start;
        const TrendPoint* const end = p + run;
        for (; p != end; ++p) {
            if (p->t >= t1)
                return;
            // With t0 = 0, t1 = 60 and 600 columns, per_second is 10, so a point at 59.99 lands in
            // column 599. The min keeps rounding from reaching column 600.
            const std::size_t k = std::min(static_cast<std::size_t>((p->t - t0) * per_second), last_column);
            TrendColumn& c = out[k];
            // The column's first point sets all four values.
            if (c.count++ == 0) {
                c.first = c.min = c.max = p->v;
            } else {
                c.min = std::min(c.min, p->v);
                c.max = std::max(c.max, p->v);
            }
            c.last = p->v;
        }
        i += run;
    }
}

} // namespace qx::gui
