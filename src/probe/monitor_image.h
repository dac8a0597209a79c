#pragma once
// From what the monitor sees to what the DeviceNet master will read: the converter model's inputs
// (core/image/converter_model.h) taken from the monitor's state, and the connection checks that
// watch the diagnosis entries no request polls.
#include <optional>
#include <vector>

#include "core/image/converter_model.h"
#include "core/tables/diagnosis_list.h"
#include "probe/monitor.h"

namespace qx::probe {

// Connection checks (function 0), every kDiagnosisCheckMs, for the diagnosis entries (rows up to
// the list's end) whose address no request of `polled` reads; an entry that is no address carries
// its reason.
inline constexpr int kDiagnosisCheckMs = 1000;
std::vector<MonitorRequest> monitor_connection_checks(const DiagnosisList& list,
                                                      const std::vector<MonitorRequest>& polled);

// The image's record of each request of the plan (the image numbers the read requests first, in row
// order, then the write requests); nothing for a connection check or a row the image does not hold.
std::vector<std::optional<std::size_t>> request_records(const ConfigImage& image,
                                                        const std::vector<MonitorRequest>& requests);

// The model's inputs: the last values of each read request, placed at its record, and, for each diagnosis
// entry of the image, whether its slave is in error: one of the requests (or the connection check)
// on its address failed its max_error tries in a row.
model::LiveState live_state(const ConfigImage& image, const std::vector<MonitorRequest>& requests,
                            const std::vector<RequestState>& states, const DiagnosisList& list);

} // namespace qx::probe
