/*
 * Turns the rows of a configuration's Access lists into ProbeRequests and formats their results.
 * plan_row checks a row's fields in a fixed order and stops at the first fault, leaving the reason
 * in invalid and the fields filled so far. plan_requests runs it over the chosen lists, read list
 * first. plan_connections makes one connection check per diagnosis entry and port, and
 * group_by_slave gathers probed requests by address and port. result_line, results_json and
 * summary_line render results for people and for JSON.
 */
#include "probe/probe_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "core/common/addresses.h"
#include "core/common/json.h"
#include "core/common/text.h"
#include "core/tables/diagnosis_list.h"

namespace qx::probe {

namespace {

using F = AccessField;

// The read that tries a row of `list` with this Type text, compared after upper-casing as the image
// compiler does; 0 for a text that names no type of the list.
std::uint8_t read_function(AccessList list, std::string_view type) {
    // The codes are the Modbus read functions: 1 coils, 2 discrete inputs, 3 holding registers, 4
    // input registers. A write row is tried with the read of its own type.
    if (equals_upper(type, kCoilStatus))
        return 1;
    if (equals_upper(type, kHoldingRegister))
        return 3;
    if (list == AccessList::Read && equals_upper(type, kInputStatus))
        return 2;
    if (list == AccessList::Read && equals_upper(type, kInputRegister))
        return 4;
    return 0;
}

// The highest NPoint of a row: read bits 2000, read registers 125, written coils 1968, written
// registers 123.
int npoint_limit(AccessList list, std::uint8_t function) {
    const bool bits = function == 1 || function == 2;
    // A write-list row is held to the limits of writing its objects even though it is tried with a
    // read.
    if (list == AccessList::Read)
        return bits ? 2000 : 125;
    return bits ? 1968 : 123;
}

std::string field_fault(AccessField field, std::string_view value, const char* wanted) {
    return std::string(access_field_name(field)) + " \"" + shown_text(value) + "\" is not " + wanted;
}

ProbeRequest plan_row(const AccessTable& table, AccessList list, int row) {
    ProbeRequest r;
    r.list = list;
    r.row = row;
    const auto value = [&](F f) { return table.value(list, row, f); };
    // address first holds the row's text as written, so a row with a bad address still shows what
    // it held; a valid address is rewritten below in dotted form.
    r.address = std::string(value(F::IP_Address));

    const std::optional<std::uint32_t> ip = ipv4_text_value(value(F::IP_Address));
    if (!ip) {
        r.invalid = field_fault(F::IP_Address, value(F::IP_Address), "an IPv4 address");
        return r;
    }
    r.ip = *ip;
    r.address = dotted(*ip);
    // Each check runs only once the fields before it passed, so an invalid row carries just its
    // first fault.
    if (!in_range(value(F::Port), 0, 65535)) {
        r.invalid = field_fault(F::Port, value(F::Port), "a port 0..65535");
        return r;
    }
    r.port = static_cast<std::uint16_t>(*parse_int(value(F::Port)));
    if (!in_range(value(F::Slave_ID), 0, 255)) {
        r.invalid = field_fault(F::Slave_ID, value(F::Slave_ID), "a unit 0..255");
        return r;
    }
    const std::int32_t unit = *parse_int(value(F::Slave_ID));
    // Units 248 to 254 pass the 0..255 range but are refused; 0..247 and 255 are kept.
    if (unit > 247 && unit < 255) {
        r.invalid =
            "Slave_ID " + std::to_string(unit) + ": a Modbus TCP client sends units 0..247 and 255 only";
        return r;
    }
    r.unit = static_cast<std::uint8_t>(unit);
    r.function = read_function(list, value(F::Type));
    // read_function gives 0 for a type the list does not allow, e.g. "Input Register" on the write
    // list.
    if (r.function == 0) {
        r.invalid =
            field_fault(F::Type, value(F::Type),
                        list == AccessList::Read
                            ? "\"Coil Status\", \"Input Status\", \"Holding Register\" or \"Input Register\""
                            : "\"Coil Status\" or \"Holding Register\"");
        return r;
    }
    if (!in_range(value(F::Address), 0, 65535)) {
        r.invalid = field_fault(F::Address, value(F::Address), "an address 0..65535");
        return r;
    }
    r.start = static_cast<std::uint16_t>(*parse_int(value(F::Address)));
    const int limit = npoint_limit(list, r.function);
    // The count's upper bound depends on list and function: a read of holding registers allows
    // 1..125, a write of coils 1..1968.
    if (!in_range(value(F::NPoint), 1, limit)) {
        r.invalid = field_fault(F::NPoint, value(F::NPoint), ("a count 1.." + std::to_string(limit)).c_str());
        return r;
    }
    r.count = static_cast<std::uint16_t>(*parse_int(value(F::NPoint)));
    return r;
}

std::string format_ms(double ms) {
    char text[32];
    // Rounding to tenths before printing sends halves away from zero: 0.25 becomes 0.3, which %.1f
    // alone may print as 0.2.
    std::snprintf(text, sizeof text, "%.1f", std::round(ms * 10) / 10);
    return text;
}

} // namespace

std::string dotted(std::uint32_t ip) {
    return ipv4_dotted(ip);
}

std::vector<ProbeRequest> plan_requests(const AccessTable& table, Lists lists) {
    std::vector<ProbeRequest> plan;
    for (const AccessList list : {AccessList::Read, AccessList::Write}) {
        // Lists::Read skips the write list and Lists::Write the read list; any other choice keeps
        // both.
        if ((list == AccessList::Read && lists == Lists::Write) ||
            (list == AccessList::Write && lists == Lists::Read))
            continue;
        const int end = table.list(list).list_end();
        // Rows run from 1 to list_end, read list before write list, the order request_records
        // expects of the image's records.
        for (int row = 1; row <= end; ++row)
            plan.push_back(plan_row(table, list, row));
    }
    return plan;
}

std::vector<ProbeRequest> plan_connections(const DiagnosisList& list, const AccessTable& table) {
    constexpr std::uint16_t kModbusPort = 502;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> polled;
    // Collects each distinct address and port the Access rows use, in order of first use; rows
    // whose address or port does not parse are skipped, and their other fields are not checked.
    for (const AccessList l : {AccessList::Read, AccessList::Write})
        for (int row = 1; row <= table.list(l).list_end(); ++row) {
            const std::optional<std::uint32_t> ip = ipv4_text_value(table.value(l, row, F::IP_Address));
            const std::string_view port = table.value(l, row, F::Port);
            if (!ip || !in_range(port, 0, 65535))
                continue;
            const std::pair<std::uint32_t, std::uint16_t> slave{*ip,
                                                                static_cast<std::uint16_t>(*parse_int(port))};
            if (std::find(polled.begin(), polled.end(), slave) == polled.end())
                polled.push_back(slave);
        }
    std::vector<ProbeRequest> plan;
    for (int row = 1; row <= list.rows.list_end(); ++row) {
        ProbeRequest r;
        r.row = row;
        const std::string_view address = list.rows.cell(row, kDiagnosisIPColumn);
        r.address = std::string(address);
        const std::optional<std::uint32_t> ip = ipv4_text_value(address);
        // An entry that is no address is still planned, carrying its reason, so every diagnosis
        // row has a place in the plan.
        if (!ip) {
            r.invalid = field_fault(F::IP_Address, address, "an IPv4 address");
            plan.push_back(r);
            continue;
        }
        r.ip = *ip;
        r.address = dotted(*ip);
        const std::size_t before = plan.size();
        // One check per port the Access rows use at this address, so an entry polled on 502 and
        // 1502 gets two; an address no row uses is checked on 502.
        for (const auto& [polled_ip, port] : polled)
            if (polled_ip == *ip) {
                r.port = port;
                plan.push_back(r);
            }
        if (plan.size() == before) {
            r.port = kModbusPort;
            plan.push_back(r);
        }
    }
    return plan;
}

std::vector<SlaveGroup> group_by_slave(const std::vector<ProbeRequest>& plan) {
    std::vector<SlaveGroup> groups;
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::size_t> index;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (!plan[i].probed())
            continue;
        // try_emplace adds the key only on its first appearance, so groups keep the order of their
        // first request in the plan, and each holds the plan indexes of its requests.
        const auto [at, added] = index.try_emplace({plan[i].ip, plan[i].port}, groups.size());
        if (added)
            groups.push_back({plan[i].ip, plan[i].port, {}});
        groups[at->second].requests.push_back(i);
    }
    return groups;
}

