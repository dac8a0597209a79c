#pragma once
// Loading a checked fleet plan into its units: each unit is found by its serial number, loaded with
// read back, restarted, and found again at its new address holding the image planned for it. Units
// run `parallel` at a time; one unit failing never stops or slows the others; the first `canary`
// units run alone first, and a failure among them stops the run. A unit already holding its planned
// image at its planned address is left untouched. The devices are reached through `FleetDevices`
// (Identify and the updater's engine), so the run itself is the same for the simulator and the line.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"
#include "core/update/fleet_plan.h"
#include "core/update/update_protocol.h"

namespace qx {

enum class UnitResult {
    Ok,
    AlreadyLoaded,
    NotFound,
    WrongSerial,
    Refused,
    NoAnswer,
    VerifyFailed,
    NotRestarted
};

// "ok", "already loaded", "not found", "wrong serial", "refused", "no answer", "verify failed",
// "not restarted": the report's words.
const char* unit_result_word(UnitResult result);

// How loading one unit ended, as the updater's engine tells it.
struct LoadOutcome {
    enum Kind { Loaded, Refused, NoAnswer, VerifyFailed } kind = Loaded;
    std::string message; // why, when not loaded
};

class FleetDevices {
public:
    virtual ~FleetDevices() = default;
    // Identify at `address`; nothing when no unit answered within the time-out.
    virtual std::optional<update::Identity> identify(const std::string& address) = 0;
    // Loads `image` into the unit at `address`, reads it back, and sends the unit back to its
    // application (which then takes the address of the image).
    virtual LoadOutcome load(const std::string& address, std::string_view image) = 0;
};

// What a unit is doing, for a window that follows the run.
enum class UnitPhase { Waiting, Identifying, Loading, Restarting, Done };

struct UnitReport {
    std::size_t index = 0; // in the plan
    std::uint32_t image_crc = 0;
    UnitResult result = UnitResult::NotFound;
    double seconds = 0;
    std::string message;
};

struct FleetRunOptions {
    int parallel = 32;
    int canary = 0;
    // Tries of an Identify or a load that found no unit, with the back-off doubling between them.
    int attempts = 3;
    std::chrono::milliseconds backoff{500};
    // How long a loaded unit may take to answer at its new address.
    std::chrono::milliseconds restart_time{20000};
    std::chrono::milliseconds restart_poll{250};
    // Set from another thread: no unit starts after it; those under way finish.
    const std::atomic<bool>* stop = nullptr;
    // As each unit ends (from the worker threads, one call at a time): the report's and the log's line.
    std::function<void(const UnitReport&)> on_unit;
    std::function<void(std::size_t index, UnitPhase phase)> on_phase;
};

struct FleetRunSummary {
    std::vector<UnitReport> reports; // in the order the units ended
    bool canary_failed = false;
    bool stopped = false;        // by `stop`
    std::size_t not_started = 0; // units the canary or a stop kept from starting
    bool all_good() const;       // every plan unit ended ok or already loaded
    std::size_t planned = 0;
};

FleetRunSummary run_fleet(const std::vector<FleetUnit>& units, FleetDevices& devices,
                          const FleetRunOptions& options);

// The report's header and one line of it (CSV, CRLF): serial, address, new_address, configuration,
// image_crc (8 hex digits), result, seconds, message.
inline constexpr const char* kFleetReportHeader =
    "serial,address,new_address,configuration,image_crc,result,seconds,message";
std::string fleet_report_line(const FleetUnit& unit, const UnitReport& report);

// The record kept in each configuration's folder, "fleet-log.csv": the same line led by the time
// (RFC 3339, UTC), appended and synced for every unit, never rewritten.
inline constexpr const char* kFleetLogName = "fleet-log.csv";
Status append_fleet_log(const FleetUnit& unit, const UnitReport& report,
                        std::chrono::system_clock::time_point when);

} // namespace qx
