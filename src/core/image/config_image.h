#pragma once
// The configuration image: the fixed 35072-byte layout that the converter's firmware reads from
// device address 0x60000. Request table, parameter block (with its checksum) and IP list, each
// serialised field by field, little-endian, so the bytes never depend on the compiler or the host.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_io.h"

namespace qx {

inline constexpr std::size_t kRequestCapacity = 1024;
inline constexpr std::size_t kIPListCapacity = 64;

inline constexpr std::size_t kRequestRecordSize = 32;
inline constexpr std::size_t kRequestTableSize = kRequestCapacity * kRequestRecordSize; // 0x8000
inline constexpr std::size_t kParamBlockSize = 0x800;
inline constexpr std::size_t kIPEntrySize = 4;
inline constexpr std::size_t kIPListSize = kIPListCapacity * kIPEntrySize; // 0x100

inline constexpr std::size_t kRequestTableOffset = 0x0000;
inline constexpr std::size_t kParamBlockOffset = kRequestTableOffset + kRequestTableSize; // 0x8000
inline constexpr std::size_t kIPListOffset = kParamBlockOffset + kParamBlockSize;         // 0x8800
inline constexpr std::size_t kImageSize = kIPListOffset + kIPListSize;                    // 0x8900 = 35072

// Where the firmware finds the sections once the updater has loaded bank.bin at 0x60000.
inline constexpr std::uint32_t kImageLoadAddress = 0x60000;
inline constexpr std::uint32_t kRequestTableDeviceAddress = 0x60000;
inline constexpr std::uint32_t kIPListDeviceAddress = 0x68800;

// The checksum sums the block's bytes before its own field.
inline constexpr std::size_t kChecksumOffset = 0x7FC;

// Room of the serialisation buffer (the image itself takes kImageSize of it).
inline constexpr std::size_t kImageBufferSize = 0x40000;

// Modbus function codes of a request record.
enum FunctionCode : std::uint8_t {
    FunctionNone = 0,
    FunctionReadCoils = 1,
    FunctionReadDiscreteInputs = 2,
    FunctionReadHoldingRegisters = 3,
    FunctionReadInputRegisters = 4,
    FunctionWriteSingleCoil = 5,
    FunctionWriteSingleRegister = 6,
    FunctionWriteMultipleCoils = 15,
    FunctionWriteMultipleRegisters = 16,
};

// Bits of RequestRecord::conversion_flags.
inline constexpr std::uint8_t kConversionLittleEndian = 0x01;
inline constexpr std::uint8_t kConversionFloat = 0x02;
inline constexpr std::uint8_t kConversionSigned = 0x04;

// Bits of RequestRecord::write_flags.
inline constexpr std::uint8_t kWriteOnChange = 0x01;
inline constexpr std::uint8_t kWriteSwap = 0x04;
inline constexpr std::uint8_t kWriteSwapW = 0x08;

// Operation codes 0..8: none, divide by 10..10000, multiply by 10..10000.
inline constexpr std::uint8_t kOperationCodeCount = 9;

// One request of the Modbus TCP master: 32 bytes in the file, fields in this order.
struct RequestRecord {
    std::uint16_t Position = 0;        // +0  first byte in the DeviceNet input/output area
    std::uint16_t Bit = 0;             // +2  start bit in that byte
    std::uint32_t PollTime = 0;        // +4
    std::uint8_t Slave_ID = 0;         // +8  Modbus unit identifier
    std::uint8_t function_code = 0;    // +9
    std::uint16_t Address = 0;         // +10 first Modbus address
    std::uint16_t NPoint = 0;          // +12 number of coils, inputs or registers
    std::uint16_t Port = 0;            // +14 TCP port of the slave
    std::uint32_t slave_ip = 0;        // +16 a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d
    std::uint32_t reserved = 0;        // +20
    std::uint32_t MaxError = 0;        // +24
    std::uint8_t operation_code = 0;   // +28
    std::uint8_t conversion_flags = 0; // +29 kConversion*
    std::uint8_t byte_count = 0;       // +30 read requests: data bytes of the response
    std::uint8_t write_flags = 0;      // +31 kWrite*

