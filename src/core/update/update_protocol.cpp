/*
 * Turns protocol values into bytes and back. It gives names and texts for commands, answer
 * statuses and decode errors, and provides a little-endian ByteWriter and a ByteReader that checks
 * its bounds. Packets are framed with a header and a trailing CRC-32, and there are payload
 * layouts for each request, the answer, device information, CSS records, refusal texts and the
 * Identify answer. Encoders build bytes with ByteWriter; decoders read them back with ByteReader
 * and return nullopt or a refused Status when sizes do not fit. The Identify decoder also checks
 * every field. decode_packet checks the frame before any payload decoder sees the bytes.
 */
#include "core/update/update_protocol.h"

#include <algorithm>
#include <cstdio>

#include "core/image/config_image.h"
#include "core/update/crc32.h"

namespace qx::update {

// These names are for messages; a value outside the enum falls through to "unknown".
const char* command_name(Command command) {
    switch (command) {
    case Command::GoToBoot:
        return "GoToBoot";
    case Command::Unlock:
        return "Unlock";
    case Command::Erase:
        return "Erase";
    case Command::WriteBegin:
        return "WriteBegin";
    case Command::Data:
        return "Data";
    case Command::Commit:
        return "Commit";
    case Command::Read:
        return "Read";
    case Command::WriteCss:
        return "WriteCss";
    case Command::GoToApp:
        return "GoToApp";
    case Command::Identify:
        return "Identify";
    }
    return "unknown";
}

// Every byte from GoToBoot's code to Identify's code counts as a command, whatever codes lie
// between them.
bool is_command(std::uint8_t type) {
    return type >= static_cast<std::uint8_t>(Command::GoToBoot) &&
           type <= static_cast<std::uint8_t>(Command::Identify);
}

// The texts finish a sentence about the answer. A status byte outside the enum can occur, since
// decode_answer casts any byte, and it gets the last text.
const char* answer_status_text(AnswerStatus status) {
    switch (status) {
    case AnswerStatus::Ok:
        return "done";
    case AnswerStatus::BadRequest:
        return "the device did not understand the request";
    case AnswerStatus::ProtectionRefused:
        return "the device refused the protection code";
    case AnswerStatus::Locked:
        return "the device is locked (no accepted protection code)";
    case AnswerStatus::OutsideArea:
        return "the address range lies outside the memory area of its bank";
    case AnswerStatus::ProtectedArea:
        return "the address range touches a protected area";
    case AnswerStatus::OutOfOrder:
        return "the data did not come at the address the device expected";
    case AnswerStatus::VerifyMismatch:
        return "the device's CRC-32 of the written memory differs from the file's";
    case AnswerStatus::CssRefused:
        return "the device refused the CSS write (no verified write of that area in this session)";
    case AnswerStatus::NoApplication:
        return "the device holds no valid firmware to start";
    case AnswerStatus::NoTransfer:
        return "the device has no transfer open for that range";
    case AnswerStatus::ImageRefused:
        return "the device refused the configuration image";
    }
    return "unknown answer status";
}

const char* decode_error_text(DecodeError error) {
    switch (error) {
    case DecodeError::None:
        return "good";
    case DecodeError::TooShort:
        return "shorter than header and CRC";
    case DecodeError::BadMagic:
        return "not a QXUP packet";
    case DecodeError::BadVersion:
        return "unknown protocol version";
    case DecodeError::BadLength:
        return "length field does not match the packet";
    case DecodeError::ReservedNotZero:
        return "reserved header bytes not zero";
    case DecodeError::BadCrc:
        return "CRC-32 mismatch";
    }
    return "unknown";
}

ByteWriter& ByteWriter::u8(std::uint8_t v) {
    out_.push_back(v);
    return *this;
}
// Low byte first: 0x1234 is written as 34 12.
ByteWriter& ByteWriter::u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}
// Four bytes, least significant first: 0x11223344 is written as 44 33 22 11.
ByteWriter& ByteWriter::u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out_.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
}
ByteWriter& ByteWriter::bytes(std::span<const std::uint8_t> v) {
    out_.insert(out_.end(), v.begin(), v.end());
    return *this;
}

// Each read fails when too few bytes remain and leaves the position where it was, so a chain of
// reads joined with || stops at the first shortfall.
bool ByteReader::u8(std::uint8_t& v) {
    if (remaining() < 1)
        return false;
    v = in_[pos_++];
    return true;
}
bool ByteReader::u16(std::uint16_t& v) {
    if (remaining() < 2)
        return false;
    // in_[pos_] is the low byte, mirroring ByteWriter::u16.
    v = static_cast<std::uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}
