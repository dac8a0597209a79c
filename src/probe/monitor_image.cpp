/*
 * Connects the monitor's requests and results to a configuration image. It adds connection checks
 * for diagnosis entries that no request polls, finds the image record of each request, and builds
 * a LiveState from the records and the request states.
 */
#include "probe/monitor_image.h"

#include <algorithm>

#include "core/common/addresses.h"

namespace qx::probe {

std::vector<MonitorRequest> monitor_connection_checks(const DiagnosisList& list,
                                                      const std::vector<MonitorRequest>& polled) {
    const AccessTable none; // the checks go to port 502 of every entry that no request reads
    std::vector<MonitorRequest> out;
    // With an empty table plan_connections knows no polled ports, so each entry with a valid
    // address gets one check on port 502; entries without one keep their reason.
    for (ProbeRequest& q : plan_connections(list, none)) {
        const bool read_by_a_request =
            q.probed() && std::any_of(polled.begin(), polled.end(), [&](const MonitorRequest& m) {
                return m.request.probed() && m.request.ip == q.ip;
            });
        if (read_by_a_request)
            continue;
        MonitorRequest m;
        m.request = std::move(q);
        m.poll_ms = kDiagnosisCheckMs;
        m.max_error = 1;
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<std::optional<std::size_t>> request_records(const ConfigImage& image,
                                                        const std::vector<MonitorRequest>& requests) {
    const std::size_t records = std::min<std::size_t>(image.param.request_count, image.requests.size());
    std::size_t read_records = 0;
    while (read_records < records && image.requests[read_records].function_code >= FunctionReadCoils &&
           image.requests[read_records].function_code <= FunctionReadInputRegisters)
        ++read_records;
    std::vector<std::optional<std::size_t>> out(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const ProbeRequest& q = requests[i].request;
        if (q.function == 0 || q.row < 1)
            continue;
        // Only the leading run of read records counts as reads, and writes follow it. Example: 3
        // read records then 2 writes make read row 2 record 1 and write row 1 record 3; read row 4
        // gives 3, past the reads, and gets nothing.
        const std::size_t record =
            static_cast<std::size_t>(q.row - 1) + (q.list == AccessList::Read ? 0 : read_records);
        if ((q.list == AccessList::Read && record >= read_records) || record >= records)
            continue;
        out[i] = record;
    }
    return out;
}

model::LiveState live_state(const ConfigImage& image, const std::vector<MonitorRequest>& requests,
                            const std::vector<RequestState>& states, const DiagnosisList& list) {
    model::LiveState live;
    live.objects.resize(std::min<std::size_t>(image.param.request_count, image.requests.size()));
    const std::vector<std::optional<std::size_t>> records = request_records(image, requests);
    for (std::size_t i = 0; i < requests.size() && i < states.size(); ++i)
        if (records[i] && states[i].ever_answered())
            live.objects[*records[i]] = states[i].values;
    const int entries = std::min(static_cast<int>(image.param.ip_list_count), list.rows.list_end());
    // A negative count gives an empty list; entry e sits at index e-1.
    live.entry_in_error.assign(static_cast<std::size_t>(std::max(entries, 0)), false);
    for (int e = 1; e <= entries; ++e) {
        const std::optional<std::uint32_t> ip = ipv4_text_value(list.rows.cell(e, kDiagnosisIPColumn));
        if (!ip)
            continue;
        // Any probed request at the entry's address that failed max_error tries in a row marks the
        // entry, whatever its port.
        for (std::size_t i = 0; i < requests.size() && i < states.size(); ++i)
            if (requests[i].request.probed() && requests[i].request.ip == *ip &&
                states[i].failures_in_row >= requests[i].max_error)
                live.entry_in_error[static_cast<std::size_t>(e - 1)] = true;
    }
    return live;
}

} // namespace qx::probe