    bool operator==(const RequestRecord&) const = default;
};

// An IP list entry: the four octets in text order.
using IPEntry = std::array<std::uint8_t, 4>;

// The parameter block (2048 bytes). Reserved areas whose value is 0 have no field; they are
// always written as zeros.
struct ParamBlock {
    std::uint32_t baud_rate = 0;               // 0x000 DeviceNet baud rate in bit/s
    std::uint32_t reserved_00c = 0;            // 0x00C
    std::uint32_t node_address = 0;            // 0x01C DeviceNet node address
    std::array<std::uint8_t, 4> IP_Address{};  // 0x028 first octet first
    std::array<std::uint8_t, 4> subnet_mask{}; // 0x02C
    std::array<std::uint8_t, 4> gateway{};     // 0x030 255.255.255.255: no gateway
    std::uint16_t reserved_034 = 0;            // 0x034 (the updater's application port)
    std::uint16_t reserved_036 = 0;            // 0x036
    std::uint16_t reserved_038 = 0;            // 0x038
    std::uint16_t reserved_03a = 0;            // 0x03A
    std::uint32_t reserved_03c = 0;            // 0x03C
    std::uint32_t request_count = 0;           // 0x048 records in use
    std::uint32_t request_table_address = 0;   // 0x04C
    std::uint32_t input_size = 0;              // 0x074 DeviceNet input bytes
    std::uint32_t output_size = 0;             // 0x078 DeviceNet output bytes
    std::uint32_t input_size_copy = 0;         // 0x1A8
    std::uint32_t output_size_copy = 0;        // 0x1AC
    std::uint32_t reserved_268 = 0;            // 0x268
    std::uint8_t error_check = 0;              // 0x278 Modbus error check enabled, 1 or 0
    std::uint8_t ip_list_count = 0;            // 0x279 IP list entries in use
    std::uint16_t start_address = 0;           // 0x27A DeviceNet start address of the error report
    std::uint32_t ip_list_address = 0;         // 0x27C
    std::uint32_t checksum = 0;                // 0x7FC sum of block bytes 0x000..0x7FB

    bool operator==(const ParamBlock&) const = default;
};

// The image as the compiler fills it, and the buffer it is serialised into.
class ConfigImage {
public:
    ConfigImage();

    ParamBlock param;
    std::array<RequestRecord, kRequestCapacity> requests{};
    std::array<IPEntry, kIPListCapacity> ip_list{};

    // Every parameter block field to its reset value, checksum 0.
    void Reset_Param();
    void Clear_Requests();
    void Clear_IP_List();

    // Each appends its section to the buffer at `length` and returns the new length. A section
    // that would not fit is not written and `length` comes back unchanged.
    std::size_t Put_Requests(std::size_t length);
    // Computes and stores the checksum first, then appends the block.
    std::size_t Put_Param(std::size_t length);
    std::size_t Put_IP_List(std::size_t length);

    // Put_Requests, Put_Param, Put_IP_List from length 0; length() is then kImageSize.
    void serialise();

    // Clears the serialised bytes, so that a stopped build can never be saved.
    void discard_serialised() { length_ = 0; }

    // The serialised image (the first length() bytes of the buffer).
    std::string_view bytes() const;
    std::size_t length() const { return length_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t length_ = 0;
};

// Sum of block bytes 0x000..0x7FB of a serialised parameter block (at least 0x7FC bytes).
std::uint32_t param_checksum(const std::uint8_t* block);

// The 32 bytes of one record, and its reading back (`bytes` holds at least 32 bytes).
void serialise_request(const RequestRecord& record, std::uint8_t* bytes);
RequestRecord deserialise_request(const std::uint8_t* bytes);

// The serialised image written as <conf_folder>/bin/bank.bin through the atomic save; the bin
// folder is created when missing. Only a complete image (kImageSize bytes) is written. A bin that is
// a symbolic link leading out of the configuration folder, or nowhere, is refused.
Status Save_Bin(const ConfigImage& image, const std::filesystem::path& conf_folder);

// Where Save_Bin writes.
std::filesystem::path bank_bin_path(const std::filesystem::path& conf_folder);

// A bank.bin read back for inspection. The image is never read back to be compiled.
struct DecodedImage {
    ParamBlock param;
    std::array<RequestRecord, kRequestCapacity> requests{};
    std::array<IPEntry, kIPListCapacity> ip_list{};
    std::uint32_t computed_checksum = 0; // from the block's bytes, to compare with param.checksum
    bool checksum_matches() const { return computed_checksum == param.checksum; }
};

// Decodes exactly kImageSize bytes; any other size fails with the reason.
Result<DecodedImage> decode_image(std::string_view bytes);

} // namespace qx
