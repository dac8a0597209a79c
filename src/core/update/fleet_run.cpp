/*
 * Runs a checked plan against its devices. run_fleet hands plan indices to a pool of worker
 * threads through one shared atomic counter, and each index becomes a UnitRun that compiles the
 * unit's image, takes its CRC-32, identifies, loads and waits for the restart, ending with one
 * UnitResult. Reports are gathered under one mutex in the order units end, and on_unit is called
 * under that same lock. The canary range runs to its end first, and the rest starts only if every
 * canary ended Ok or AlreadyLoaded. fleet_report_line and append_fleet_log turn a report into CSV
 * text.
 */
#include "core/update/fleet_run.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/config_image.h"
#include "core/tables/csv.h"
#include "core/update/crc32.h"

namespace qx {
namespace {

using Clock = std::chrono::steady_clock;

// Eight uppercase hex digits, zero-padded: 0x1A2B gives "00001A2B"; the ninth char holds the
// terminator.
std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// One unit's pass, used once. It keeps references to the unit, the devices and the options, so
// those must outlive run().
class UnitRun {
public:
    UnitRun(const FleetUnit& unit, std::size_t index, FleetDevices& devices, const FleetRunOptions& options)
        : unit_(unit), devices_(devices), options_(options) {
        report_.index = index;
    }

    // The time covers decide() however it ends, and Done is signalled even for refused or missing
    // units, so on_phase sees every started unit finish.
    UnitReport run() {
        const Clock::time_point start = Clock::now();
        decide();
        report_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        phase(UnitPhase::Done);
        return report_;
    }

private:
    void phase(UnitPhase p) {
        if (options_.on_phase)
            options_.on_phase(report_.index, p);
    }
    // Each return path of decide() goes through here, so a report carries the last result set.
    void end(UnitResult result, std::string message) {
        report_.result = result;
        report_.message = std::move(message);
    }
    // A unit counts as holding its plan only when it answered, has the planned serial, reports a
    // valid configuration and its CRC equals the one computed from this run's image.
    bool holds_plan(const std::optional<update::Identity>& id) const {
        return id && id->serial == unit_.serial && id->configuration_valid &&
               id->image_crc == report_.image_crc;
    }
    // Identify, tried again with a doubling back-off while no unit answers.
    std::optional<update::Identity> identify(const std::string& address) {
        // With attempts 3 and backoff 500 ms: try, wait 500 ms, try, wait 1000 ms, try, give up.
        // An attempts value of 0 or less still tries once, because the count is checked after the
        // first try.
        std::chrono::milliseconds wait = options_.backoff;
        for (int attempt = 1;; ++attempt) {
            if (std::optional<update::Identity> id = devices_.identify(address))
                return id;
            if (attempt >= options_.attempts)
                return std::nullopt;
            std::this_thread::sleep_for(wait);
            wait *= 2;
        }
    }

    void decide() {
        // A configuration that does not compile ends the unit as Refused before any device is
        // reached.
        auto image = std::make_unique<ConfigImage>();
        if (Status s = compile_unit_image(*image, unit_); !s)
            return end(UnitResult::Refused, "the configuration does not compile: " + s.error);
        // A view into *image, which lives until decide() returns, so it stays valid through the
        // load.
        const std::string_view bytes = image->bytes();
        report_.image_crc =
            update::crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));

