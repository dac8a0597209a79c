#pragma once
// The converter's boot loader and application as the updater sees them over UDP, with the flash
// kept in a file. Used by qx-device-sim, the tests and the benchmark.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/file_io.h"
#include "core/update/device_map.h"
#include "core/update/udp_socket.h"
#include "core/update/update_protocol.h"

namespace qx::devicesim {

// The protection code of a device that is not told another one.
inline constexpr std::uint8_t kDefaultProtectionCode = 0x5A;
// The boot loader's version, as Unlock and Identify tell it.
inline constexpr std::uint16_t kBootLoaderVersion = 0x0100;

// The flash: kFlashSize bytes in memory, every change written through to the file when there is one.
class Flash {
public:
    Flash();
    // Opens the flash file, creating it as a factory-fresh device (all 0xFF, the protection code,
    // a small valid firmware with its CSS) when it does not exist. A file of another size is refused.
    Status open(const std::filesystem::path& file, std::uint8_t protection_code);
    // The same factory-fresh device without a file.
    void make_factory(std::uint8_t protection_code);

    std::span<const std::uint8_t> read(std::uint32_t address, std::uint32_t length) const;
    void write(std::uint32_t address, std::span<const std::uint8_t> bytes);
    void erase(std::uint32_t address, std::uint32_t length); // to 0xFF

private:
    std::vector<std::uint8_t> bytes_;
    std::fstream file_;
};

// The boot loader's record of a bank's transfer (in the boot record area, one per bank).
enum class RecordState : std::uint8_t { None = 0xFF, InProgress = 0x01, Verified = 0x02 };
struct TransferRecord {
    RecordState state = RecordState::None;
    std::uint8_t memory = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    std::uint32_t next = 0; // first address not yet written
};

enum class Mode { Application, BootLoader };

struct DeviceOptions {
    std::uint16_t application_port = 10000;
    std::uint16_t boot_port = 2008;
    std::uint16_t data_port = 2007;
    bool refuse_protection = false;             // refuse every protection code
    std::optional<std::uint32_t> stuck_address; // a flash cell whose bit 0 never takes a write
    std::uint16_t max_data =
        static_cast<std::uint16_t>(update::kMaxData); // largest Data or Read, 1..kMaxData
    // What Identify tells of the unit (the serial a valid serial number).
    std::string serial = "QX000001";
    std::array<std::uint8_t, 6> mac{0x02, 0x51, 0x58, 0x00, 0x00, 0x01};
    std::uint16_t firmware_version = 0x0100; // of whatever valid firmware the flash holds
};

// Something worth telling a person about, in the order it happened.
struct DeviceEvent {
    enum class Kind { Refused, Verified, CssWritten, ModeChanged } kind;
    std::string text;
    std::uint8_t bank = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

class DeviceModel {
public:
    DeviceModel(Flash& flash, DeviceOptions options);

    // One datagram came in on `local_port` from `peer`: the datagram to answer with, or nothing
    // (damaged, or for a part of the device that is not running).
    std::optional<std::vector<std::uint8_t>> handle(std::uint16_t local_port, const update::Endpoint& peer,
                                                    std::span<const std::uint8_t> datagram);

    Mode mode() const { return mode_; }
    bool firmware_valid() const;
    bool configuration_valid() const;
    TransferRecord record(std::uint8_t bank) const;
    // Who the unit is and what it holds, as it answers Identify.
    update::Identity identity() const;
    std::vector<DeviceEvent> take_events() { return std::move(events_); }

private:
    struct Cache {
        bool valid = false;
        update::Endpoint peer;
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> answer;
    };
    update::Answer execute(std::uint16_t local_port, const update::Endpoint& peer,
                           const update::Packet& packet);
    update::Answer unlock(const update::Endpoint& peer, std::span<const std::uint8_t> payload);
    update::Answer erase(std::span<const std::uint8_t> payload);
    update::Answer write_begin(std::span<const std::uint8_t> payload);
    update::Answer data(std::span<const std::uint8_t> payload);
    update::Answer commit(std::span<const std::uint8_t> payload);
    update::Answer read(std::span<const std::uint8_t> payload);
    update::Answer write_css(std::span<const std::uint8_t> payload);
    update::Answer go_to_app();
    // Why a bank's range cannot be written, or Ok.
    update::AnswerStatus check_range(std::uint8_t bank, std::uint8_t memory, std::uint32_t start,
                                     std::uint32_t length) const;
    void store_record(std::uint8_t bank, const TransferRecord& record);
    void invalidate(std::uint8_t bank);
    update::Answer refuse(update::AnswerStatus status, const std::string& why,
                          std::vector<std::uint8_t> data = {});

    Flash& flash_;
    DeviceOptions options_;
    Mode mode_;
    std::optional<update::Endpoint> unlocked_by_;
    bool verified_in_session_[3] = {false, false, false};
    Cache cache_[3]; // application, command and data port
    std::vector<DeviceEvent> events_;
};

} // namespace qx::devicesim
