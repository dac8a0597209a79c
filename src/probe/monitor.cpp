/*
 * Polls the planned requests over and over, each at its own poll time, and keeps per-request state
 * for readers. The constructor groups the requests by address and port into Slave objects, one
 * connection each. start() deals the slaves over worker threads; each worker sleeps on wake_ until
 * its earliest due request, reads it, records the result and moves its due time on. States live
 * under state_mutex_, on_result runs under report_mutex_, and stopping_ under wake_mutex_ ends the
 * workers.
 */
#include "probe/monitor.h"

#include <algorithm>

#include "core/common/text.h"
#include "probe/slave_connection.h"

namespace qx::probe {

namespace {

using Steady = std::chrono::steady_clock;

int at_least(int value, int low) {
    return value < low ? low : value;
}

} // namespace

// One slave: its connection and the requests it serves, with when each is due next.
struct Monitor::Slave {
    Slave(std::uint32_t ip, std::uint16_t port, int timeout_ms) : connection(ip, port, timeout_ms) {}
    SlaveConnection connection;
    std::vector<std::size_t> requests;
    std::vector<Steady::time_point> due;
};

std::vector<MonitorRequest> monitor_plan(const AccessTable& table, Lists lists) {
    std::vector<MonitorRequest> out;
    for (ProbeRequest& q : plan_requests(table, lists)) {
        MonitorRequest m;
        m.poll_ms =
            at_least(parse_int_or(table.value(q.list, q.row, AccessField::PollTime), 0), kMinimumPollMs);
        m.max_error = at_least(parse_int_or(table.value(q.list, q.row, AccessField::MaxError), 0), 1);
        m.mnemonic = std::string(table.value(q.list, q.row, AccessField::Mnemonic));
        // plan_row accepts port 0, but no connection can be made to it, so such a row is marked
        // not tried here and is never grouped or polled.
        if (q.probed() && q.port == 0)
            q.invalid = "port 0 cannot be connected to";
        m.request = std::move(q);
        out.push_back(std::move(m));
    }
    return out;
}

std::uint64_t RequestCounters::exception_count() const {
    std::uint64_t n = 0;
    for (const std::uint64_t c : exceptions)
        n += c;
    return n;
}

Monitor::Monitor(std::vector<MonitorRequest> requests, MonitorOptions options)
    : requests_(std::move(requests)), options_(std::move(options)), states_(requests_.size()) {
    // Requests and options may come from elsewhere than monitor_plan (connection checks, for one),
    // so the limits are applied again; a timeout below 1 ms becomes 1 ms.
    options_.timeout_ms = at_least(options_.timeout_ms, 1);
    for (MonitorRequest& m : requests_) {
        m.poll_ms = at_least(m.poll_ms, kMinimumPollMs);
        m.max_error = at_least(m.max_error, 1);
    }
    std::vector<ProbeRequest> plan;
    plan.reserve(requests_.size());
    // The copy keeps requests_ order, so the indexes group_by_slave returns index requests_ and
    // states_ too.
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        plan.push_back(requests_[i].request);
        // A request that is not probed gets an Invalid last result with its reason at once;
        // group_by_slave skips it, so it is never tried and its counters stay at zero.
        if (!requests_[i].request.probed())
            states_[i].last = {Outcome::Invalid, 0, {}, 0, requests_[i].request.invalid};
    }
    // group_by_slave makes a group only when it adds a request to it, so every Slave has at least
    // one request, which run_worker's search relies on.
    for (const SlaveGroup& g : group_by_slave(plan)) {
        auto slave = std::make_unique<Slave>(g.ip, g.port, options_.timeout_ms);
        slave->requests = g.requests;
        slaves_.push_back(std::move(slave));
    }
}

Monitor::~Monitor() {
    stop();
}

void Monitor::start() {
    if (running() || slaves_.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(wake_mutex_);
        stopping_ = false;
    }
    // Example: 5 slaves with parallel 2 give 2 threads, one with slaves 0, 2 and 4, the other with
    // 1 and 3; parallel 0 or below gives one thread per slave, never more than
    // kMaximumMonitorThreads.
    const std::size_t wanted =
        options_.parallel > 0 ? static_cast<std::size_t>(options_.parallel) : slaves_.size();
    const std::size_t threads =
        std::min({wanted, slaves_.size(), static_cast<std::size_t>(kMaximumMonitorThreads)});
    std::vector<std::vector<Slave*>> shares(threads);
    for (std::size_t s = 0; s < slaves_.size(); ++s)
        shares[s % threads].push_back(slaves_[s].get());
    const Steady::time_point now = Steady::now();
    // Every request is due at once on start; due is filled here, before any worker exists to read
    // it.
    for (auto& slave : slaves_)
        slave->due.assign(slave->requests.size(), now);
    for (std::vector<Slave*>& share : shares)
        threads_.emplace_back([this, share] { run_worker(share); });
}

