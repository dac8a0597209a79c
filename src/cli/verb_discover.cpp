// qxcfg discover RANGE: the converters that answer Identify in an address range, one line each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/verbs.h"
#include "core/common/json.h"
#include "core/update/discovery.h"

namespace {

constexpr const char* kUsage =
    "qxcfg discover RANGE [OPTIONS]  the converters that answer Identify in RANGE (A.B.C.D-A.B.C.E,\n"
    "  A.B.C.D/N or one address; at most 4096), one line each in address order: serial number, MAC,\n"
    "  versions, the loaded image's CRC-32 and address settings; OPTIONS: --json (one array),\n"
    "  --timeout-ms N (how long in all, 1..600000, 2000); exit 1 when no unit answered";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    bool json = false;
    qx::update::DiscoverySettings settings;
    // The parser is handed the settings' own default as its starting value, so writing it back
    // after parsing keeps that default when --timeout-ms is absent.
    int timeout_ms = static_cast<int>(settings.timeout.count());
    ArgumentParser arguments(kUsage);
    arguments.flag("--json", json);
    arguments.number("--timeout-ms", 1, 600000, timeout_ms);
    arguments.operands({"RANGE"});
    if (!arguments.parse(args))
        return kExitUsage;
    // The number is converted back to a duration only after a successful parse; it is the time for
    // the whole range, not per address.
    settings.timeout = std::chrono::milliseconds(timeout_ms);
    const qx::Result<qx::update::AddressRange> range = qx::update::parse_address_range(arguments.operand(0));
    // A malformed range goes through arguments.fail, so it is reported like any other usage error.
    if (!range)
        return arguments.fail(range.error());

    qx::update::UdpLink link;
    // Only the discover call is timed, and the seconds appear in the closing summary.
    const auto started = std::chrono::steady_clock::now();
    const qx::update::DiscoveryResult found = qx::update::discover(link, *range, settings);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The link's open status is checked after discover has run. A link that never opened is
    // reported before any unit is printed and ends with kExitFailure.
    if (!link.open_status()) {
        std::cerr << "qxcfg discover: " << link.open_status().error << "\n";
        return kExitFailure;
    }

    if (json) {
        std::vector<std::string> units;
        for (const qx::update::DiscoveredUnit& u : found.units)
            units.push_back(qx::update::unit_json(u));
        std::cout << qx::json_array(units, false) << "\n";
    } else {
        // The longest serial number among the units is passed to every unit_line call. It stays 0
        // when no unit answered.
        std::size_t width = 0;
        for (const qx::update::DiscoveredUnit& u : found.units)
            width = std::max(width, u.identity.serial.size());
        for (const qx::update::DiscoveredUnit& u : found.units)
            std::cout << qx::update::unit_line(u, width) << "\n";
    }
    // Refused answers go to stderr in both modes, so with --json stdout carries nothing but the
    // one array.
    for (const qx::update::RefusedAnswer& r : found.refused)
        std::cerr << "qxcfg discover: " << qx::update::ipv4_text(r.address) << " answered, but " << r.reason
                  << "\n";
    char seconds[32];
    // 32 bytes hold any duration printed with one decimal, for example 2.04 seconds becomes "2.0".
    std::snprintf(seconds, sizeof seconds, "%.1f", took);
    // The summary goes to stderr, with singular or plural chosen by count, for example "1 unit of
    // 256 addresses in 2.0 s (256 requests sent)".
    std::cerr << "qxcfg discover: " << found.units.size() << (found.units.size() == 1 ? " unit" : " units")
              << " of " << range->size() << (range->size() == 1 ? " address" : " addresses") << " in "
              << seconds << " s (" << found.sent << " requests sent";
    // The send-failure clause appears only when at least one send failed.
    if (found.send_failures)
        std::cerr << ", " << found.send_failures << " the system would not send";
    std::cerr << ")\n";
    // Refused answers do not count here: the exit is kExitFailure only when the list of accepted
    // units is empty.
    return found.units.empty() ? kExitFailure : kExitOk;
}

const qx::cli::VerbRegistration registration{{"discover", kUsage, &run}};

} // namespace