        phase(UnitPhase::Identifying);
        // Loaded by an earlier run: it answers at its planned address with its planned image.
        if (unit_.final_address != unit_.address && holds_plan(devices_.identify(unit_.final_address)))
            return end(UnitResult::AlreadyLoaded, "found at " + unit_.final_address + " with its image");
        // The check at the final address above is a single Identify without retries; when it
        // fails, the unit is sought at its plan address with the retrying identify.
        const std::optional<update::Identity> found = identify(unit_.address);
        if (!found)
            return end(UnitResult::NotFound, "no unit answered at " + unit_.address);
        // A different unit at the address is never loaded.
        if (found->serial != unit_.serial)
            return end(UnitResult::WrongSerial, "the unit at " + unit_.address + " is " + found->serial +
                                                    ", not " + unit_.serial + "; it was left untouched");
        // When the address does not change, the earlier check was skipped, so this identity
        // decides. With a new address, a unit still at its old address is loaded even if its CRC
        // matches.
        if (unit_.final_address == unit_.address && holds_plan(found))
            return end(UnitResult::AlreadyLoaded, "it already holds its image");

        phase(UnitPhase::Loading);
        LoadOutcome loaded;
        std::chrono::milliseconds wait = options_.backoff;
        // Only NoAnswer is tried again, with the same doubling back-off; Loaded, Refused and
        // VerifyFailed leave the loop on their first try.
        for (int attempt = 1;; ++attempt) {
            loaded = devices_.load(unit_.address, bytes);
            if (loaded.kind != LoadOutcome::NoAnswer || attempt >= options_.attempts)
                break;
            std::this_thread::sleep_for(wait);
            wait *= 2;
        }
        switch (loaded.kind) {
        case LoadOutcome::Loaded:
            break;
        case LoadOutcome::Refused:
            return end(UnitResult::Refused, loaded.message);
        case LoadOutcome::NoAnswer:
            return end(UnitResult::NoAnswer, loaded.message);
        case LoadOutcome::VerifyFailed:
            return end(UnitResult::VerifyFailed, loaded.message);
        }

        // The unit restarts with its new image and takes its address.
        phase(UnitPhase::Restarting);
        // Identify runs at least once even with a zero restart_time. Each failed Identify may take
        // its own time-out, so the wait can run past the deadline by one Identify and one poll.
        const Clock::time_point deadline = Clock::now() + options_.restart_time;
        std::optional<update::Identity> after;
        while (!(after = devices_.identify(unit_.final_address)) && Clock::now() < deadline)
            std::this_thread::sleep_for(options_.restart_poll);
        if (!after)
            return end(UnitResult::NotRestarted, "no answer at " + unit_.final_address + " after loading");
        // An answer from another serial, another image or an invalid configuration is a verify
        // failure; the message shows both CRCs, or notes the missing configuration.
        if (!holds_plan(after))
            return end(UnitResult::VerifyFailed,
                       "after the restart the unit at " + unit_.final_address + " is " + after->serial +
                           (after->configuration_valid ? " with image " + hex8(after->image_crc)
                                                       : " without a valid configuration") +
                           ", not " + unit_.serial + " with image " + hex8(report_.image_crc));
        end(UnitResult::Ok, {});
    }

    const FleetUnit& unit_;
    FleetDevices& devices_;
    const FleetRunOptions& options_;
    UnitReport report_;
};

} // namespace

// The "?" is reached only for a value outside the enumerators, such as a cast integer.
const char* unit_result_word(UnitResult result) {
    switch (result) {
    case UnitResult::Ok:
        return "ok";
    case UnitResult::AlreadyLoaded:
        return "already loaded";
    case UnitResult::NotFound:
        return "not found";
    case UnitResult::WrongSerial:
        return "wrong serial";
    case UnitResult::Refused:
        return "refused";
    case UnitResult::NoAnswer:
        return "no answer";
    case UnitResult::VerifyFailed:
        return "verify failed";
    case UnitResult::NotRestarted:
        return "not restarted";
    }
    return "?";
}

// Counting first means a stopped run or one cut short by the canary is never all good, however its
// finished units ended; an empty plan with no reports is.
bool FleetRunSummary::all_good() const {
    if (reports.size() != planned)
        return false;
    for (const UnitReport& r : reports)
        if (r.result != UnitResult::Ok && r.result != UnitResult::AlreadyLoaded)
            return false;
    return true;
}

