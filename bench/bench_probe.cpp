// The request prober: 1024 reads over 64 slaves on loopback (libmodbus slaves in this process, one
// thread each), against a bare libmodbus loop sending the same reads one after the other, one
// connection per slave, all slaves one after the other. The three runs alternate within each
// iteration so that they see the same machine load. Counters: ratio_parallel16 (prober with 16 slaves
// at once / bare loop, target <= 0.5) and ratio_parallel1 (one slave at a time, target <= 1.2).
#include <benchmark/benchmark.h>

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "probe/prober.h"

namespace {

using qx::probe::ProbeRequest;
using qx::probe::ProbeResult;
using Clock = std::chrono::steady_clock;

constexpr int kSlaves = 64;
constexpr int kRequestsPerSlave = 16;
constexpr int kObjects = 512; // objects of each type a slave holds

// A Modbus TCP slave on its own loopback address and a port the system picks, served by one thread:
// one connection at a time, accepted in turn, until stop() is called.
class Slave {
public:
    // `stop_fd` becomes readable when every slave is to stop.
    Slave(const std::string& address, int stop_fd) : address_(address), stop_fd_(stop_fd) {
        context_ = modbus_new_tcp(address.c_str(), 0);
        mapping_ = modbus_mapping_new(kObjects, kObjects, kObjects, kObjects);
        if (!context_ || !mapping_)
            return;
        for (int k = 0; k < kObjects; ++k) {
            mapping_->tab_bits[k] = static_cast<std::uint8_t>(k % 3 == 0);
            mapping_->tab_input_bits[k] = static_cast<std::uint8_t>(k % 2);
            mapping_->tab_registers[k] = static_cast<std::uint16_t>(1000 + k);
            mapping_->tab_input_registers[k] = static_cast<std::uint16_t>(2000 + k);
        }
        listen_fd_ = modbus_tcp_listen(context_, 16);
        if (listen_fd_ < 0)
            return;
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            port_ = ntohs(bound.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Slave() {
        if (thread_.joinable())
            thread_.join();
        if (listen_fd_ >= 0)
            close(listen_fd_);
        if (mapping_)
            modbus_mapping_free(mapping_);
        if (context_)
            modbus_free(context_);
    }
    Slave(const Slave&) = delete;
    Slave& operator=(const Slave&) = delete;

    bool listening() const { return port_ != 0; }
    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }

private:
    // Waits until `fd` is readable (true) or the slaves are told to stop (false).
    bool wait_for(int fd) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        while (poll(fds, 2, -1) < 0)
            if (errno != EINTR)
                return false;
        return fds[1].revents == 0;
    }

    void serve() {
        std::vector<std::uint8_t> query(MODBUS_TCP_MAX_ADU_LENGTH);
        while (wait_for(listen_fd_)) {
            const int connection = accept(listen_fd_, nullptr, nullptr);
            if (connection < 0)
                continue;
            modbus_set_socket(context_, connection);
            while (wait_for(connection)) {
                const int length = modbus_receive(context_, query.data());
                if (length < 0)
                    break; // the master closed the connection
                if (length > 0)
                    modbus_reply(context_, query.data(), length, mapping_);
            }
            close(connection);
        }
    }