bool ByteReader::u32(std::uint32_t& v) {
    if (remaining() < 4)
        return false;
    v = 0;
    // The value is built from the highest byte down: the bytes 44 33 22 11 give 0x11223344.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | in_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return true;
}

std::vector<std::uint8_t> encode_packet(const Packet& packet) {
    // A payload longer than kMaxPayload is cut to kMaxPayload bytes, so the length field always
    // matches the bytes that are sent.
    const std::size_t length = std::min(packet.payload.size(), kMaxPayload);
    ByteWriter w;
    // Header order is magic, version, type, sequence, payload length, then a zero reserved word;
    // decode_packet reads the same fields in the same order.
    w.bytes(kMagic).u8(kProtocolVersion).u8(packet.type).u16(packet.sequence);
    w.u16(static_cast<std::uint16_t>(length)).u16(0);
    w.bytes(std::span(packet.payload).first(length));
    std::vector<std::uint8_t> out = w.take();
    // The CRC-32 covers the header and payload and is appended low byte first, which is how
    // decode_packet reads the stored value.
    const std::uint32_t crc = crc32(out);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
    return out;
}

DecodeError decode_packet(std::span<const std::uint8_t> bytes, Packet& packet) {
    // The checks run in this order: size, magic, version, length, reserved, CRC. The first failure
    // is returned, and `packet` is changed only when every check passes.
    if (bytes.size() < kHeaderSize + kCrcSize)
        return DecodeError::TooShort;
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return DecodeError::BadMagic;
    // The four bytes skipped are the magic just compared.
    ByteReader r(bytes.subspan(4));
    std::uint8_t version = 0, type = 0;
    std::uint16_t sequence = 0, length = 0, reserved = 0;
    r.u8(version);
    r.u8(type);
    r.u16(sequence);
    r.u16(length);
    r.u16(reserved);
    if (version != kProtocolVersion)
        return DecodeError::BadVersion;
    // The datagram must be exactly header, declared payload and CRC. With a length field of 10, it
    // must be kHeaderSize + 10 + kCrcSize bytes; one byte more or less is BadLength.
    if (length > kMaxPayload || bytes.size() != kHeaderSize + length + kCrcSize)
        return DecodeError::BadLength;
    if (reserved != 0)
        return DecodeError::ReservedNotZero;
    const std::size_t covered = kHeaderSize + length;
    std::uint32_t stored = 0;
    // The stored CRC sits right after the covered bytes.
    ByteReader(bytes.subspan(covered)).u32(stored);
    if (crc32(bytes.first(covered)) != stored)
        return DecodeError::BadCrc;
    packet.type = type;
    packet.sequence = sequence;
    // Only the payload is kept; the header fields go into type and sequence, and the CRC is
    // dropped.
    packet.payload.assign(bytes.begin() + kHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(covered));
    return DecodeError::None;
}

std::vector<std::uint8_t> encode(const UnlockRequest& r) {
    // This is 8 bytes: the address, the code, then three zero pad bytes, which is the size
    // decode_unlock demands.
    return ByteWriter().u32(r.protection_address).u8(r.protection_code).u8(0).u16(0).take();
}
std::vector<std::uint8_t> encode(const AreaRequest& r) {
    // This is 16 bytes: bank, memory, a zero pad word, start, length and CRC, which is the size
    // decode_area demands.
    return ByteWriter().u8(r.bank).u8(r.memory).u16(0).u32(r.start).u32(r.length).u32(r.crc).take();
}
std::vector<std::uint8_t> encode(const DataRequest& r) {
    // A 4-byte address is followed by the data as given. No limit is applied here, while
    // decode_data accepts at most kMaxData data bytes.
    return ByteWriter().u32(r.address).bytes(r.data).take();
}
std::vector<std::uint8_t> encode(const CommitRequest& r) {
    return ByteWriter().u32(r.start).u32(r.length).u32(r.crc).take();
}
std::vector<std::uint8_t> encode(const ReadRequest& r) {
    // The length is 16 bits, so one read asks for at most 65535 bytes.
    return ByteWriter().u32(r.address).u16(r.length).u16(0).take();
}
std::vector<std::uint8_t> encode(const CssRequest& r) {
    return ByteWriter().u32(r.address).u8(r.command).u8(0).u16(0).take();
}

