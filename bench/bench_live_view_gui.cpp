// The Live View watching 1024 requests over 64 slaves (16 each, six coils each, every one polled every
// 100 ms), with values that change at every read: how long a reply takes to reach the window (from the
// monitor's taking it to the table model announcing the changed cell; the repaint follows in the same
// pass of the event loop), and the CPU the window's thread uses. Goals: 95 % of the replies within
// 150 ms, the window's thread at most 10 % of one core.
//
// Beside it the floor: the same monitor and slaves with no window, the window's thread only taking
// the monitor's snapshot ten times a second and noting the replies new in it. The slaves are the test
// kit's fake slaves on 127.0.8.1 up to 127.0.8.64, served by one thread of this process.
#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "gui/live/ULiveView.h"
#include "gui/live/live_table_model.h"
#include "gui/shell/window_registry.h"
#include "platform/platform.h"
#include "probe/monitor.h"
#include "silent_messages.h"
#include "testkit/fake_modbus.h"
#include "testkit/full_configuration.h"

namespace {

using namespace qx;
using Clock = std::chrono::system_clock;

constexpr int kSlaves = 64;
constexpr auto kWarmUp = std::chrono::milliseconds(1500);
constexpr auto kWindow = std::chrono::seconds(8);
constexpr double kLatencyGoalMs = 150;
constexpr double kCpuGoal = 0.10;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The event loop for `span`, waiting for events as the program does (no spinning).
void run_events_for(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

struct World {
    test::FakeModbus fake;
    std::string error;
    QTemporaryDir dir;
    AppState state;
    bench::SilentMessages messages;
    gui::WindowRegistry windows;
    gui::ShellContext context{state, messages, platform::system_platform(), windows};
    // The full configuration's 1024 requests, moved to the fake slaves and polled every 100 ms.
    AccessTable table;
    ParGenRecord settings;
    DiagnosisList diagnosis;

    World() {
        for (int s = 0; s < kSlaves && error.empty(); ++s) {
            const auto added = fake.add_slave("127.0.8." + std::to_string(s + 1));
            if (!added)
                error = added.error();
            else
                // Every read answers other values.
                fake.set_value_function(*added,
                                        [](test::FakeTable, std::uint16_t address, std::uint64_t tick) {
                                            return static_cast<std::uint16_t>((tick + address) & 1);
                                        });
        }
        if (const Status started = fake.start(); error.empty() && !started)
            error = started.error;
        start_up(state, dir.path().toStdString());
        (void)create_configuration(state, "Bench");
        const bench::FullConfiguration& full = bench::full_configuration();
        table = *full.table;
        settings = full.settings;
        for (const AccessList list : {AccessList::Read, AccessList::Write})
            for (int r = 1; r <= bench::kRequestsPerList; ++r) {
                const auto s = static_cast<std::size_t>(r % kSlaves);
                const auto put = [&](AccessField f, const std::string& v) {
                    table.list(list).set_cell(r, access_column(list, f), v);
                };
                put(AccessField::IP_Address, fake.address(s));
                put(AccessField::Port, std::to_string(fake.port(s)));
                put(AccessField::PollTime, "100");
                put(AccessField::Address, std::to_string(r % 900));
            }
        // Every slave in the diagnosis list: each is read by requests, so no connection checks.
        for (int n = 1; n <= kSlaves; ++n)
            diagnosis.rows.set_cell(n, kDiagnosisIPColumn, fake.address(static_cast<std::size_t>(n - 1)));
    }
};

World& world() {
    static World w;
    return w;
}

struct Measured {
    std::vector<double> latencies_ms;
    double cpu = 0; // share of one core
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void report(benchmark::State& state, const Measured& m) {
    const double p95 = percentile(m.latencies_ms, 0.95);
    state.SetIterationTime(p95 / 1000.0);
    state.counters["p50_ms"] = percentile(m.latencies_ms, 0.50);
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = percentile(m.latencies_ms, 1.0);
    state.counters["replies_seen"] = static_cast<double>(m.latencies_ms.size());
    state.counters["cpu_share"] = m.cpu;
}

// Runs the event loop through the warm-up, then through the measured window with `measuring` set;
// the share of one core the window's thread used meanwhile.
double measure(bool& measuring) {
    run_events_for(kWarmUp);
    measuring = true;
    const double cpu_before = thread_cpu_seconds();
    run_events_for(std::chrono::duration_cast<std::chrono::milliseconds>(kWindow));
    const double cpu = (thread_cpu_seconds() - cpu_before) / std::chrono::duration<double>(kWindow).count();
    measuring = false;
    return cpu;
}

void BM_Live_View_1024_Requests(benchmark::State& state) {
    World& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    for (auto _ : state) {
        gui::TFLiveView view(w.context);
        view.watch(w.table, w.settings, w.diagnosis);
        view.show();
        auto* model = view.findChild<gui::LiveTableModel*>(QStringLiteral("Model_Live"));
        bool measuring = false;
        Measured m;
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [&](const QModelIndex& top, const QModelIndex& bottom) {
                             if (!measuring || top.column() > gui::LiveTableModel::Value ||
                                 bottom.column() < gui::LiveTableModel::Value)
                                 return;
                             const Clock::time_point now = Clock::now();
                             for (int row = top.row(); row <= bottom.row(); ++row)
                                 m.latencies_ms.push_back(std::chrono::duration<double, std::milli>(
                                                              now - model->state(row).values_time)
                                                              .count());
                         });
        m.cpu = measure(measuring);
        view.reject();
        report(state, m);
    }
}
BENCHMARK(BM_Live_View_1024_Requests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Floor_Snapshots_Only(benchmark::State& state) {
    World& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<probe::MonitorRequest> plan = probe::monitor_plan(w.table, probe::Lists::Both);
        probe::Monitor monitor(plan, {});
        monitor.start();
        std::vector<Clock::time_point> seen(plan.size());
        bool measuring = false;
        Measured m;
        QTimer timer;
        timer.setInterval(gui::TFLiveView::kRefreshMs);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const std::vector<probe::RequestState> states = monitor.snapshot();
            const Clock::time_point now = Clock::now();
            for (std::size_t i = 0; i < states.size(); ++i) {
                if (states[i].values_time == seen[i])
                    continue;
                seen[i] = states[i].values_time;
                if (measuring)
                    m.latencies_ms.push_back(
                        std::chrono::duration<double, std::milli>(now - seen[i]).count());
            }
        });
        timer.start();
        m.cpu = measure(measuring);
        monitor.stop();
        report(state, m);
    }
}
BENCHMARK(BM_Floor_Snapshots_Only)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The ratios, then each side's share of a core, which the counters hold.
class LiveReporter final : public bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (const auto it = run.counters.find("cpu_share");
                !run.error_occurred && it != run.counters.end())
                cpu_[run.run_name.function_name] = it->second.value;
    }
    double cpu(const std::string& name) const {
        const auto it = cpu_.find(name);
        return it == cpu_.end() ? -1 : it->second;
    }

private:
    std::map<std::string, double> cpu_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::initialize(argc, argv))
        return 1;
    LiveReporter reporter(
        {{"BM_Live_View_1024_Requests", "BM_Floor_Snapshots_Only", 1.5, true, "p95 reply to window"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    const double p95 = reporter.time("BM_Live_View_1024_Requests", true);
    if (p95 > 0)
        std::printf(
            "BM_Live_View_1024_Requests: p95 reply to window %.1f ms (goal <= %.0f ms); the window's thread "
            "%.1f %% of one core (goal <= %.0f %%; the floor's %.1f %%)\n",
            p95, kLatencyGoalMs, 100 * reporter.cpu("BM_Live_View_1024_Requests"), 100 * kCpuGoal,
            100 * reporter.cpu("BM_Floor_Snapshots_Only"));
    benchmark::Shutdown();
    return 0;
}
