#pragma once
// The history of one value drawn in the Live View's trend: a ring of points that drops its oldest
// once full, and its reduction to the pixel columns of a picture (the first, last, lowest and highest
// value in each column), so that an hour of points paints as fast as a minute of them. Plain C++,
// tested without a window.
#include <cstddef>
#include <vector>

namespace qx::gui {

// One hour at ten points a second.
inline constexpr std::size_t kTrendCapacity = 36000;

struct TrendPoint {
    double t = 0; // seconds
    double v = 0;
};

// The points that fall into one column of a picture; none when `count` is 0.
struct TrendColumn {
    std::size_t count = 0;
    double first = 0;
    double last = 0;
    double min = 0;
    double max = 0;
};

class TrendBuffer {
public:
    explicit TrendBuffer(std::size_t capacity = kTrendCapacity);

    // Adds a point, dropping the oldest when the ring is full. Times never go back: a point older
    // than the newest takes the newest's time.
    void push(double t, double v);
    void clear();

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return points_.size(); }
    bool empty() const { return size_ == 0; }
    // The i-th oldest point (0: the oldest kept).
    const TrendPoint& at(std::size_t i) const { return points_[(head_ + i) % points_.size()]; }
    const TrendPoint& newest() const { return at(size_ - 1); }

    // The points with t0 <= t < t1 spread over `columns` columns of equal time (column k from
    // t0 + k * (t1 - t0) / columns); `out` gets exactly `columns` entries.
    void decimate(double t0, double t1, int columns, std::vector<TrendColumn>& out) const;

private:
    // The index (from the oldest) of the first point at or after `t`.
    std::size_t first_at_or_after(double t) const;

    std::vector<TrendPoint> points_;
    std::size_t head_ = 0; // where the oldest point lies
    std::size_t size_ = 0;
};

} // namespace qx::gui
