// The Live View's trend at its fullest: eight series of one hour at ten points a second (36000
// points each), repainted as the window does (each series reduced to the plot's pixel columns, then
// drawn). The goal is a repaint well within a frame: the time per repaint over 16 ms stays below 1.
// Beside it the floor: a bare QWidget of the same size that paints nothing, rendered the same way.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "gui/live/trend_view.h"

namespace {

constexpr int kWidth = 1268;
constexpr int kHeight = 240;
constexpr double kFrameMs = 16.0;

qx::gui::TrendView& full_trend() {
    static qx::gui::TrendView* view = [] {
        auto* v = new qx::gui::TrendView;
        v->resize(kWidth, kHeight);
        v->set_span(3600);
        for (int s = 0; s < qx::gui::TrendView::kMaxSeries; ++s) {
            v->add_series(s, QStringLiteral("Read %1: Tank %1 level").arg(s + 1));
            // A slow wave with a fast ripple: every pixel column holds a range, the worst case for
            // the drawing.
            for (int i = 0; i < 36000; ++i)
                v->add_point(s, i / 10.0,
                             1000 * s + 400 * std::sin(i / (600.0 + 50 * s)) + 60 * std::sin(i * 0.7 + s));
        }
        v->set_now(3600);
        return v;
    }();
    return *view;
}

void render_each_iteration(benchmark::State& state, QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Trend_Repaint_8_Hours(benchmark::State& state) {
    render_each_iteration(state, full_trend());
}
BENCHMARK(BM_Trend_Repaint_8_Hours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_Bare_Widget(benchmark::State& state) {
    static QWidget* bare = [] {
        auto* w = new QWidget;
        w->resize(kWidth, kHeight);
        return w;
    }();
    render_each_iteration(state, *bare);
}
BENCHMARK(BM_Floor_Bare_Widget)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qx::bench::initialize(argc, argv))
        return 1;
    // No ratio to the floor is set as a goal: the floor only shows what a repaint costs at all.
    qx::bench::RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double repaint = reporter.time("BM_Trend_Repaint_8_Hours", true);
    const double floor = reporter.time("BM_Floor_Bare_Widget", true);
    if (repaint > 0)
        std::printf(
            "BM_Trend_Repaint_8_Hours: %.2f ms per repaint; / %.0f ms = %.2f (goal < 1); floor, a bare "
            "QWidget of the same size: %.3f ms\n",
            repaint, kFrameMs, repaint / kFrameMs, floor);
    benchmark::Shutdown();
    return 0;
}