const char* exception_name(int code) {
    // The standard Modbus exception codes; 9 and any code not listed read as unknown.
    switch (code) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "slave device failure";
    case 5:
        return "acknowledge";
    case 6:
        return "slave device busy";
    case 7:
        return "negative acknowledge";
    case 8:
        return "memory parity error";
    case 10:
        return "gateway path unavailable";
    case 11:
        return "gateway target device failed to respond";
    default:
        return "unknown exception";
    }
}

const char* outcome_key(Outcome outcome) {
    switch (outcome) {
    case Outcome::Ok:
        return "ok";
    case Outcome::Exception:
        return "exception";
    case Outcome::Timeout:
        return "timeout";
    case Outcome::Refused:
        return "refused";
    case Outcome::Unreachable:
        return "unreachable";
    case Outcome::Failed:
        return "failed";
    case Outcome::Invalid:
        return "invalid";
    case Outcome::Cancelled:
        return "cancelled";
    // NotRun, like any value outside the listed ones, falls through to "not run" after the switch.
    case Outcome::NotRun:
        break;
    }
    return "not run";
}

std::string result_line(const ProbeRequest& request, const ProbeResult& result, int timeout_ms) {
    std::string line = request.list == AccessList::Read ? "read " : "write ";
    line += std::to_string(request.row) + ": ";
    const std::string slave = request.address + ":" + std::to_string(request.port);
    switch (result.outcome) {
    case Outcome::Ok:
        line += "ok, " + counted(result.values.size(), request.bits() ? "bit" : "register") + ":";
        for (const std::uint16_t v : result.values)
            line += " " + std::to_string(v);
        line += " (" + format_ms(result.ms) + " ms)";
        break;
    case Outcome::Exception:
        line +=
            "exception " + std::to_string(result.exception) + " (" + exception_name(result.exception) + ")";
        break;
    case Outcome::Timeout:
        // The time-out reported is the configured one passed in, not a measured time.
        line += "time-out after " + std::to_string(timeout_ms) + " ms";
        break;
    case Outcome::Refused:
        line += "connection refused by " + slave;
        break;
    case Outcome::Unreachable:
        line += "no route to " + slave + (result.detail.empty() ? "" : " (" + result.detail + ")");
        break;
    case Outcome::Failed:
        line += "failed: " + result.detail;
        break;
    case Outcome::Invalid:
        line += "not tried: " + result.detail;
        break;
    case Outcome::Cancelled:
        line += "cancelled";
        break;
    case Outcome::NotRun:
        line += "not run";
        break;
    }
    return line;
}

