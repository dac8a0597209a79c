#pragma once
// The packets between the updater and the converter over UDP (docs/update-protocol.md). Every
// field is little-endian and written byte by byte, so the layout never depends on the host.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"

namespace qx {
struct ParamBlock;
}

namespace qx::update {

inline constexpr std::array<std::uint8_t, 4> kMagic{'Q', 'X', 'U', 'P'};
inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kCrcSize = 4;
// Data bytes in one Data request or Read answer.
inline constexpr std::size_t kMaxData = 1024;
// The longest payload: a Read answer (status word, address, data).
inline constexpr std::size_t kMaxPayload = 8 + kMaxData;
inline constexpr std::size_t kMaxPacket = kHeaderSize + kMaxPayload + kCrcSize;

// Requests; an answer's type is its request's type with kAnswerFlag set.
enum class Command : std::uint8_t {
    GoToBoot = 0x01,   // application port
    Unlock = 0x02,     // command port
    Erase = 0x03,      // command port
    WriteBegin = 0x04, // command port
    Data = 0x05,       // data port
    Commit = 0x06,     // command port
    Read = 0x07,       // data port
    WriteCss = 0x08,   // command port
    GoToApp = 0x09,    // command port
    Identify = 0x0A,   // application port
};
inline constexpr std::uint8_t kAnswerFlag = 0x80;

const char* command_name(Command command);
bool is_command(std::uint8_t type);

// The first byte of every answer's payload.
enum class AnswerStatus : std::uint8_t {
    Ok = 0,
    BadRequest = 1,        // unknown type, wrong payload length or value
    ProtectionRefused = 2, // wrong protection address or code
    Locked = 3,            // no Unlock from this peer yet
    OutsideArea = 4,       // address or length outside the bank's area
    ProtectedArea = 5,     // the range touches the boot loader, records or protection area
    OutOfOrder = 6,        // Data not at the next address; the answer tells the next address
    VerifyMismatch = 7,    // the CRC-32 of the written range differs; the answer tells the device's
    CssRefused = 8,        // no verified write of that bank in this session, or wrong CSS address
    NoApplication = 9,     // GoToApp without a valid firmware
    NoTransfer = 10,       // Data or Commit without a matching WriteBegin
    // Commit of a configuration whose CRC-32 matched, but which the device's own checks refuse; the
    // answer tells why in short ASCII text (refusal_text).
    ImageRefused = 11,
};
const char* answer_status_text(AnswerStatus status);

struct Packet {
    std::uint8_t type = 0;
    std::uint16_t sequence = 0;
    std::vector<std::uint8_t> payload;
    bool operator==(const Packet&) const = default;
};

// Header, payload and CRC-32. A payload longer than kMaxPayload is cut to it (callers never
// build one).
std::vector<std::uint8_t> encode_packet(const Packet& packet);

enum class DecodeError {
    None,
    TooShort, // fewer bytes than header and CRC
    BadMagic,
    BadVersion,
    BadLength,       // the length field disagrees with the datagram's size, or exceeds kMaxPayload
    ReservedNotZero, // header bytes 10..11
    BadCrc,
};
const char* decode_error_text(DecodeError error);

// Checks everything before trusting anything: the packet is filled only on DecodeError::None.
DecodeError decode_packet(std::span<const std::uint8_t> bytes, Packet& packet);

// Little-endian building blocks.
class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v);
    ByteWriter& u16(std::uint16_t v);
    ByteWriter& u32(std::uint32_t v);
    ByteWriter& bytes(std::span<const std::uint8_t> v);
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
    // Each returns false (and leaves the value) when too few bytes remain.
    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    std::span<const std::uint8_t> rest() const { return in_.subspan(pos_); }
    std::size_t remaining() const { return in_.size() - pos_; }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

// Request payloads. Each encode gives the exact bytes; each decode accepts exactly that length
// (Data: a header and 1..kMaxData bytes) and gives nothing otherwise.
struct UnlockRequest {
    std::uint32_t protection_address = 0;
    std::uint8_t protection_code = 0;
    bool operator==(const UnlockRequest&) const = default;
};
struct AreaRequest { // Erase and WriteBegin (crc unused by Erase, sent as 0)
    std::uint8_t bank = 0;
    std::uint8_t memory = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    bool operator==(const AreaRequest&) const = default;
};
struct DataRequest {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const DataRequest&) const = default;
};
struct CommitRequest {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    bool operator==(const CommitRequest&) const = default;
};
struct ReadRequest {
    std::uint32_t address = 0;
    std::uint16_t length = 0;
    bool operator==(const ReadRequest&) const = default;
};
struct CssRequest {
    std::uint32_t address = 0;
    std::uint8_t command = 0;
    bool operator==(const CssRequest&) const = default;
};

std::vector<std::uint8_t> encode(const UnlockRequest& r);
std::vector<std::uint8_t> encode(const AreaRequest& r);
std::vector<std::uint8_t> encode(const DataRequest& r);
std::vector<std::uint8_t> encode(const CommitRequest& r);
std::vector<std::uint8_t> encode(const ReadRequest& r);
std::vector<std::uint8_t> encode(const CssRequest& r);