std::optional<UnlockRequest> decode_unlock(std::span<const std::uint8_t> payload) {
    UnlockRequest r;
    ByteReader in(payload);
    std::uint8_t pad8 = 0;
    std::uint16_t pad16 = 0;
    // Each request decoder demands the exact size of its layout, so a payload with extra bytes is
    // rejected. The pad fields are read only to step past them.
    if (payload.size() != 8 || !in.u32(r.protection_address) || !in.u8(r.protection_code) || !in.u8(pad8) ||
        !in.u16(pad16))
        return std::nullopt;
    return r;
}
std::optional<AreaRequest> decode_area(std::span<const std::uint8_t> payload) {
    AreaRequest r;
    ByteReader in(payload);
    std::uint16_t pad = 0;
    if (payload.size() != 16 || !in.u8(r.bank) || !in.u8(r.memory) || !in.u16(pad) || !in.u32(r.start) ||
        !in.u32(r.length) || !in.u32(r.crc))
        return std::nullopt;
    return r;
}
std::optional<DataRequest> decode_data(std::span<const std::uint8_t> payload) {
    DataRequest r;
    ByteReader in(payload);
    // A Data payload carries at least one data byte and at most kMaxData: a 5-byte payload carries
    // one byte for `address`.
    if (payload.size() < 5 || payload.size() > 4 + kMaxData || !in.u32(r.address))
        return std::nullopt;
    r.data.assign(in.rest().begin(), in.rest().end());
    return r;
}
std::optional<CommitRequest> decode_commit(std::span<const std::uint8_t> payload) {
    CommitRequest r;
    ByteReader in(payload);
    if (payload.size() != 12 || !in.u32(r.start) || !in.u32(r.length) || !in.u32(r.crc))
        return std::nullopt;
    return r;
}
std::optional<ReadRequest> decode_read(std::span<const std::uint8_t> payload) {
    ReadRequest r;
    ByteReader in(payload);
    std::uint16_t pad = 0;
    if (payload.size() != 8 || !in.u32(r.address) || !in.u16(r.length) || !in.u16(pad))
        return std::nullopt;
    return r;
}
std::optional<CssRequest> decode_css(std::span<const std::uint8_t> payload) {
    CssRequest r;
    ByteReader in(payload);
    std::uint8_t pad8 = 0;
    std::uint16_t pad16 = 0;
    if (payload.size() != 8 || !in.u32(r.address) || !in.u8(r.command) || !in.u8(pad8) || !in.u16(pad16))
        return std::nullopt;
    return r;
}

std::vector<std::uint8_t> encode(const Answer& a) {
    return ByteWriter().u8(static_cast<std::uint8_t>(a.status)).u8(0).u16(0).bytes(a.data).take();
}
std::optional<Answer> decode_answer(std::span<const std::uint8_t> payload) {
    // The first byte is the status and the next three are a reserved word that is skipped; the
    // rest is the answer's data. A status byte outside the enum is kept as it is.
    if (payload.size() < 4)
        return std::nullopt;
    Answer a;
    a.status = static_cast<AnswerStatus>(payload[0]);
    a.data.assign(payload.begin() + 4, payload.end());
    return a;
}

std::vector<std::uint8_t> encode(const DeviceInfo& d) {
    // This is 12 bytes, the size decode_device_info demands. The two flags travel as single bytes.
    return ByteWriter()
        .u16(d.boot_version)
        .u16(d.max_data)
        .u32(d.flash_size)
        .u8(d.firmware_valid)
        .u8(d.configuration_valid)
        .u16(0)
        .take();
}
std::optional<DeviceInfo> decode_device_info(std::span<const std::uint8_t> data) {
    DeviceInfo d;
    ByteReader in(data);
    if (data.size() != 12 || !in.u16(d.boot_version) || !in.u16(d.max_data) || !in.u32(d.flash_size) ||
        !in.u8(d.firmware_valid) || !in.u8(d.configuration_valid))
        return std::nullopt;
    return d;
}

std::vector<std::uint8_t> encode_u32(std::uint32_t v) {
    return ByteWriter().u32(v).take();
}
std::optional<std::uint32_t> decode_u32(std::span<const std::uint8_t> data) {
    std::uint32_t v = 0;
    if (data.size() != 4 || !ByteReader(data).u32(v))
        return std::nullopt;
    return v;
}

namespace {

char shown_char(unsigned char c) {
    // Printable ASCII (0x20 to 0x7E) is kept and every other byte becomes '?', so a refusal text
    // holds no control characters.
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
}

} // namespace

std::vector<std::uint8_t> encode_refusal_text(std::string_view why) {
    std::vector<std::uint8_t> out;
    // The text is cut to kMaxRefusalText characters before its bytes are made.
    for (const char c : why.substr(0, kMaxRefusalText))
        out.push_back(static_cast<std::uint8_t>(shown_char(static_cast<unsigned char>(c))));
    return out;
}