FleetRunSummary run_fleet(const std::vector<FleetUnit>& units, FleetDevices& devices,
                          const FleetRunOptions& options) {
    FleetRunSummary summary;
    summary.planned = units.size();
    std::mutex mutex;
    bool canary_failed = false;
    // Runs units [first, last) on up to `parallel` threads.
    const auto run_range = [&](std::size_t first, std::size_t last) {
        // Each fetch_add gives a distinct index to one worker; a worker that draws one at or past
        // `last` ends.
        std::atomic<std::size_t> next{first};
        const auto worker = [&] {
            for (;;) {
                // Checked only before taking a new unit, so units under way run to their end.
                if (options.stop && options.stop->load())
                    return;
                const std::size_t i = next.fetch_add(1);
                if (i >= last)
                    return;
                UnitReport report = UnitRun(units[i], i, devices, options).run();
                // The lock is taken after the unit has run, so units run side by side and only the
                // callback and the push are serialized.
                const std::lock_guard lock(mutex);
                if (options.on_unit)
                    options.on_unit(report);
                summary.reports.push_back(std::move(report));
            }
        };
        // parallel below 1 counts as 1, and there are never more threads than units: parallel 32
        // with a canary of 2 gives 2. The calling thread is one of them, so threads - 1 are
        // started; an empty range gives 0 and the worker returns at once.
        const std::size_t threads =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options.parallel)), last - first);
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t + 1 < threads; ++t)
            pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool)
            t.join();
    };
    // A negative canary counts as 0, and one larger than the plan is cut to it: canary 5 with 3
    // units runs all 3 as canaries, leaving an empty second range.
    const std::size_t canary = std::min(units.size(), static_cast<std::size_t>(std::max(0, options.canary)));
    if (canary > 0) {
        run_range(0, canary);
        // Only canary reports exist at this point, so this scans exactly those.
        for (const UnitReport& r : summary.reports)
            canary_failed =
                canary_failed || (r.result != UnitResult::Ok && r.result != UnitResult::AlreadyLoaded);
    }
    if (!canary_failed)
        run_range(canary, units.size());
    summary.canary_failed = canary_failed;
    summary.stopped = options.stop && options.stop->load();
    // Units without a report, kept back by a stop or a failed canary.
    summary.not_started = units.size() - summary.reports.size();
    return summary;
}

// Fields in kFleetReportHeader's order; seconds with one decimal, the CRC as eight hex digits.
std::string fleet_report_line(const FleetUnit& unit, const UnitReport& report) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
    const std::string configuration = path_text(unit.configuration);
    const std::string crc = hex8(report.image_crc);
    std::string line;
    append_csv_record(line, {unit.serial, unit.address, unit.final_address, configuration, crc,
                             unit_result_word(report.result), seconds, report.message});
    return line;
}

Status append_fleet_log(const FleetUnit& unit, const UnitReport& report,
                        std::chrono::system_clock::time_point when) {
    // Units sharing a configuration folder append to one log.
    const std::filesystem::path log = unit.configuration_folder / kFleetLogName;
    std::string text;
    std::error_code ec;
    // A failing exists() counts as missing, so the header is written; the header goes in only for
    // a missing or empty file.
    if (!std::filesystem::exists(log, ec) || std::filesystem::file_size(log, ec) == 0)
        append_csv_record(text, {"time", "serial", "address", "new_address", "configuration", "image_crc",
                                 "result", "seconds", "message"});
    const std::string stamp = rfc3339_utc_ms(when);
    std::string line;
    append_csv_record(line, {stamp});
    // The time field's record ends in CRLF; dropping those two chars lets a comma join the stamp
    // to the report line, which brings its own line end.
    line.erase(line.size() - 2); // the time field without its line end
    text += line + "," + fleet_report_line(unit, report);
    // The header, when needed, and the line go out in one durable append.
    return append_durably(log, text);
}

} // namespace qx
