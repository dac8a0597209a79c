/*
 * Runs a plan of Modbus reads against the slaves and returns one result per plan index. Rows that
 * are not tried are settled first. The others are grouped by slave, and worker threads take groups
 * one at a time from a shared atomic counter. Each group keeps one SlaveConnection for all its
 * requests in row order. Every result passes through `report`, which stores it and calls
 * `progress` under a mutex, so calls from different workers never overlap.
 */
#include "probe/prober.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "core/common/text.h"
#include "core/settings/par_gen.h"
#include "probe/slave_connection.h"

namespace qx::probe {

std::vector<ProbeResult> probe_requests(const std::vector<ProbeRequest>& plan, const ProbeOptions& options) {
    std::vector<ProbeResult> results(plan.size());
    std::mutex report_mutex;
    // Each plan index is written by one thread only, so `results` needs no lock. Untried rows
    // belong to no group, and each group goes to one worker. Only the `progress` calls are
    // serialised.
    const auto report = [&](std::size_t index, ProbeResult result) {
        results[index] = std::move(result);
        if (options.progress) {
            const std::lock_guard<std::mutex> lock(report_mutex);
            options.progress(index, results[index]);
        }
    };
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    // This runs before any worker starts, so the progress calls for untried rows come first.
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (!plan[i].probed())
            report(i, {Outcome::Invalid, 0, {}, 0, plan[i].invalid});

    const std::vector<SlaveGroup> groups = group_by_slave(plan);
    // A time-out of 0 or less becomes 1 ms.
    const int timeout_ms = std::max(1, options.timeout_ms);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // `next++` hands each group index to exactly one thread. A thread ends once the counter
        // passes the last group.
        for (std::size_t g = next++; g < groups.size(); g = next++) {
            const SlaveGroup& slave = groups[g];
            if (options.connect_only) {
                // One check per slave is shared by all of its requests. If the run is cancelled
                // before the check, every request of the slave is Cancelled.
                const ProbeResult r = cancelled() ? ProbeResult{Outcome::Cancelled, 0, {}, 0, {}}
                                                  : connect_check(slave.ip, slave.port, timeout_ms);
                for (const std::size_t request : slave.requests)
                    report(request, r);
                continue;
            }
            SlaveConnection connection(slave.ip, slave.port, timeout_ms);
            std::size_t k = 0;
            for (; k < slave.requests.size() && !cancelled(); ++k) {
                // open() does nothing while the connection is open. It reopens the connection only
                // after a failed read has closed it.
                if (const std::optional<ProbeResult> refused = connection.open()) {
                    // Not asked again: every request left gets the connection's result.
                    for (; k < slave.requests.size(); ++k)
                        report(slave.requests[k], *refused);
                    break;
                }
                // Checked again because the connect may have taken up to a whole time-out.
                if (cancelled())
                    break;
                report(slave.requests[k], connection.read(plan[slave.requests[k]]));
            }
            // Only a cancel leaves requests here; after a refusal `k` already equals the size.
            for (; k < slave.requests.size(); ++k)
                report(slave.requests[k], {Outcome::Cancelled, 0, {}, 0, {}});
        }
    };
    // For example, parallel 16 with 3 groups gives 3 threads: 2 are spawned and the calling thread
    // is the third. With no groups no thread is spawned and work() returns at once.
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options.parallel)), groups.size());
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    return results;
}

ProbeResult connect_check(std::uint32_t ip, std::uint16_t port, int timeout_ms) {
    SlaveConnection connection(ip, port, std::max(1, timeout_ms));
    ProbeResult r;
    if (std::optional<ProbeResult> failure = connection.open(&r.ms))
        return *failure;
    r.outcome = Outcome::Ok;
    return r;
}

int configured_timeout_ms(const ParGenRecord& settings) {
    // For example, "0" or "700000" gives kDefaultTimeoutMs, and so does text that does not
    // convert, since it falls back to 0.
    const int configured = parse_int_or(settings[ParGenField::TCP_TimeOut], 0);
    return configured >= 1 && configured <= 600000 ? configured : kDefaultTimeoutMs;
}

} // namespace qx::probe