std::string decode_refusal_text(std::span<const std::uint8_t> data) {
    std::string out;
    // The receiving side applies the same cut and cleaning, so a longer or binary text from a
    // device shows as at most kMaxRefusalText printable characters.
    for (const std::uint8_t c : data.first(std::min(data.size(), kMaxRefusalText)))
        out += shown_char(c);
    return out;
}

std::vector<std::uint8_t> encode(const CssRecord& r) {
    // The layout is the magic word, command, bank, a zero pad word, start, length and CRC.
    return ByteWriter()
        .u32(kCssMagic)
        .u8(r.command)
        .u8(r.bank)
        .u16(0)
        .u32(r.start)
        .u32(r.length)
        .u32(r.crc)
        .take();
}
std::optional<CssRecord> decode_css_record(std::span<const std::uint8_t> bytes) {
    CssRecord r;
    ByteReader in(bytes);
    std::uint32_t magic = 0;
    std::uint16_t pad = 0;
    // The size only has to be at least kCssRecordSize, so a record can be read from the front of a
    // longer area. A wrong magic word gives nullopt.
    if (bytes.size() < kCssRecordSize || !in.u32(magic) || magic != kCssMagic || !in.u8(r.command) ||
        !in.u8(r.bank) || !in.u16(pad) || !in.u32(r.start) || !in.u32(r.length) || !in.u32(r.crc))
        return std::nullopt;
    return r;
}

// ---- Identify -----------------------------------------------------------------------------------

namespace {

bool is_serial_char(std::uint8_t c) {
    // Only letters, digits, '-' and '_' are allowed; is_serial_number and decode_identity both use
    // this rule.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool all_zero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string hex_byte(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

Status refused(const std::string& why) {
    return Status::failure("the Identify answer is refused: " + why);
}

// A flag byte: 0 or 1, else the reason.
std::string flag_fault(const char* name, std::uint8_t value) {
    // An empty string means the flag is fine, and callers test for empty.
    return value > 1 ? std::string(name) + " is " + std::to_string(value) + ", neither 0 nor 1"
                     : std::string();
}

} // namespace

AddressSettings address_settings(const ParamBlock& param) {
    // node_address is capped at 255: 300 becomes 0xFF instead of wrapping to 44.
    return {param.IP_Address, param.subnet_mask, param.gateway,
            static_cast<std::uint8_t>(std::min<std::uint32_t>(param.node_address, 0xFF))};
}

bool is_serial_number(std::string_view text) {
    // A serial that is empty, longer than kMaxSerialLength, or holds any other character fails.
    return !text.empty() && text.size() <= kMaxSerialLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return is_serial_char(static_cast<std::uint8_t>(c)); });
}

std::vector<std::uint8_t> encode(const Identity& id) {
    // A serial longer than kMaxSerialLength is cut. Its length is the last byte of the fixed part,
    // which decode_identity reads at kIdentityFixedSize - 1, and the serial bytes follow it.
    const std::string_view serial = std::string_view(id.serial).substr(0, kMaxSerialLength);
    ByteWriter w;
    w.u8(static_cast<std::uint8_t>(id.program))
        .u8(id.firmware_valid ? 1 : 0)
        .u8(id.configuration_valid ? 1 : 0)
        .u8(0)
        .bytes(id.mac)
        .u16(0)
        .u16(id.firmware_version)
        .u16(id.boot_loader_version)
        .u32(id.image_crc)
        .bytes(id.settings.ip_address)
        .bytes(id.settings.subnet_mask)
        .bytes(id.settings.gateway)
        .u8(id.settings.dnet_id)
        .u8(static_cast<std::uint8_t>(serial.size()));
    return w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(serial.data()), serial.size())).take();
}

