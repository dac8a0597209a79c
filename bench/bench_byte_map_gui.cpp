// The Map tab of the Set Access window after an edit, on a full configuration (1024 requests, 64
// addresses): the review recomputed, the findings listed and the map painted, as the tab does once
// per burst of edits. Beside it the floor: the same map painted without recomputing anything. The
// time after an edit is what a user waits for; it must stay far below what the eye notices (a frame,
// 16 ms).
#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "testkit/full_configuration.h"

#include "gui/tables/access_map.h"

namespace {

using namespace qx;

gui::AccessMapPage& page() {
    static gui::AccessMapPage* p = [] {
        auto* map = new gui::AccessMapPage;
        map->resize(1180, 560);
        map->show();
        return map;
    }();
    return *p;
}

void BM_Map_After_Edit(benchmark::State& state) {
    qx::bench::FullConfiguration& c = qx::bench::full_configuration();
    gui::AccessMapPage& map = page();
    map.set_configuration(c.table.get(), c.settings, c.diagnosis);
    map.refresh();
    RowTable& rows = c.table->read;
    const int position = access_column(AccessList::Read, AccessField::Position);
    const std::string first(rows.cell(1, position));
    bool moved = false;
    for (auto _ : state) {
        // Row 1 moved onto row 2's bits and back: an overlap appears and goes.
        moved = !moved;
        rows.set_cell(1, position, moved ? "1" : first);
        map.refresh();
        // Painted into an image: the offscreen platform paints no window that is not exposed.
        benchmark::DoNotOptimize(map.map_view()->grab());
    }
    rows.set_cell(1, position, first);
}
BENCHMARK(BM_Map_After_Edit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_Paint_Map(benchmark::State& state) {
    gui::AccessMapPage& map = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.map_view()->grab());
}
BENCHMARK(BM_Floor_Paint_Map)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return qx::bench::run_with_ratios(argc, argv, {{"BM_Map_After_Edit", "BM_Floor_Paint_Map", 1.5}});
}
