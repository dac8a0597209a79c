// Discovery of a line: `discover` of 127.0.70.0/24 (256 addresses) holding 200 simulated units that
// lose 5% of their answers, with the default settings (four rounds over two seconds), served by the
// device simulator's line in a thread of this process. Its goal is absolute: under 3 s with every
// unit found, so the ratio printed is the median time to 3 s, not to a floor. Also reported: the 200
// units alone without loss, where discovery ends once all have answered (the cost of asking and
// taking the answers, without the wait for silent addresses). Linux: 127.0.0.0/8 all goes to lo.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "bench_support.h"
#include "core/update/discovery.h"
#include "devicesim/device_line.h"

namespace {

using namespace qx::update;
using namespace qx::devicesim;

constexpr std::size_t kUnits = 200;
constexpr double kGoalSeconds = 3.0;

// The line on 127.0.70.1 and on, in memory, served until the object goes.
class Line {
public:
    explicit Line(double loss) {
        LineOptions o;
        o.devices = kUnits;
        o.first = {127, 0, 70, 1};
        o.faults.loss = loss;
        line_ = std::make_unique<DeviceLine>(o);
        const qx::Status opened = line_->open_flashes();
        const qx::Status listening = opened ? line_->listen() : opened;
        error_ = listening.error;
        if (listening)
            thread_ = std::thread([this] { line_->run(stop_); });
    }
    ~Line() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<DeviceLine> line_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string error_;
};

// Every iteration's count of units found, to say after the run whether each found them all.
struct Tally {
    std::size_t runs = 0;
    std::size_t whole = 0; // runs that found every unit
};
Tally& tally() {
    static Tally t;
    return t;
}

void run_discovery(benchmark::State& state, double loss, const AddressRange& range, bool count_it) {
    Line line(loss);
    if (!line.error().empty()) {
        state.SkipWithError(line.error().c_str());
        return;
    }
    std::size_t found = 0;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        UdpLink link;
        const DiscoveryResult r = discover(link, range);
        found = r.units.size();
        sent = r.sent;
        if (count_it) {
            ++tally().runs;
            tally().whole += found == kUnits ? 1 : 0;
        }
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["sent"] = static_cast<double>(sent);
}

void BM_Discover_Slash24_200_Units_5pct_Loss(benchmark::State& state) {
    run_discovery(state, 0.05, {0x7F004600, 0x7F0046FF}, true);
}

void BM_Discover_200_Units_Alone_No_Loss(benchmark::State& state) {
    run_discovery(state, 0, {0x7F004601, 0x7F004600 + kUnits}, false);
}

BENCHMARK(BM_Discover_Slash24_200_Units_5pct_Loss)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Discover_200_Units_Alone_No_Loss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (!qx::bench::initialize(argc, argv))
        return 1;
    qx::bench::RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ms = reporter.time("BM_Discover_Slash24_200_Units_5pct_Loss", true);
    if (ms > 0)
        std::printf(
            "BM_Discover_Slash24_200_Units_5pct_Loss: %.2f s = %.2f of the %.0f s goal (target <= 1.00)\n",
            ms / 1000.0, ms / 1000.0 / kGoalSeconds, kGoalSeconds);
    std::printf("every unit found in %zu of %zu runs%s\n", tally().whole, tally().runs,
                tally().whole == tally().runs ? "" : "  <-- UNITS MISSED");
    benchmark::Shutdown();
    return tally().whole == tally().runs ? 0 : 1;
}
