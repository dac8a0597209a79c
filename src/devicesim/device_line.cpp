/*
 * Builds a line of simulated devices on loopback and serves them together. The expected order is
 * line_options_fault on the options, then the DeviceLine constructor, open_flashes, listen and
 * run. Each Unit owns its flash, a DeviceModel over that flash and a DeviceServer over that model.
 * When a unit's mode changes while it runs its application with a valid configuration, plan_move
 * schedules a restart, and move_due later reopens that unit's server at the configuration's
 * loopback address.
 */
#include "devicesim/device_line.h"

#include <set>

namespace qx::devicesim {

using namespace qx::update;

// Pads the 1-based number to six digits: index 41 gives "QX000042". A number of seven or more
// digits gets no padding, so index 1234566 gives "QX1234567".
std::string line_serial(std::size_t index) {
    const std::string number = std::to_string(index + 1);
    return "QX" + std::string(number.size() < 6 ? 6 - number.size() : 0, '0') + number;
}

// Index 0 gives 02-51-58-00-00-01. Only the low 24 bits of index + 1 reach the address.
std::array<std::uint8_t, 6> line_mac(std::size_t index) {
    // A locally administered address ("QX" in the second and third bytes), numbered from 1.
    const auto n = static_cast<std::uint32_t>(index + 1);
    return {0x02,
            0x51,
            0x58,
            static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
}

std::optional<Ipv4> address_after(const Ipv4& first, std::size_t offset) {
    const std::uint64_t v = std::uint64_t{ipv4_value(first)} + offset;
    if (first[0] != 127 || v > ipv4_value({127, 255, 255, 255}))
        return std::nullopt;
    return ipv4_of(static_cast<std::uint32_t>(v));
}

// An empty string means the serial is acceptable.
std::string serial_number_fault(const std::string& serial) {
    if (is_serial_number(serial))
        return {};
    return "\"" + serial + "\" is not a serial number (1 to " + std::to_string(kMaxSerialLength) +
           " letters, digits, '-' or '_')";
}

// Returns the first problem found, or an empty string when the options are usable. The device
// count is checked first so that o.devices - 1 below cannot underflow. Given serials name the
// first devices in order, and the rest get line_serial. Duplicates are checked across both kinds,
// so giving "QX000002" to device 0 clashes with the generated serial of device 1.
std::string line_options_fault(const LineOptions& o) {
    if (o.devices < 1 || o.devices > kMaxLineDevices)
        return "a line holds 1 to " + std::to_string(kMaxLineDevices) + " devices, not " +
               std::to_string(o.devices);
    if (o.first[0] != 127)
        return "the simulator listens on loopback only (127.0.0.0/8), not on " + ipv4_text(o.first);
    if (!address_after(o.first, o.devices - 1))
        return std::to_string(o.devices) + " devices from " + ipv4_text(o.first) +
               " run past 127.255.255.255";
    if (o.serials.size() > o.devices)
        return std::to_string(o.serials.size()) + " serial numbers for " + std::to_string(o.devices) +
               " devices";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < o.devices; ++i) {
        const std::string serial = i < o.serials.size() ? o.serials[i] : line_serial(i);
        if (const std::string fault = serial_number_fault(serial); !fault.empty())
            return fault;
        if (!seen.insert(serial).second)
            return "two devices with the serial number " + serial;
    }
    if (o.fault_serial && !seen.contains(*o.fault_serial))
        return "no device of the line has the serial number \"" + *o.fault_serial + "\"";
    return {};
}

// Units are held by unique_ptr, so a Unit reference passed to a callback stays valid as the vector
// grows. With no flash_dir, the file paths stay empty, and open_flashes takes that as the cue to
// make a factory flash.
DeviceLine::DeviceLine(LineOptions options) : options_(std::move(options)) {
    for (std::size_t i = 0; i < options_.devices; ++i) {
        auto unit = std::make_unique<Unit>();
        unit->index = i;
        unit->serial = i < options_.serials.size() ? options_.serials[i] : line_serial(i);
        if (!options_.flash_dir.empty()) {
            unit->flash_file = options_.flash_dir / (unit->serial + ".flash");
            unit->bank_file = options_.flash_dir / (unit->serial + ".bank.bin");
        }
        units_.push_back(std::move(unit));
    }
}

// Stops at the first flash that fails to open, and later units are then left without a model or
// server. When fault_serial is set, the protection refusal, the stuck address and the fault
// options apply only to that unit.
Status DeviceLine::open_flashes() {
    for (const auto& unit : units_) {
        if (unit->flash_file.empty())
            unit->flash.make_factory(options_.protection_code);
        else if (const Status s = unit->flash.open(unit->flash_file, options_.protection_code); !s)
            return s;
        DeviceOptions device = options_.device;
        device.serial = unit->serial;
        device.mac = line_mac(unit->index);
        FaultOptions faults = options_.faults;
        if (options_.fault_serial && *options_.fault_serial != unit->serial) {
            device.refuse_protection = false;
            device.stuck_address.reset();
            faults = {};
        }
        // Each device its own draws, the same on every run.
        faults.loss_seed = options_.faults.loss_seed ^ (0xD1B54A32D192ED03ull * (unit->index + 1));
        // The model refers to unit->flash and the server to the model, so they must be built in
        // this order.
        unit->model = std::make_unique<DeviceModel>(unit->flash, device);
        unit->server = std::make_unique<DeviceServer>(*unit->model, device, faults);
    }
    return Status::success();
}

// The first pass puts units without a usable configured address at their line places. The second
// pass opens the configured ones, and a unit whose configured open fails falls back to its own
// place.
Status DeviceLine::listen(const NoteFn& note) {
    // The address a device's running application takes from its configuration, when it may.
    const auto configured = [this](const Unit& unit) -> std::optional<Ipv4> {
        const Identity id = unit.model->identity();
        if (!options_.follow_configuration || id.program != RunningProgram::Application ||
            !id.configuration_valid || id.settings.ip_address[0] != 127)
            return std::nullopt;
        return id.settings.ip_address;
    };
    // The devices at their places first, so that one taking its configuration's address never takes
    // the place of another.
    for (const bool with_configuration : {false, true}) {
        for (const auto& unit : units_) {
            const std::optional<Ipv4> own = configured(*unit);
            if (own.has_value() != with_configuration)
                continue;
            if (own) {
                const Status s = unit->server->open(*own);
                if (s)
                    continue;
                if (note)
                    note(*unit, "cannot listen on its configuration's address " + ipv4_text(*own) + " (" +
                                    s.error + "); it takes its place in the line");
            }
            // The dereference relies on line_options_fault having accepted the whole range first
            // through o.devices - 1.
            const Ipv4 place = *address_after(options_.first, unit->index);
            if (const Status s = unit->server->open(place); !s)
                return Status::failure(unit->serial + ": " + s.error);
        }
    }
    return Status::success();
}

// Runs on each mode change and schedules a restart kRestartDelay later rather than moving at once.
// A later call before the restart is due overwrites the pending time and address.
void DeviceLine::plan_move(Unit& unit, const NoteFn& note) {
    if (!options_.follow_configuration || unit.model->mode() != Mode::Application)
        return;
    const Identity id = unit.model->identity();
    if (!id.configuration_valid || id.settings.ip_address == unit.server->address())
        return;
    if (id.settings.ip_address[0] != 127) {
        if (note)
            note(unit, "stays at " + ipv4_text(unit.server->address()) + ": its configuration's address " +
                           ipv4_text(id.settings.ip_address) + " lies outside 127.0.0.0/8");
        return;
    }
    unit.move_at = DeviceServer::Clock::now() + kRestartDelay;
    unit.move_to = id.settings.ip_address;
}

// The schedule is cleared before the mode check, so a move that is skipped or fails is not
// retried.
void DeviceLine::move_due(const NoteFn& note) {
    const auto now = DeviceServer::Clock::now();
    for (const auto& unit : units_) {
        if (!unit->move_at || *unit->move_at > now)
            continue;
        const Ipv4 from = unit->server->address();
        const Ipv4 to = *unit->move_to;
        unit->move_at.reset();
        unit->move_to.reset();
        // Back in the boot loader meanwhile: the application that would take the address is gone.
        if (unit->model->mode() != Mode::Application)
            continue;
        const Status s = unit->server->move_to(to);
        if (note)
            note(*unit, s ? "restarted at " + ipv4_text(to) + ", its configuration's address (was " +
                                ipv4_text(from) + ")"
                          : "stays at " + ipv4_text(from) +
                                ": cannot listen on its configuration's address " + ipv4_text(to) + " (" +
                                s.error + ")");
    }
}

// servers keeps the order of units_, so the index serve_together reports maps directly to its
// Unit.
void DeviceLine::run(const std::atomic<bool>& stop, const UnitEventFn& on_event, const NoteFn& note) {
    std::vector<DeviceServer*> servers;
    for (const auto& unit : units_)
        servers.push_back(unit->server.get());
    serve_together(
        servers, stop,
        [&](std::size_t server, const DeviceEvent& e) {
            Unit& unit = *units_[server];
            if (on_event)
                on_event(unit, e);
            if (e.kind == DeviceEvent::Kind::ModeChanged)
                plan_move(unit, note);
        },
        [&] { move_due(note); });
}

// Adds up every unit's server counters into one total.
ServerStats DeviceLine::stats() const {
    ServerStats total;
    for (const auto& unit : units_)
        total += unit->server->stats();
    return total;
}

} // namespace qx::devicesim
