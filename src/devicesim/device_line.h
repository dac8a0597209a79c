#pragma once
// A line of simulated converters in one process: N devices on consecutive loopback addresses, each
// with its own flash, serial number and MAC address, all served by one thread. After a configuration
// is loaded and the application starts, a device restarts at the address of that configuration when
// it lies in 127.0.0.0/8, as the real unit takes the address of its configuration.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicesim/device_server.h"

namespace qx::devicesim {

// The most devices one line holds.
inline constexpr std::size_t kMaxLineDevices = 1024;

// The serial number and MAC address of the device at `index` (0-based) when none is given:
// "QX000001", 02-51-58-00-00-01 for the first.
std::string line_serial(std::size_t index);
std::array<std::uint8_t, 6> line_mac(std::size_t index);

struct LineOptions {
    std::size_t devices = 1;
    update::Ipv4 first{};                    // the first device's address; the others follow it
    std::filesystem::path flash_dir;         // DIR/<serial>.flash, DIR/<serial>.bank.bin; empty: memory only
    std::vector<std::string> serials;        // of the first devices, in order; the others get line_serial
    DeviceOptions device;                    // ports, firmware version, and the device faults below
    FaultOptions faults;                     // with device.refuse_protection and device.stuck_address, they
    std::optional<std::string> fault_serial; // apply to every device, or to this serial's only
    std::uint8_t protection_code = kDefaultProtectionCode; // of a new flash
    bool follow_configuration = true;                      // restart at the address of a loaded configuration
};

// The address `offset` places after `first` (carrying into the higher octets), or nothing when it
// leaves 127.0.0.0/8.
std::optional<update::Ipv4> address_after(const update::Ipv4& first, std::size_t offset);

// Why `serial` cannot be a serial number, or empty.
std::string serial_number_fault(const std::string& serial);

// Why the options cannot make a line (device count, addresses, serials), or empty.
std::string line_options_fault(const LineOptions& options);

class DeviceLine {
public:
    struct Unit {
        std::size_t index = 0;
        std::string serial;
        Flash flash;
        std::unique_ptr<DeviceModel> model;
        std::unique_ptr<DeviceServer> server;
        // When the application started with a configuration at another loopback address: the time
        // to restart there, after the boot loader's last word on GoToApp.
        std::optional<DeviceServer::Clock::time_point> move_at;
        std::optional<update::Ipv4> move_to;
        // In the flash folder; empty for a line in memory.
        std::filesystem::path flash_file;
        std::filesystem::path bank_file;
    };
    // Something about one device worth a line on the log: a model's event, or the line's own note
    // (a restart at another address, or why not).
    using UnitEventFn = std::function<void(const Unit&, const DeviceEvent&)>;
    using NoteFn = std::function<void(const Unit&, const std::string&)>;

    explicit DeviceLine(LineOptions options);

    // Each device's flash: its file in the flash folder, made factory-fresh when missing, or memory.
    Status open_flashes();
    // Binds every device's ports: at its configuration's loopback address when its application runs
    // one (when that address is taken: at its place in the line, said through `note`), else at its
    // place in the line. Fails with the first address that cannot be bound.
    Status listen(const NoteFn& note = {});

    // Serves every device from this thread until `stop` is set.
    void run(const std::atomic<bool>& stop, const UnitEventFn& on_event = {}, const NoteFn& note = {});

    const std::vector<std::unique_ptr<Unit>>& units() const { return units_; }
    ServerStats stats() const;

    // How long a device that started its application keeps its old address: as long as the boot
    // loader answers a repeat of GoToApp.
    static constexpr std::chrono::milliseconds kRestartDelay{500};

private:
    // After a device's events: a started application with a loaded configuration elsewhere in
    // 127.0.0.0/8 is moved there after kRestartDelay.
    void plan_move(Unit& unit, const NoteFn& note);
    void move_due(const NoteFn& note);

    LineOptions options_;
    std::vector<std::unique_ptr<Unit>> units_;
};

} // namespace qx::devicesim
