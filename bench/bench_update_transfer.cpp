// A configuration transfer with read back (Ethernet_Update's client against the device model on
// loopback UDP), compared with the floor: a bare loop of the same number of stop-and-wait UDP
// request/answer pairs of the same sizes on loopback, in the same run. The figure that matters is
// the ratio printed at the end (target: at most 2). Also reported: a 256 KiB firmware transfer with
// read back, and the same with 10% of the packets lost (one time-out per lost packet).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/image/config_image.h"
#include "core/update/device_map.h"
#include "core/update/transfer.h"
#include "devicesim/device_server.h"
#include "testkit/update_job.h"

namespace {

using namespace qx::update;
using namespace qx::devicesim;
using Bytes = std::vector<std::uint8_t>;

// Loss costs one time-out per lost packet; the bench uses a short one (the updater's default is 500 ms).
constexpr std::chrono::milliseconds kTimeout{20};

Ipv4 random_loopback() {
    std::random_device seed;
    return {127, static_cast<std::uint8_t>(1 + seed() % 254), static_cast<std::uint8_t>(seed() % 256),
            static_cast<std::uint8_t>(1 + seed() % 254)};
}

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 29 + i / 1000);
    return b;
}

// A configuration image the device takes (it refuses one its own checks refuse): the reset values,
// serialised.
Bytes configuration_image() {
    auto image = std::make_unique<qx::ConfigImage>(); // large: on the heap
    image->Reset_Param();
    image->Clear_Requests();
    image->Clear_IP_List();
    image->serialise();
    const std::string_view bytes = image->bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// The simulated device on its own thread.
class Device {
    struct FactoryFlash {
        FactoryFlash() { flash.make_factory(kDefaultProtectionCode); }
        Flash flash;
    };

public:
    explicit Device(FaultOptions faults) : model_(factory_.flash, {}), server_(model_, {}, faults) {
        for (int i = 0; i < 10 && !server_.open(address_ = random_loopback()); ++i) {
        }
        thread_ = std::thread([this] { server_.run(stop_); });
    }
    ~Device() {
        stop_ = true;
        thread_.join();
    }
    const Ipv4& address() const { return address_; }

private:
    FactoryFlash factory_;
    DeviceModel model_;
    DeviceServer server_;
    Ipv4 address_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A UDP link that notes the size of every datagram it sends and receives.
class RecordingLink final : public DatagramLink {
public:
    bool send(const Endpoint& to, std::span<const std::uint8_t> bytes) override {
        sizes.push_back({bytes.size(), 0});
        return link_.send(to, bytes);
    }
    bool receive(std::vector<std::uint8_t>& bytes, Endpoint& from,
                 std::chrono::milliseconds timeout) override {
        const bool got = link_.receive(bytes, from, timeout);
        if (got && !sizes.empty())
            sizes.back().second = bytes.size();
        return got;
    }
    std::vector<std::pair<std::size_t, std::size_t>> sizes; // request, answer

private:
    UdpLink link_;
};

std::vector<std::pair<std::size_t, std::size_t>>& recorded_exchanges() {
    static std::vector<std::pair<std::size_t, std::size_t>> sizes;
    return sizes;
}

void run_transfer(benchmark::State& state, std::uint8_t bank, std::size_t size, FaultOptions faults) {
    const Bytes bytes = bank == 2 ? configuration_image() : pattern(size);
    TransferSettings settings{kTimeout, 10, std::chrono::milliseconds(0)};
    std::uint64_t sends = 0, requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(faults); // a fresh device: nothing to resume
        const UpdaterJob job = qx::test::update_job(device->address(), {{bank, bytes}}, true);
        RecordingLink link;
        TransferClient client(link, settings);
        state.ResumeTiming();
        const TransferOutcome out = client.run(job);
        state.PauseTiming();
        if (out.result != UpdateResult::Ok) {
            state.SkipWithError(out.message.c_str());
            return;
        }
        sends = client.stats().sends;
        requests = client.stats().requests;
        if (bank == 2 && faults.drop_every == 0)
            recorded_exchanges() = link.sizes;
        device.reset();
        state.ResumeTiming();
    }
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["sends"] = static_cast<double>(sends);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size * 2));
}

void BM_Configuration_Transfer_Read_Back(benchmark::State& state) {
    run_transfer(state, 2, 35072, {});
}

void BM_Firmware_256KiB_Read_Back(benchmark::State& state) {
    run_transfer(state, 1, 256 * 1024, {});
}

void BM_Firmware_256KiB_Read_Back_10pct_Loss(benchmark::State& state) {
    FaultOptions faults;
    faults.drop_every = 10;
    run_transfer(state, 1, 256 * 1024, faults);
}

// The floor: the recorded exchanges of the configuration transfer, stop-and-wait, against an echo
// that answers each request with a datagram of the recorded answer size and does nothing else.
void BM_Floor_Bare_UDP_Exchanges(benchmark::State& state) {
    const auto exchanges = recorded_exchanges();
    if (exchanges.empty()) {
        state.SkipWithError("run BM_Configuration_Transfer_Read_Back first");
        return;
    }
    UdpSocket server, client;
    Ipv4 address{};
    for (int i = 0; i < 10 && !server.open({address = random_loopback(), 2008}); ++i) {
    }
    if (!client.open({{127, 0, 0, 1}, 0})) {
        state.SkipWithError("no client socket");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        Bytes in, out(kMaxPacket);
        Endpoint from;
        while (!stop) {
            if (!server.receive(in, from, std::chrono::milliseconds(20)) || in.size() < 4)
                continue;
            std::uint32_t index = 0;
            ByteReader(in).u32(index);
            server.send_to(from, std::span(out).first(exchanges[index % exchanges.size()].second));
        }
    });
    Bytes request(kMaxPacket), answer;
    Endpoint from;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < exchanges.size(); ++i) {
            for (int b = 0; b < 4; ++b)
                request[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
            client.send_to({address, 2008},
                           std::span(request).first(std::max<std::size_t>(4, exchanges[i].first)));
            if (!client.receive(answer, from, std::chrono::milliseconds(1000))) {
                state.SkipWithError("the echo did not answer");
                break;
            }
        }
    }
    stop = true;
    echo.join();
    state.counters["requests"] = static_cast<double>(exchanges.size());
}

BENCHMARK(BM_Configuration_Transfer_Read_Back)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_Bare_UDP_Exchanges)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Firmware_256KiB_Read_Back)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Firmware_256KiB_Read_Back_10pct_Loss)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // In declaration order: the floor replays what the transfer recorded.
    qx::bench::keep_freed_memory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qx::bench::RatioReporter reporter(
        {{"BM_Configuration_Transfer_Read_Back", "BM_Floor_Bare_UDP_Exchanges", 2.0, true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    const double firmware = reporter.time("BM_Firmware_256KiB_Read_Back", true);
    const double lossy = reporter.time("BM_Firmware_256KiB_Read_Back_10pct_Loss", true);
    if (firmware > 0)
        std::printf(
            "256 KiB firmware with read back: %.1f ms; with 10%% loss and %lld ms time-outs: %.1f ms\n",
            firmware, static_cast<long long>(kTimeout.count()), lossy);
    benchmark::Shutdown();
    return 0;
}
