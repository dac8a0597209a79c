#pragma once
// Watching the requests of a configuration while commissioning: every request is read again and
// again at its own poll time, reading only, exactly as the prober reads it (a write request's
// objects are read, never written). The requests of one slave share one connection; slaves run in
// parallel on their own threads, so a slave that stops answering never holds up the others. A slave
// that stops answering is tried again at each poll time, with a connection made anew.
//
// Per request the monitor keeps the last values and when they came, the result of the last try and
// counters with the response times. A window or the command line takes snapshots of that state;
// each reply is also handed to `on_reply` as it comes, for a log.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "probe/probe_plan.h"
#include "probe/prober.h"

namespace qx::probe {

// Poll times below this count as this.
inline constexpr int kMinimumPollMs = 10;
// Slave threads at most, whatever `parallel` asks.
inline constexpr int kMaximumMonitorThreads = 256;

struct MonitorRequest {
    // What is read (plan_requests); a request not tried keeps its reason. With function 0 it is a
    // connection check of a diagnosis entry (plan_connections): connected anew each time, nothing sent.
    ProbeRequest request;
    int poll_ms = 1000;   // its PollTime
    int max_error = 1;    // failures in a row that put its slave in error (MaxError; 0 counts as 1)
    std::string mnemonic; // the user's label of the row
};

// The requests of the chosen lists of a configuration, with their poll times and error limits.
std::vector<MonitorRequest> monitor_plan(const AccessTable& table, Lists lists);

struct RequestCounters {
    std::uint64_t tries = 0;
    std::uint64_t replies = 0; // answered with values
    std::uint64_t timeouts = 0;
    std::uint64_t refused = 0; // connections refused
    std::uint64_t unreachable = 0;
    std::uint64_t failed = 0;                    // broken connections, answers that were no Modbus answers
    std::array<std::uint64_t, 256> exceptions{}; // by exception code
    double min_ms = 0;                           // response times of the replies
    double max_ms = 0;
    double total_ms = 0;

    std::uint64_t exception_count() const;
    std::uint64_t failures() const { return tries - replies; }
    double mean_ms() const { return replies ? total_ms / static_cast<double>(replies) : 0; }
};

struct RequestState {
    ProbeResult last;                                    // the last try's result (NotRun before the first)
    std::chrono::system_clock::time_point last_time{};   // when the last try ended
    std::vector<std::uint16_t> values;                   // the last values that came
    std::chrono::system_clock::time_point values_time{}; // when they came; the epoch: never
    int failures_in_row = 0;
    RequestCounters counters;

    bool ever_answered() const { return values_time.time_since_epoch().count() != 0; }
};

struct MonitorOptions {
    int timeout_ms = kDefaultTimeoutMs; // each connect and each answer
    int parallel = 0;                   // slave threads; 0: one per slave
    // Each try's result as it comes, from the slave threads, one call at a time.
    std::function<void(std::size_t index, const ProbeResult& result,
                       std::chrono::system_clock::time_point when)>
        on_result;
};

class Monitor {
public:
    Monitor(std::vector<MonitorRequest> requests, MonitorOptions options);
    // Stops.
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Starts polling; a second start while running does nothing.
    void start();
    // Ends every connection (an answer waited for ends at once, a connect under way within its
    // time-out) and waits for the slave threads. Their state stays for reading.
    void stop();
    bool running() const { return !threads_.empty(); }

    const std::vector<MonitorRequest>& requests() const { return requests_; }
    // The state of every request, in plan order.
    std::vector<RequestState> snapshot() const;
    RequestState state(std::size_t index) const;
    // Grows with every try: a reader that saw the same number has nothing new to show.
    std::uint64_t generation() const { return generation_.load(); }
    // Whether the request's slave is in error by this request: it failed max_error tries in a row.
    bool in_error(std::size_t index) const;

private:
    struct Slave;
    void run_worker(std::vector<Slave*> slaves);
    void record(std::size_t index, ProbeResult result);

    std::vector<MonitorRequest> requests_;
    MonitorOptions options_;
    std::vector<std::unique_ptr<Slave>> slaves_;
    mutable std::mutex state_mutex_;
    std::vector<RequestState> states_;
    std::mutex report_mutex_;
    std::atomic<std::uint64_t> generation_{0};
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace qx::probe
