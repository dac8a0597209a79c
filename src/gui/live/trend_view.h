#pragma once
// The Live View's trend: up to kMaxSeries values over the last minutes, each from its own ring of
// points (trend_buffer.h), drawn with QPainter. Each series is reduced to the picture's pixel
// columns before it is drawn, so an hour of eight series paints within a frame.
#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "gui/live/trend_buffer.h"

namespace qx::gui {

class TrendView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSeries = 8;

    explicit TrendView(QWidget* parent = nullptr);
    ~TrendView() override;

    // A series for `key` (the request it follows), named in the legend; false when kMaxSeries are
    // drawn already or `key` has one.
    bool add_series(int key, const QString& name);
    void remove_series(int key);
    void clear_series();
    bool has_series(int key) const;
    int series_count() const { return static_cast<int>(series_.size()); }
    // Nothing when `key` has no series.
    void add_point(int key, double t, double v);
    const TrendBuffer* buffer(int key) const;
    QColor colour(int key) const;
    // The colour of the k-th series slot (0..kMaxSeries - 1).
    static QColor series_colour(int slot);

    // The time at the right edge, and the seconds the picture spans back from it.
    void set_now(double t);
    double now() const { return now_; }
    void set_span(double seconds);
    double span() const { return span_; }

    // The text shown while no series is drawn, and the unit after seconds on the time axis.
    void set_texts(const QString& empty, const QString& seconds);

    // Where the series are drawn, in widget coordinates.
    QRect plot_rect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Series;
    Series* find(int key) const;
    QString time_label(double seconds_back) const;

    std::vector<std::unique_ptr<Series>> series_;
    double now_ = 0;
    double span_ = 60;
    QString empty_text_;
    QString seconds_ = QStringLiteral(" s");
};

} // namespace qx::gui