    std::string address_;
    int stop_fd_;
    modbus_t* context_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// The slaves, on 127.0.4.1 up to 127.0.4.64; all stopped and joined with the object.
class Slaves {
public:
    Slaves() {
        if (pipe(stop_) != 0)
            return;
        for (int i = 0; i < kSlaves; ++i)
            slaves_.push_back(std::make_unique<Slave>("127.0.4." + std::to_string(i + 1), stop_[0]));
    }
    ~Slaves() {
        if (stop_[1] >= 0 && write(stop_[1], "x", 1) != 1)
            std::abort(); // the threads would wait for ever
        slaves_.clear();
        for (int fd : stop_)
            if (fd >= 0)
                close(fd);
    }
    bool listening() const {
        for (const auto& s : slaves_)
            if (!s->listening())
                return false;
        return slaves_.size() == kSlaves;
    }
    const Slave& operator[](std::size_t i) const { return *slaves_[i]; }

private:
    int stop_[2] = {-1, -1};
    std::vector<std::unique_ptr<Slave>> slaves_;
};

// 16 reads per slave, the four types in turn, with counts from 1 up to 120 (bits) or 60 (registers).
std::vector<ProbeRequest> make_plan(const Slaves& slaves) {
    std::vector<ProbeRequest> plan;
    for (int s = 0; s < kSlaves; ++s) {
        for (int k = 0; k < kRequestsPerSlave; ++k) {
            ProbeRequest q;
            q.row = static_cast<int>(plan.size()) + 1;
            q.address = slaves[s].address();
            in_addr ip{};
            inet_pton(AF_INET, q.address.c_str(), &ip);
            q.ip = ntohl(ip.s_addr);
            q.port = slaves[s].port();
            q.unit = 1;
            q.function = static_cast<std::uint8_t>(1 + (s + k) % 4);
            q.count =
                static_cast<std::uint16_t>(q.bits() ? 1 + (s * 7 + k * 13) % 120 : 1 + (s * 5 + k * 11) % 60);
            q.start = static_cast<std::uint16_t>((s * 31 + k * 17) % (kObjects - q.count));
            plan.push_back(std::move(q));
        }
    }
    return plan;
}

bool all_ok(const std::vector<ProbeResult>& results) {
    for (const ProbeResult& r : results)
        if (r.outcome != qx::probe::Outcome::Ok)
            return false;
    return true;
}

// The same reads with libmodbus alone: per slave one connection, its reads one after the other.
// False when a read did not give its count.
bool bare_loop(const std::vector<ProbeRequest>& plan) {
    std::vector<std::uint8_t> bits(MODBUS_MAX_READ_BITS);
    std::vector<std::uint16_t> registers(MODBUS_MAX_READ_REGISTERS);
    bool ok = true;
    for (std::size_t i = 0; i < plan.size();) {
        modbus_t* context = modbus_new_tcp(plan[i].address.c_str(), plan[i].port);
        if (!context)
            return false;
        ok = ok && modbus_connect(context) == 0;
        for (const std::size_t first = i;
             i < plan.size() && plan[i].port == plan[first].port && plan[i].address == plan[first].address;
             ++i) {
            const ProbeRequest& q = plan[i];
            int got = -1;
            if (ok && modbus_set_slave(context, q.unit) == 0) {
                switch (q.function) {
                case 1:
                    got = modbus_read_bits(context, q.start, q.count, bits.data());
                    break;
                case 2:
                    got = modbus_read_input_bits(context, q.start, q.count, bits.data());
                    break;
                case 3:
                    got = modbus_read_registers(context, q.start, q.count, registers.data());
                    break;
                case 4:
                    got = modbus_read_input_registers(context, q.start, q.count, registers.data());
                    break;
                }
            }
            ok = ok && got == q.count;
        }
        modbus_close(context);
        modbus_free(context);
    }
    return ok;
}

double seconds_of(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Probe_Versus_Bare_Loop(benchmark::State& state) {
    const Slaves slaves;
    if (!slaves.listening()) {
        state.SkipWithError("a slave could not listen on its loopback address");
        return;
    }
    const std::vector<ProbeRequest> plan = make_plan(slaves);
    qx::probe::ProbeOptions parallel16;
    parallel16.parallel = 16;
    qx::probe::ProbeOptions parallel1;
    parallel1.parallel = 1;

    double bare_seconds = 0, p16_seconds = 0, p1_seconds = 0;
    for (auto _ : state) {
        // Alternate so that all three see the same machine load.
        Clock::time_point start = Clock::now();
        const bool bare_ok = bare_loop(plan);
        const double bare = seconds_of(start);
        start = Clock::now();
        const bool p16_ok = all_ok(qx::probe::probe_requests(plan, parallel16));
        const double p16 = seconds_of(start);
        start = Clock::now();
        const bool p1_ok = all_ok(qx::probe::probe_requests(plan, parallel1));
        const double p1 = seconds_of(start);
        if (!bare_ok || !p16_ok || !p1_ok) {
            state.SkipWithError("a read was not answered with its values");
            break;
        }
        bare_seconds += bare;
        p16_seconds += p16;
        p1_seconds += p1;
        state.SetIterationTime(p16);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bare_seconds > 0) {
        state.counters["bare_loop_ms"] = bare_seconds / n * 1000;
        state.counters["parallel16_ms"] = p16_seconds / n * 1000;
        state.counters["parallel1_ms"] = p1_seconds / n * 1000;
        state.counters["ratio_parallel16"] = p16_seconds / bare_seconds;
        state.counters["ratio_parallel1"] = p1_seconds / bare_seconds;
    }
}

BENCHMARK(BM_Probe_Versus_Bare_Loop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    if (!qx::bench::initialize(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