Result<Identity> decode_identity(std::span<const std::uint8_t> data) {
    // The shortest valid data is the fixed part plus one serial byte, because the serial length
    // must be at least 1.
    if (data.size() < kIdentityFixedSize + 1)
        return refused("short: " + std::to_string(data.size()) + " bytes of data, the shortest holds " +
                       std::to_string(kIdentityFixedSize + 1));
    // The serial's length byte is the last byte of the fixed part.
    const std::size_t length = data[kIdentityFixedSize - 1];
    if (length == 0 || length > kMaxSerialLength)
        return refused("serial length " + std::to_string(length) + ", must be 1.." +
                       std::to_string(kMaxSerialLength));
    // The size must be exact: with a serial length of 8, the data must be kIdentityFixedSize + 8
    // bytes, otherwise it is refused as short or oversized.
    if (data.size() != kIdentityFixedSize + length)
        return refused(std::string(data.size() < kIdentityFixedSize + length ? "short" : "oversized") + ": " +
                       std::to_string(data.size()) + " bytes of data, a serial of " + std::to_string(length) +
                       " makes " + std::to_string(kIdentityFixedSize + length));
    Identity id;
    ByteReader in(data);
    std::uint8_t program = 0, firmware = 0, configuration = 0, reserved8 = 0;
    std::uint16_t reserved16 = 0;
    // Reads a fixed-size byte array one byte at a time, in address order.
    const auto octets = [&in](auto& out) {
        for (std::uint8_t& b : out)
            in.u8(b);
    };
    in.u8(program);
    in.u8(firmware);
    in.u8(configuration);
    in.u8(reserved8);
    octets(id.mac);
    in.u16(reserved16);
    in.u16(id.firmware_version);
    in.u16(id.boot_loader_version);
    in.u32(id.image_crc);
    octets(id.settings.ip_address);
    octets(id.settings.subnet_mask);
    octets(id.settings.gateway);
    in.u8(id.settings.dnet_id);
    // The serial is taken as it stands here and checked one character at a time below.
    id.serial.assign(data.begin() + kIdentityFixedSize, data.end());

    // Value checks start only after every field is read; the first check that fails gives the
    // reason.
    if (program > 1)
        return refused("program " + std::to_string(program) +
                       " is neither 0 (application) nor 1 (boot loader)");
    for (const std::string& fault :
         {flag_fault("firmware valid", firmware), flag_fault("configuration valid", configuration)})
        if (!fault.empty())
            return refused(fault);
    if (reserved8 != 0 || reserved16 != 0)
        return refused("reserved bytes are not 0");
    // The position in the message counts from 1: a bad first byte is reported "at 1".
    for (std::size_t i = 0; i < length; ++i)
        if (!is_serial_char(data[kIdentityFixedSize + i]))
            return refused("the serial number holds the byte " + hex_byte(data[kIdentityFixedSize + i]) +
                           " at " + std::to_string(i + 1) + ", not a letter, digit, '-' or '_'");
    id.program = static_cast<RunningProgram>(program);
    id.firmware_valid = firmware == 1;
    id.configuration_valid = configuration == 1;
    // These rules tie fields together: the application cannot run from a firmware that is not
    // valid, and a firmware or configuration that is not valid must report zero for its version,
    // CRC-32 and addresses.
    if (id.program == RunningProgram::Application && !id.firmware_valid)
        return refused("the application runs, but the firmware is said not to be valid");
    if (!id.firmware_valid && id.firmware_version != 0)
        return refused("firmware version " + version_text(id.firmware_version) +
                       " of a firmware that is not valid (must be 0)");
    if (!id.configuration_valid && (id.image_crc != 0 || id.settings != AddressSettings{}))
        return refused("no valid configuration, yet an image CRC-32, addresses or DNet_ID that are not 0");
    if (id.settings.dnet_id > 63)
        return refused("DNet_ID " + std::to_string(id.settings.dnet_id) + " is outside 0..63");
    return id;
}

Result<Identity> decode_identify_answer(std::span<const std::uint8_t> payload) {
    // The payload opens with a status word: a status byte, then three reserved bytes that must be
    // zero. Only an Ok status reaches decode_identity, so the data of a refusal is never read as
    // an identity.
    if (payload.size() < 4)
        return refused("short: " + std::to_string(payload.size()) + " bytes, fewer than its status word");
    if (!all_zero(payload.subspan(1, 3)))
        return refused("reserved bytes of the status word are not 0");
    const auto status = static_cast<AnswerStatus>(payload[0]);
    if (status != AnswerStatus::Ok)
        return refused("status " + std::to_string(payload[0]) + ": " + answer_status_text(status));
    return decode_identity(payload.subspan(4));
}

std::string version_text(std::uint16_t version) {
    char text[16];
    // The high byte is the major number and the low byte the minor, shown as two digits: 0x0105
    // becomes "1.05".
    std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(version >> 8),
                  static_cast<unsigned>(version & 0xFF));
    return text;
}

std::string mac_text(const std::array<std::uint8_t, 6>& mac) {
    char text[24];
    // Six bytes become upper-case hex pairs joined by '-'; the 17 characters and the terminator
    // fit in 24.
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

} // namespace qx::update
