#pragma once
// Sends the planned reads to the slaves (probe_plan.h) over Modbus TCP.
//
// One connection per slave (address and port), kept for all its requests, which go one after the
// other in row order; up to `parallel` slaves at once, each on a worker thread. A slave that refuses
// the connection, does not accept it within the time-out or cannot be reached is not asked again: its
// other requests get the same result. After a read that timed out or failed the connection is opened
// anew, so that a late answer cannot be taken for the next one.
//
// Only the four read functions are ever sent.
//
// For a window: run probe_requests() on a worker thread (the call blocks until every request has its
// result). `progress` is called once per finished request, from the prober's threads, one call at a
// time, with the request's index in the plan and its result; a window forwards it to its own thread
// (a queued signal) to mark the row and move its progress bar. Setting `cancel` stops the run: it is
// checked before each connection and each request, and every wait is bounded by one time-out, so the
// call returns within about one time-out; the requests not reached are Outcome::Cancelled.
//
// With `connect_only` nothing at all is sent: each request gets its slave's connection result, Ok
// with the time the connection took (a list of slaves checked for whether they accept connections).
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "probe/probe_plan.h"

namespace qx {
struct ParGenRecord;
}

namespace qx::probe {

inline constexpr int kDefaultParallel = 16;
inline constexpr int kDefaultTimeoutMs = 1000;

struct ProbeOptions {
    int timeout_ms = kDefaultTimeoutMs; // for each connect and each read; at least 1
    int parallel = kDefaultParallel;    // slaves at once; at least 1
    bool connect_only = false;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(std::size_t index, const ProbeResult& result)> progress;
};

// The result of every request of the plan, in plan order. Rows not tried are Outcome::Invalid.
std::vector<ProbeResult> probe_requests(const std::vector<ProbeRequest>& plan, const ProbeOptions& options);

// Whether a slave accepts a TCP connection within the time-out; nothing is sent and the connection
// is closed at once. Ok with the time the connection took, else Refused, Timeout or Unreachable.
ProbeResult connect_check(std::uint32_t ip, std::uint16_t port, int timeout_ms);

// The time-out a configuration sets in TCP_TimeOut (ms, 1..600000); kDefaultTimeoutMs for 0, a value
// out of that range or one that does not convert.
int configured_timeout_ms(const ParGenRecord& settings);

} // namespace qx::probe
