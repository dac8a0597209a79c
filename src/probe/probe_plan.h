#pragma once
// Trying the access table's requests against the slaves before the device is loaded: which reads
// each row means, how the rows are grouped by slave, and how results are told. Pure code, no
// network; the prober (prober.h) sends the reads.
//
// A request is always tried with a read: a read row with the function of its type (1, 2, 3, 4), a
// write row with the read function of its type (coils 1, holding registers 3), so nothing in the
// plant changes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tables/access_table.h"

namespace qx {
struct DiagnosisList;
}

namespace qx::probe {

// Which lists to try.
enum class Lists { Read, Write, Both };

// One row of the access table as the prober sends it.
struct ProbeRequest {
    AccessList list = AccessList::Read;
    int row = 0;          // 1-based row of its list
    std::string address;  // the slave, dotted; for a row not tried, the row's text
    std::uint32_t ip = 0; // a.b.c.d as a * 2^24 + b * 2^16 + c * 2^8 + d
    std::uint16_t port = 0;
    std::uint8_t unit = 0;
    std::uint8_t function = 0; // 1..4: the read sent
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    // Not empty: the row is not tried, and why (a field the device could not use as it stands).
    std::string invalid;

    bool probed() const { return invalid.empty(); }
    bool bits() const { return function == 1 || function == 2; }
};

// The rows of the chosen lists up to each list's end, read list first. A row is tried only when the
// fields the read needs pass the save checks (slave address, port 0..65535, unit 0..255, type one of
// its list's, address 0..65535, NPoint 1 up to its list's and type's limit) and the unit is one a
// Modbus TCP client can address (0..247 or 255); otherwise it carries the reason.
std::vector<ProbeRequest> plan_requests(const AccessTable& table, Lists lists);

// The connections that check the slaves of the diagnosis list (up to its end): for each row, one
// request per port the access table polls its address on (rows up to each list's end whose port is
// one, in the order of first use), or port 502 when it polls the address nowhere. Nothing is read:
// `function` and `count` stay 0. A row whose address is not one carries the reason.
std::vector<ProbeRequest> plan_connections(const DiagnosisList& list, const AccessTable& table);

// The requests tried on one slave (address and port), in row order.
struct SlaveGroup {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::vector<std::size_t> requests; // indices into the plan
};
// The slaves in order of their first request; rows not tried belong to none.
std::vector<SlaveGroup> group_by_slave(const std::vector<ProbeRequest>& plan);

// The dotted text of an address value.
std::string dotted(std::uint32_t ip);

enum class Outcome {
    NotRun,      // not reached (only while a run is under way)
    Ok,          // answered with values
    Exception,   // answered with a Modbus exception
    Timeout,     // no answer within the time-out (on connect or on the read)
    Refused,     // the connection was refused
    Unreachable, // no route to the slave or its network
    Failed,      // the connection broke or the answer was no valid Modbus answer
    Invalid,     // the row was not tried (ProbeRequest::invalid)
    Cancelled,   // the run was cancelled before this request
};

struct ProbeResult {
    Outcome outcome = Outcome::NotRun;
    int exception = 0;                 // the exception code, Outcome::Exception only
    std::vector<std::uint16_t> values; // Outcome::Ok: registers, or bits as 0/1
    double ms = 0;                     // round trip, or the time until the failure
    std::string detail;                // the fault's text for Failed, Unreachable, Invalid
};

// The standard name of a Modbus exception code ("illegal data address"); "unknown exception" for a
// code that has none.
const char* exception_name(int code);
// The JSON result key: "ok", "exception", "timeout", "refused", "unreachable", "failed", "invalid",
// "cancelled" ("not run" for NotRun).
const char* outcome_key(Outcome outcome);
// Answered without exception.
inline bool answered(const ProbeResult& r) {
    return r.outcome == Outcome::Ok;
}

// "read 3: ok, 10 registers: 1000 1001 (0.4 ms)", "write 2: exception 2 (illegal data address)",
// "read 7: time-out after 1000 ms".
std::string result_line(const ProbeRequest& request, const ProbeResult& result, int timeout_ms);

// One JSON array, one object per request with the keys list, row, address, port, unit, function,
// start, count, result, exception, values, ms and detail.
std::string results_json(const std::vector<ProbeRequest>& plan, const std::vector<ProbeResult>& results);

// The words of the summary line; English unless a window gives its string table's.
struct SummaryWords {
    std::string of = " of ";
    std::string answered = " requests answered";
    std::string answered_one = " request answered"; // after a total of 1
    std::string timeout = "time-out";
    std::string refused = "refused";
    std::string unreachable = "unreachable";
    std::string failed = "failed";
    std::string not_tried = "not tried";
    std::string cancelled = "cancelled";
    std::string not_run = "not run";
    std::function<std::string(int code)> exception_name = [](int code) {
        return probe::exception_name(code);
    };
};

// "212 of 214 requests answered; 2 illegal data address" ("1 of 1 request answered"): the answered count,
// then each other result by kind in a fixed order.
std::string summary_line(const std::vector<ProbeResult>& results, const SummaryWords& words = {});

} // namespace qx::probe
