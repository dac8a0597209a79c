// The Live View's trend: the ring of points behind each series (wrapping, the reduction to pixel
// columns that keeps every extreme, an hour at ten points a second) and the picture drawn from it.
// No slave and no window of the program: these run in every build.
#include <QImage>
#include <QTest>
#include <cmath>
#include <vector>

#include "gui/live/trend_buffer.h"
#include "gui/live/trend_view.h"
#include "gui_test_support.h"

using qx::gui::kTrendCapacity;
using qx::gui::TrendBuffer;
using qx::gui::TrendColumn;
using qx::gui::TrendPoint;
using qx::gui::TrendView;

namespace {

struct Column {
    std::size_t count;
    double first, last, min, max;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<TrendPoint>)
Q_DECLARE_METATYPE(std::vector<Column>)

class TstLiveTrend : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    // Points kept after pushing: the oldest go once the ring is full; a time that goes back takes
    // the newest's time.
    void ring_keeps_the_newest_points_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<std::vector<TrendPoint>>("pushed");
        QTest::addColumn<std::vector<TrendPoint>>("kept");
        QTest::newRow("not full") << 4 << std::vector<TrendPoint>{{0, 1}, {1, 2}}
                                  << std::vector<TrendPoint>{{0, 1}, {1, 2}};
        QTest::newRow("exactly full") << 3 << std::vector<TrendPoint>{{0, 1}, {1, 2}, {2, 3}}
                                      << std::vector<TrendPoint>{{0, 1}, {1, 2}, {2, 3}};
        QTest::newRow("wrapped once") << 3 << std::vector<TrendPoint>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}
                                      << std::vector<TrendPoint>{{2, 3}, {3, 4}, {4, 5}};
        QTest::newRow("wrapped twice over")
            << 2 << std::vector<TrendPoint>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}
            << std::vector<TrendPoint>{{3, 3}, {4, 4}};
        QTest::newRow("a time going back") << 4 << std::vector<TrendPoint>{{5, 1}, {3, 2}, {6, 3}}
                                           << std::vector<TrendPoint>{{5, 1}, {5, 2}, {6, 3}};
    }
    void ring_keeps_the_newest_points() {
        QFETCH(int, capacity);
        QFETCH(std::vector<TrendPoint>, pushed);
        QFETCH(std::vector<TrendPoint>, kept);
        TrendBuffer b(static_cast<std::size_t>(capacity));
        for (const TrendPoint& p : pushed)
            b.push(p.t, p.v);
        QCOMPARE(b.size(), kept.size());
        QCOMPARE(b.capacity(), static_cast<std::size_t>(capacity));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            QCOMPARE(b.at(i).t, kept[i].t);
            QCOMPARE(b.at(i).v, kept[i].v);
        }
        QCOMPARE(b.newest().v, kept.back().v);
        b.clear();
        QVERIFY(b.empty());
    }

    // Each column gets its first, last, lowest and highest value; points outside the time range
    // count nowhere; a ring that wrapped is read in its order.
    void decimation_keeps_every_extreme_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<std::vector<TrendPoint>>("pushed");
        QTest::addColumn<double>("t0");
        QTest::addColumn<double>("t1");
        QTest::addColumn<std::vector<Column>>("columns");
        const std::vector<TrendPoint> spike = {{0, 5},   {1, 5}, {2, 90}, {3, 5},
                                               {4, -40}, {5, 5}, {6, 7},  {7, 1}};
        QTest::newRow("two columns") << 16 << spike << 0.0 << 8.0
                                     << std::vector<Column>{{4, 5, 5, 5, 90}, {4, -40, 1, -40, 7}};
        QTest::newRow("one point a column, an empty one")
            << 16 << std::vector<TrendPoint>{{0, 1}, {2, 3}} << 0.0 << 3.0
            << std::vector<Column>{{1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, 3, 3, 3, 3}};
        QTest::newRow("outside the range")
            << 16 << spike << 1.0 << 5.0 << std::vector<Column>{{2, 5, 90, 5, 90}, {2, 5, -40, -40, 5}};
        // The ring of 5 holds t 3..7 in two runs (7 at the start of its storage).
        QTest::newRow("wrapped ring")
            << 5 << spike << 0.0 << 8.0 << std::vector<Column>{{1, 5, 5, 5, 5}, {4, -40, 1, -40, 7}};
        QTest::newRow("nothing in range")
            << 16 << spike << 20.0 << 30.0 << std::vector<Column>{{0, 0, 0, 0, 0}};
    }
    void decimation_keeps_every_extreme() {
        QFETCH(int, capacity);
        QFETCH(std::vector<TrendPoint>, pushed);
        QFETCH(double, t0);
        QFETCH(double, t1);
        QFETCH(std::vector<Column>, columns);
        TrendBuffer b(static_cast<std::size_t>(capacity));
        for (const TrendPoint& p : pushed)
            b.push(p.t, p.v);
        std::vector<TrendColumn> out;
        b.decimate(t0, t1, static_cast<int>(columns.size()), out);
        QCOMPARE(out.size(), columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const QByteArray where = "column " + QByteArray::number(static_cast<int>(k));
            QVERIFY2(out[k].count == columns[k].count, where);
            if (columns[k].count == 0)
                continue;
            QVERIFY2(out[k].first == columns[k].first, where);
            QVERIFY2(out[k].last == columns[k].last, where);
            QVERIFY2(out[k].min == columns[k].min, where);
            QVERIFY2(out[k].max == columns[k].max, where);
        }
    }

    // An hour at ten points a second fits; the hour reduced to 800 columns counts every point once,
    // 45 to a column, with the extremes of each.
    void one_hour_at_ten_a_second() {
        TrendBuffer b;
        QVERIFY(b.capacity() >= 36000);
        const int pushed = 40000;
        for (int i = 0; i < pushed; ++i)
            b.push(i / 10.0, std::sin(i / 50.0) * 100 + (i % 450 == 7 ? 1000 : 0));
        QCOMPARE(b.size(), kTrendCapacity);
        QCOMPARE(b.at(0).t, (pushed - static_cast<int>(kTrendCapacity)) / 10.0);
        std::vector<TrendColumn> out;
        // Column edges half-way between points, so that no point lies on one.
        const double t0 = b.at(0).t - 0.05;
        b.decimate(t0, t0 + 3600.0, 800, out);
        std::size_t total = 0;
        for (const TrendColumn& c : out) {
            QCOMPARE(c.count, std::size_t(45));
            total += c.count;
            // Every 450th point is a spike of 1000: each column of 45 holds at most one, and the
            // 80 columns that hold one show it as their highest value.
        }
        QCOMPARE(total, kTrendCapacity);
        const auto spikes =
            std::count_if(out.begin(), out.end(), [](const TrendColumn& c) { return c.max > 500; });
        QCOMPARE(spikes, 80);
    }

    // At most eight series, each in a colour of its own; a freed colour is taken again.
    void eight_series_at_most_in_colours_of_their_own() {
        TrendView view;
        for (int key = 0; key < TrendView::kMaxSeries; ++key)
            QVERIFY(view.add_series(key * 10, QStringLiteral("s%1").arg(key)));
        QVERIFY(!view.add_series(99, QStringLiteral("ninth")));
        QVERIFY(!view.add_series(0, QStringLiteral("again")));
        QCOMPARE(view.series_count(), TrendView::kMaxSeries);
        QSet<QRgb> colours;
        for (int key = 0; key < TrendView::kMaxSeries; ++key)
            colours.insert(view.colour(key * 10).rgb());
        QCOMPARE(colours.size(), TrendView::kMaxSeries);
        const QColor third = view.colour(20);
        view.remove_series(20);
        QVERIFY(!view.has_series(20));
        QVERIFY(view.add_series(99, QStringLiteral("ninth")));
        QCOMPARE(view.colour(99), third);
        QVERIFY(view.buffer(99) && !view.buffer(20));
    }

    // The picture: a flat series at the middle of its range, and a spike one point wide in an hour
    // of points still reaches the top of the plot.
    void spike_in_an_hour_is_drawn() {
        TrendView view;
        view.resize(700, 220);
        view.set_span(3600);
        QVERIFY(view.add_series(1, QStringLiteral("spiky")));
        for (int i = 0; i < 36000; ++i)
            view.add_point(1, i / 10.0, i == 18000 ? 100.0 : 0.0);
        view.set_now(3600);
        const QImage image = view.grab().toImage();
        const QRect plot = view.plot_rect();
        const QColor colour = view.colour(1);
        const auto near = [&](QPoint at) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const QColor c = image.pixelColor(at + QPoint(dx, dy));
                    if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                            std::abs(c.blue() - colour.blue()) <
                        90)
                        return true;
                }
            return false;
        };
        // The spike at half the span: its column reaches within a few pixels of the plot's top.
        const int spike_x = plot.left() + plot.width() / 2;
        bool reaches_top = false;
        for (int x = spike_x - 2; x <= spike_x + 2; ++x)
            reaches_top = reaches_top || near(QPoint(x, plot.top() + plot.height() / 10));
        QVERIFY(reaches_top);
        // Elsewhere the line lies low in the plot, and nowhere else in its column.
        const int x = plot.left() + plot.width() / 4;
        std::vector<int> drawn;
        for (int y = plot.top() + 1; y < plot.bottom(); ++y)
            if (near(QPoint(x, y)))
                drawn.push_back(y);
        QVERIFY(!drawn.empty());
        QVERIFY2(drawn.front() > plot.bottom() - plot.height() / 8,
                 qPrintable(QString::number(drawn.front())));
        qx::test::save_screenshot_if_asked(&view, QStringLiteral("live_trend"));
    }
};

QTEST_MAIN(TstLiveTrend)
#include "tst_live_trend.moc"