std::string results_json(const std::vector<ProbeRequest>& plan, const std::vector<ProbeResult>& results) {
    std::vector<std::string> items;
    items.reserve(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const ProbeRequest& q = plan[i];
        // results is indexed like plan, so it needs at least as many entries.
        const ProbeResult& r = results[i];
        const auto number_or_null = [&](unsigned value) {
            // For a request that was not probed, port, unit, function, start and count hold
            // nothing meaningful, so they become null.
            return q.probed() ? std::to_string(value) : "null";
        };
        std::string values = "null";
        if (r.outcome == Outcome::Ok) {
            std::vector<std::string> numbers;
            for (const std::uint16_t v : r.values)
                numbers.push_back(std::to_string(v));
            values = json_array(numbers, false);
        }
        JsonObject o;
        o.str("list", q.list == AccessList::Read ? "read" : "write")
            .num("row", static_cast<std::uint64_t>(q.row))
            .str("address", q.address)
            .raw("port", number_or_null(q.port))
            .raw("unit", number_or_null(q.unit))
            .raw("function", number_or_null(q.function))
            .raw("start", number_or_null(q.start))
            .raw("count", number_or_null(q.count))
            .str("result", outcome_key(r.outcome))
            .raw("exception", r.outcome == Outcome::Exception ? std::to_string(r.exception) : "null")
            .raw("values", values)
            .raw("ms", q.probed() ? format_ms(r.ms) : "null")
            .raw("detail", r.detail.empty() ? "null" : json_string(r.detail));
        items.push_back(o.text());
    }
    return json_array(items, false);
}

std::string summary_line(const std::vector<ProbeResult>& results, const SummaryWords& words) {
    std::size_t ok = 0;
    // std::map sorts the exception counts by code, so the summary lists codes in ascending order.
    std::map<int, std::size_t> exceptions;
    std::array<std::size_t, 9> others{};
    for (const ProbeResult& r : results) {
        if (r.outcome == Outcome::Ok)
            ++ok;
        else if (r.outcome == Outcome::Exception)
            ++exceptions[r.exception];
        else
            ++others[static_cast<std::size_t>(r.outcome)];
    }
    // Example: one ok, one exception 2 and one time-out give "1", words.of, "3", words.answered,
    // then "; 1 " with words.exception_name of 2, then ", 1 " with words.timeout.
    std::string line = std::to_string(ok) + words.of + std::to_string(results.size()) +
                       (results.size() == 1 ? words.answered_one : words.answered);
    std::vector<std::string> parts;
    for (const auto& [code, n] : exceptions)
        parts.push_back(std::to_string(n) + " " + words.exception_name(code));
    const std::array<std::pair<Outcome, const std::string*>, 7> kinds{
        {{Outcome::Timeout, &words.timeout},
         {Outcome::Refused, &words.refused},
         {Outcome::Unreachable, &words.unreachable},
         {Outcome::Failed, &words.failed},
         {Outcome::Invalid, &words.not_tried},
         {Outcome::Cancelled, &words.cancelled},
         {Outcome::NotRun, &words.not_run}}};
    // Only outcomes with a count appear, in this fixed order after the exceptions; Ok sits at the
    // head of the line, not among the parts.
    for (const auto& [kind, name] : kinds)
        if (const std::size_t n = others[static_cast<std::size_t>(kind)]; n > 0)
            parts.push_back(std::to_string(n) + " " + *name);
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? "; " : ", ") + parts[i];
    return line;
}

} // namespace qx::probe
