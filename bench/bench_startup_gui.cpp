// Start-up of qx-configurator, from process start until its main window is shown with every window
// registered (dialogs are built on their first showing; the program quits right there with
// --quit-after-start), against a bare Qt window started
// the same way in the same run. Both run on the offscreen platform in a fresh executable folder.
// Counters: time_ratio (configurator / bare, target <= 1.3) and memory_ratio (peak resident set,
// target <= 1.4).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "child_process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qx::bench::run_child;

void BM_Startup_Versus_Bare_Window(benchmark::State& state) {
    char pattern[] = "/tmp/qx_bench_startup_XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::vector<std::string> configurator{QX_CONFIGURATOR_PATH, "--exe-folder", folder,
                                                "--quit-after-start"};
    const std::vector<std::string> bare{QX_BARE_WINDOW_PATH};
    run_child(configurator); // warm the file cache and create the folders once
    run_child(bare);

    double conf_seconds = 0, bare_seconds = 0;
    long conf_peak = 0, bare_peak = 0;
    for (auto _ : state) {
        // Alternate so that both see the same machine load.
        const qx::bench::ChildRun b = run_child(bare);
        const qx::bench::ChildRun c = run_child(configurator);
        if (!b.ok || !c.ok) {
            state.SkipWithError("a program did not start or end cleanly");
            break;
        }
        bare_seconds += b.seconds;
        conf_seconds += c.seconds;
        bare_peak = std::max(bare_peak, b.peak_kb);
        conf_peak = std::max(conf_peak, c.peak_kb);
        state.SetIterationTime(c.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bare_seconds > 0 && bare_peak > 0) {
        state.counters["configurator_ms"] = conf_seconds / n * 1000;
        state.counters["bare_window_ms"] = bare_seconds / n * 1000;
        state.counters["time_ratio"] = conf_seconds / bare_seconds;
        state.counters["configurator_peak_kb"] = static_cast<double>(conf_peak);
        state.counters["bare_window_peak_kb"] = static_cast<double>(bare_peak);
        state.counters["memory_ratio"] = static_cast<double>(conf_peak) / static_cast<double>(bare_peak);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_Startup_Versus_Bare_Window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (!qx::bench::initialize(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
