// The monitor's CPU time per request answered, polling 1024 requests over 64 slaves (16 each, holding
// registers, 10 each) every 100 ms, against its floor: a bare libmodbus loop, connected once to each
// slave, reading the same registers one after the other. Target: at most twice the floor.
//
// The slaves are the test kit's fake slaves, served by one thread in this process. Its CPU time is
// measured on its own (the thread's clock) and taken off the process's, so each side counts only the
// client's work: the monitor's threads, or the loop on the benchmark's thread. Both measure a steady
// state: the connections are made before the measured window opens. The manual time of each
// benchmark is that CPU time per request answered.
#include <benchmark/benchmark.h>

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "probe/monitor.h"
#include "testkit/fake_modbus.h"

namespace {

using qx::probe::Monitor;
using qx::probe::MonitorRequest;
using qx::test::FakeModbus;

constexpr int kSlaves = 64;
constexpr int kRequestsPerSlave = 16;
constexpr int kCount = 10;   // registers per request
constexpr int kPollMs = 100; // every request's poll time
constexpr auto kWarmUp = std::chrono::milliseconds(400);
constexpr auto kWindow = std::chrono::seconds(2);
constexpr int kBarePasses = 20; // over the 1024 reads per measured window of the floor

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The 64 fake slaves on 127.0.7.1 up to 127.0.7.64, started once for both benchmarks.
struct Slaves {
    FakeModbus fake;
    std::string error;

    Slaves() {
        for (int s = 0; s < kSlaves && error.empty(); ++s) {
            const auto added = fake.add_slave("127.0.7." + std::to_string(s + 1));
            if (!added)
                error = added.error();
        }
        if (const qx::Status started = fake.start(); error.empty() && !started)
            error = started.error;
        if (error.empty() && fake.thread_cpu_seconds() < 0)
            error = "the slaves' thread has no CPU clock of its own here";
    }
    // The CPU time the clients used: the process's without the slaves' thread.
    double client_cpu_seconds() const { return process_cpu_seconds() - fake.thread_cpu_seconds(); }
};

const Slaves& slaves() {
    static const Slaves instance;
    return instance;
}

struct Read {
    std::string address;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::uint16_t start = 0;
};

// Slave by slave, its 16 reads of 10 holding registers side by side.
std::vector<Read> reads() {
    std::vector<Read> out;
    for (int s = 0; s < kSlaves; ++s) {
        for (int k = 0; k < kRequestsPerSlave; ++k) {
            Read r;
            r.address = slaves().fake.address(static_cast<std::size_t>(s));
            in_addr ip{};
            inet_pton(AF_INET, r.address.c_str(), &ip);
            r.ip = ntohl(ip.s_addr);
            r.port = slaves().fake.port(static_cast<std::size_t>(s));
            r.start = static_cast<std::uint16_t>(k * kCount);
            out.push_back(r);
        }
    }
    return out;
}

std::vector<MonitorRequest> monitor_requests() {
    std::vector<MonitorRequest> plan;
    for (const Read& r : reads()) {
        MonitorRequest m;
        m.request.row = static_cast<int>(plan.size()) + 1;
        m.request.address = r.address;
        m.request.ip = r.ip;
        m.request.port = r.port;
        m.request.unit = 1;
        m.request.function = 3;
        m.request.start = r.start;
        m.request.count = kCount;
        m.poll_ms = kPollMs;
        plan.push_back(std::move(m));
    }
    return plan;
}

std::uint64_t replies(const Monitor& monitor) {
    std::uint64_t n = 0;
    for (const qx::probe::RequestState& s : monitor.snapshot())
        n += s.counters.replies;
    return n;
}

void BM_Monitor_Poll(benchmark::State& state) {
    if (!slaves().error.empty()) {
        state.SkipWithError(slaves().error.c_str());
        return;
    }
    const std::vector<MonitorRequest> plan = monitor_requests();
    std::uint64_t answered = 0;
    for (auto _ : state) {
        Monitor monitor(plan, {});
        monitor.start();
        std::this_thread::sleep_for(kWarmUp); // connected, and the first round of reads done
        const std::uint64_t replies_before = replies(monitor);
        const double cpu_before = slaves().client_cpu_seconds();
        std::this_thread::sleep_for(kWindow);
        const double cpu = slaves().client_cpu_seconds() - cpu_before;
        const std::uint64_t window_replies = replies(monitor) - replies_before;
        monitor.stop();
        for (const qx::probe::RequestState& s : monitor.snapshot()) {
            if (s.counters.failures() != 0 || s.counters.replies == 0) {
                state.SkipWithError("a request was not answered with its values");
                return;
            }
        }
        state.SetIterationTime(cpu / static_cast<double>(window_replies));
        answered += window_replies;
    }
    state.counters["replies_per_s"] = static_cast<double>(answered) /
                                      std::chrono::duration<double>(kWindow).count() /
                                      static_cast<double>(state.iterations());
}

void BM_Bare_Libmodbus_Loop(benchmark::State& state) {
    if (!slaves().error.empty()) {
        state.SkipWithError(slaves().error.c_str());
        return;
    }
    const std::vector<Read> plan = reads();
    std::vector<std::uint16_t> registers(kCount);
    for (auto _ : state) {
        // One connection per slave, made before the window opens.
        std::vector<modbus_t*> contexts;
        bool ok = true;
        for (std::size_t i = 0; i < plan.size(); i += kRequestsPerSlave) {
            modbus_t* context = modbus_new_tcp(plan[i].address.c_str(), plan[i].port);
            ok = ok && context && modbus_connect(context) == 0;
            contexts.push_back(context);
        }
        const double cpu_before = slaves().client_cpu_seconds();
        for (int pass = 0; pass < kBarePasses && ok; ++pass)
            for (std::size_t i = 0; i < plan.size() && ok; ++i)
                ok = modbus_read_registers(contexts[i / kRequestsPerSlave], plan[i].start, kCount,
                                           registers.data()) == kCount;
        const double cpu = slaves().client_cpu_seconds() - cpu_before;
        for (modbus_t* context : contexts) {
            if (context) {
                modbus_close(context);
                modbus_free(context);
            }
        }
        if (!ok) {
            state.SkipWithError("a read was not answered with its values");
            return;
        }
        state.SetIterationTime(cpu / static_cast<double>(kBarePasses * plan.size()));
    }
}

BENCHMARK(BM_Monitor_Poll)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);
BENCHMARK(BM_Bare_Libmodbus_Loop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return qx::bench::run_with_ratios(
        argc, argv, {{"BM_Monitor_Poll", "BM_Bare_Libmodbus_Loop", 2.0, true, "CPU per request answered"}});
}