void Monitor::stop() {
    {
        const std::lock_guard<std::mutex> lock(wake_mutex_);
        // stopping_ is set under the mutex before notify_all, so a worker between its predicate
        // check and its wait cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    // Interrupting ends reads a worker is blocked in, so the joins below do not wait on slaves
    // that never answer.
    for (auto& slave : slaves_)
        slave->connection.interrupt();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    for (auto& slave : slaves_)
        slave->connection.close();
}

void Monitor::run_worker(std::vector<Slave*> slaves) {
    for (;;) {
        // The request due first among this thread's slaves.
        Slave* next_slave = nullptr;
        std::size_t next_k = 0;
        for (Slave* s : slaves)
            for (std::size_t k = 0; k < s->requests.size(); ++k)
                if (!next_slave || s->due[k] < next_slave->due[next_k]) {
                    next_slave = s;
                    next_k = k;
                }
        {
            std::unique_lock<std::mutex> lock(wake_mutex_);
            // wait_until returns the predicate, so it is true only when stop() has set stopping_,
            // whether notify_all or the due time woke the thread.
            if (wake_.wait_until(lock, next_slave->due[next_k], [this] { return stopping_; }))
                return;
        }
        const std::size_t index = next_slave->requests[next_k];
        ProbeResult result;
        SlaveConnection& connection = next_slave->connection;
        if (requests_[index].request.function == 0) {
            // A connection check: a connection made anew each time, nothing sent.
            if (std::optional<ProbeResult> failure = connection.open(&result.ms))
                result = std::move(*failure);
            else
                result.outcome = Outcome::Ok;
            connection.close();
        } else if (std::optional<ProbeResult> failure = connection.open()) {
            result = std::move(*failure);
        } else {
            result = connection.read(requests_[index].request);
        }
        {
            const std::lock_guard<std::mutex> lock(wake_mutex_);
            if (stopping_)
                return; // a read ended by stop() is no result of the slave's
        }
        record(index, std::move(result));
        // The next try at the request's poll time; slots missed while the slave kept us waiting are
        // skipped, so the poll times keep their phase.
        const auto poll = std::chrono::milliseconds(requests_[index].poll_ms);
        // Example: poll 1000 ms, due at t, and a slow slave answers at t+3500; due becomes t+1000,
        // still past, so it moves 2500/1000 + 1 = 3 polls more, to t+4000.
        Steady::time_point& due = next_slave->due[next_k];
        due += poll;
        const Steady::time_point now = Steady::now();
        if (due <= now)
            due += poll * ((now - due) / poll + 1);
    }
}

void Monitor::record(std::size_t index, ProbeResult result) {
    const auto when = std::chrono::system_clock::now();
    {
        const std::lock_guard<std::mutex> lock(state_mutex_);
        RequestState& s = states_[index];
        RequestCounters& c = s.counters;
        ++c.tries;
        switch (result.outcome) {
        case Outcome::Ok:
            // The first reply seeds min_ms, since min_ms starts at 0 and std::min would otherwise
            // keep it there.
            c.min_ms = c.replies ? std::min(c.min_ms, result.ms) : result.ms;
            c.max_ms = std::max(c.max_ms, result.ms);
            c.total_ms += result.ms;
            ++c.replies;
            s.values = result.values;
            s.values_time = when;
            break;
        case Outcome::Exception:
            ++c.exceptions[static_cast<std::size_t>(result.exception) & 0xFF];
            break;
        case Outcome::Timeout:
            ++c.timeouts;
            break;
        case Outcome::Refused:
            ++c.refused;
            break;
        case Outcome::Unreachable:
            ++c.unreachable;
            break;
        default:
            ++c.failed;
            break;
        }
        // Any outcome but Ok lengthens the run in_error compares with max_error; one reply resets
        // it.
        s.failures_in_row = result.outcome == Outcome::Ok ? 0 : s.failures_in_row + 1;
        s.last = result;
        s.last_time = when;
    }
    ++generation_;
    if (options_.on_result) {
        // The callback runs outside state_mutex_, so a slow log does not hold up snapshot();
        // report_mutex_ keeps calls from different workers one at a time.
        const std::lock_guard<std::mutex> lock(report_mutex_);
        options_.on_result(index, result, when);
    }
}

std::vector<RequestState> Monitor::snapshot() const {
    const std::lock_guard<std::mutex> lock(state_mutex_);
    return states_;
}

RequestState Monitor::state(std::size_t index) const {
    const std::lock_guard<std::mutex> lock(state_mutex_);
    return states_.at(index);
}

bool Monitor::in_error(std::size_t index) const {
    const std::lock_guard<std::mutex> lock(state_mutex_);
    return states_.at(index).failures_in_row >= requests_.at(index).max_error;
}

} // namespace qx::probe
