#pragma once
// Finding the converters on a network: Identify to every address of a range at once over one
// socket, at a bounded rate, again to those that have not answered (a lost request or answer costs a
// round, not the unit), each answer taken only from the address it was asked at and only when it
// passes every check of an Identify answer. Used by `qxcfg discover` and the fleet's window.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"
#include "core/update/transfer.h"
#include "core/update/update_protocol.h"

namespace qx::update {

// The most addresses one discovery asks.
inline constexpr std::uint64_t kMaxDiscoveryAddresses = 4096;

// Addresses as numbers (a.b.c.d is a * 2^24 + b * 2^16 + c * 2^8 + d), both ends included.
struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint64_t size() const { return std::uint64_t{last} - first + 1; }
    bool operator==(const AddressRange&) const = default;
};

// "A.B.C.D-A.B.C.E" (first to last, both included), "A.B.C.D/N" (every address of the block of
// prefix length N, 0..32, that holds A.B.C.D) or one address "A.B.C.D"; addresses as
// dotted_quad_value reads them. More than `limit` addresses, or anything else, is refused with the
// reason.
Result<AddressRange> parse_address_range(std::string_view text, std::uint64_t limit = kMaxDiscoveryAddresses);

struct DiscoverySettings {
    // From the first Identify to the end; it ends earlier when every address has answered, and later
    // when sending a round takes longer than its share, so that the last address asked has its share
    // to answer in.
    std::chrono::milliseconds timeout{2000};
    int rounds = 4;             // Identify to the silent addresses at 0, 1/4, 2/4 and 3/4 of it
    int rate = 5000;            // the most datagrams sent per second
    std::uint16_t port = 10000; // the application port (the job's Application_Port)
};

struct DiscoveredUnit {
    Ipv4 address{};
    Identity identity;
};

// An address that answered with something other than a good Identify answer (a firmware that does
// not know Identify, a malformed answer).
struct RefusedAnswer {
    Ipv4 address{};
    std::string reason;
};

struct DiscoveryResult {
    std::vector<DiscoveredUnit> units;  // in address order
    std::vector<RefusedAnswer> refused; // in address order; never an address of `units`
    std::uint64_t sent = 0;             // Identify datagrams sent, repeats included
    std::uint64_t send_failures = 0;    // datagrams the system would not send (a broadcast address)
    std::uint64_t ignored = 0;          // datagrams that are no answer to this discovery
    bool cancelled = false;
};

// Asks every address of `range` (at most kMaxDiscoveryAddresses; a larger range is cut there).
// `found` hears each unit as its first good answer arrives; `cancel`, when set, ends the discovery
// with what it found so far.
DiscoveryResult discover(DatagramLink& link, const AddressRange& range,
                         const DiscoverySettings& settings = {},
                         const std::function<void(const DiscoveredUnit&)>& found = {},
                         const std::atomic<bool>* cancel = nullptr);

// Identify at one address, asked as discover asks: the unit, or why there is none (no answer within
// the time-out, or the reason its answer was refused).
Result<Identity> identify_unit(DatagramLink& link, const Ipv4& address,
                               const DiscoverySettings& settings = {});

// One line for a person: address, serial number, MAC address, versions, the program that runs,
// then the image's CRC-32 and the address settings, or "not configured". `serial_width` pads the
// serial number so that the lines of a list keep their columns.
std::string unit_line(const DiscoveredUnit& unit, std::size_t serial_width = 0);

// One JSON object: address, serial, mac, firmware (null without a valid firmware), boot_loader,
// program ("application" or "boot_loader"), configured, image_crc (8 hex digits) and settings
// (ip_address, subnet_mask, gateway, DNet_ID; an empty object when not configured).
std::string unit_json(const DiscoveredUnit& unit);

// The CRC-32 as 8 upper-case hex digits.
std::string crc_text(std::uint32_t crc);

} // namespace qx::update