std::optional<UnlockRequest> decode_unlock(std::span<const std::uint8_t> payload);
std::optional<AreaRequest> decode_area(std::span<const std::uint8_t> payload);
std::optional<DataRequest> decode_data(std::span<const std::uint8_t> payload);
std::optional<CommitRequest> decode_commit(std::span<const std::uint8_t> payload);
std::optional<ReadRequest> decode_read(std::span<const std::uint8_t> payload);
std::optional<CssRequest> decode_css(std::span<const std::uint8_t> payload);

// An answer's payload: status, three reserved zero bytes, then the command's data.
struct Answer {
    AnswerStatus status = AnswerStatus::Ok;
    std::vector<std::uint8_t> data;
    bool operator==(const Answer&) const = default;
};
std::vector<std::uint8_t> encode(const Answer& a);
std::optional<Answer> decode_answer(std::span<const std::uint8_t> payload);

// Answer data of Unlock.
struct DeviceInfo {
    std::uint16_t boot_version = 0;
    std::uint16_t max_data = 0;
    std::uint32_t flash_size = 0;
    std::uint8_t firmware_valid = 0;
    std::uint8_t configuration_valid = 0;
    bool operator==(const DeviceInfo&) const = default;
};
std::vector<std::uint8_t> encode(const DeviceInfo& d);
std::optional<DeviceInfo> decode_device_info(std::span<const std::uint8_t> data);

// Answer data of WriteBegin, Data (the next address to send), Commit and VerifyMismatch (the
// device's CRC-32), OutOfOrder (the next address): one u32.
std::vector<std::uint8_t> encode_u32(std::uint32_t v);
std::optional<std::uint32_t> decode_u32(std::span<const std::uint8_t> data);

// Answer data of ImageRefused: why, in printable ASCII, at most kMaxRefusalText bytes. encode cuts a
// longer text and puts '?' for any other byte; decode does the same with what arrived, so a device's
// text is always safe to show.
inline constexpr std::size_t kMaxRefusalText = 200;
std::vector<std::uint8_t> encode_refusal_text(std::string_view why);
std::string decode_refusal_text(std::span<const std::uint8_t> data);

// The record the device writes at a CSS address (20 bytes).
inline constexpr std::uint32_t kCssMagic = 0x31535343; // "CSS1"
struct CssRecord {
    std::uint8_t command = 0;
    std::uint8_t bank = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    bool operator==(const CssRecord&) const = default;
};
inline constexpr std::size_t kCssRecordSize = 20;
std::vector<std::uint8_t> encode(const CssRecord& r);
std::optional<CssRecord> decode_css_record(std::span<const std::uint8_t> bytes);

// ---- Identify -----------------------------------------------------------------------------------

// Answer data of Identify: kIdentityFixedSize bytes, then a serial number of 1..kMaxSerialLength
// characters.
inline constexpr std::size_t kIdentityFixedSize = 34;
inline constexpr std::size_t kMaxSerialLength = 32;

enum class RunningProgram : std::uint8_t { Application = 0, BootLoader = 1 };

// The configuration's own address settings as the unit holds them: its parameter block's IP address,
// subnet mask and gateway (255.255.255.255: none), and DNet_ID (the DeviceNet node address).
struct AddressSettings {
    std::array<std::uint8_t, 4> ip_address{};
    std::array<std::uint8_t, 4> subnet_mask{};
    std::array<std::uint8_t, 4> gateway{};
    std::uint8_t dnet_id = 0;
    bool operator==(const AddressSettings&) const = default;
};

// The settings a configuration image's parameter block gives (DNet_ID cut to a byte).
AddressSettings address_settings(const ParamBlock& param);

struct Identity {
    std::string serial;
    std::array<std::uint8_t, 6> mac{};
    RunningProgram program = RunningProgram::Application;
    bool firmware_valid = false;
    std::uint16_t firmware_version = 0; // major in the high byte; 0 when the firmware is not valid
    std::uint16_t boot_loader_version = 0;
    bool configuration_valid = false;
    std::uint32_t image_crc = 0; // of the configuration image; 0 when it is not valid
    AddressSettings settings;    // all 0 when the configuration is not valid
    bool operator==(const Identity&) const = default;
};

// Letters, digits, '-' and '_', 1..kMaxSerialLength of them: what a serial number may hold.
bool is_serial_number(std::string_view text);

// The answer data, field by field. A serial longer than kMaxSerialLength is cut (callers never give
// one).
std::vector<std::uint8_t> encode(const Identity& identity);
// Answer data taken only when every field holds what the protocol allows; otherwise the reason.
Result<Identity> decode_identity(std::span<const std::uint8_t> data);
// A whole answer payload of Identify: its status word (Ok, reserved bytes 0), then decode_identity.
Result<Identity> decode_identify_answer(std::span<const std::uint8_t> payload);

// "1.02" for 0x0102.
std::string version_text(std::uint16_t version);
// "02-51-58-00-00-01".
std::string mac_text(const std::array<std::uint8_t, 6>& mac);

} // namespace qx::update
