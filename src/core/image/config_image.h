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

#include "common/file_io.h"

namespace qx {

inline constexpr std::size_t Request_Capacity = 1024;
inline constexpr std::size_t IP_List_Capacity = 64;

inline constexpr std::size_t Request_Record_Size = 32;
inline constexpr std::size_t Request_Table_Size = Request_Capacity * Request_Record_Size; // 0x8000
inline constexpr std::size_t Param_Block_Size = 0x800;
inline constexpr std::size_t IP_Entry_Size = 4;
inline constexpr std::size_t IP_List_Size = IP_List_Capacity * IP_Entry_Size; // 0x100

inline constexpr std::size_t Request_Table_Offset = 0x0000;
inline constexpr std::size_t Param_Block_Offset = Request_Table_Offset + Request_Table_Size; // 0x8000
inline constexpr std::size_t IP_List_Offset = Param_Block_Offset + Param_Block_Size;        // 0x8800
inline constexpr std::size_t Image_Size = IP_List_Offset + IP_List_Size;                    // 0x8900 = 35072

// Where the firmware finds the sections once the updater has loaded bank.bin at 0x60000.
inline constexpr std::uint32_t Image_Load_Address = 0x60000;
inline constexpr std::uint32_t Request_Table_Device_Address = 0x60000;
inline constexpr std::uint32_t IP_List_Device_Address = 0x68800;

// The checksum sums the block's bytes before its own field.
inline constexpr std::size_t Checksum_Offset = 0x7FC;

// Room of the serialisation buffer (the image itself takes Image_Size of it).
inline constexpr std::size_t Image_Buffer_Size = 0x40000;

// Modbus function codes of a request record.
enum Function_Code : std::uint8_t {
    Function_None = 0,
    Function_Read_Coils = 1,
    Function_Read_Discrete_Inputs = 2,
    Function_Read_Holding_Registers = 3,
    Function_Read_Input_Registers = 4,
    Function_Write_Single_Coil = 5,
    Function_Write_Single_Register = 6,
    Function_Write_Multiple_Coils = 15,
    Function_Write_Multiple_Registers = 16,
};

// Bits of Request_Record::Conversion_Flags.
inline constexpr std::uint8_t Conversion_Little_Endian = 0x01;
inline constexpr std::uint8_t Conversion_Float = 0x02;
inline constexpr std::uint8_t Conversion_Signed = 0x04;

// Bits of Request_Record::Write_Flags.
inline constexpr std::uint8_t Write_On_Change = 0x01;
inline constexpr std::uint8_t Write_Swap = 0x04;
inline constexpr std::uint8_t Write_Swap_W = 0x08;

// Operation codes 0..8: none, divide by 10..10000, multiply by 10..10000.
inline constexpr std::uint8_t Operation_Code_Count = 9;

// One request of the Modbus TCP master: 32 bytes in the file, fields in this order.
struct Request_Record {
    std::uint16_t Position = 0;        // +0  first byte in the DeviceNet input/output area
    std::uint16_t Bit = 0;             // +2  start bit in that byte
    std::uint32_t PollTime = 0;        // +4
    std::uint8_t Slave_ID = 0;         // +8  Modbus unit identifier
    std::uint8_t Function_Code = 0;    // +9
    std::uint16_t Address = 0;         // +10 first Modbus address
    std::uint16_t NPoint = 0;          // +12 number of coils, inputs or registers
    std::uint16_t Port = 0;            // +14 TCP port of the slave
    std::uint32_t Slave_IP = 0;        // +16 a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d
    std::uint32_t Reserved = 0;        // +20
    std::uint32_t MaxError = 0;        // +24
    std::uint8_t Operation_Code = 0;   // +28
    std::uint8_t Conversion_Flags = 0; // +29 Conversion_*
    std::uint8_t Byte_Count = 0;       // +30 read requests: data bytes of the response
    std::uint8_t Write_Flags = 0;      // +31 Write_*

    bool operator==(const Request_Record&) const = default;
};

// An IP list entry: the four octets in text order.
using IP_Entry = std::array<std::uint8_t, 4>;

// The parameter block (2048 bytes). Reserved areas whose value is 0 have no field; they are
// always written as zeros.
struct Param_Block {
    std::uint32_t Baud_Rate = 0;             // 0x000 DeviceNet baud rate in bit/s
    std::uint32_t Reserved_00C = 0;          // 0x00C
    std::uint32_t Node_Address = 0;          // 0x01C DeviceNet node address
    std::array<std::uint8_t, 4> IP_Address{};  // 0x028 first octet first
    std::array<std::uint8_t, 4> Subnet_Mask{}; // 0x02C
    std::array<std::uint8_t, 4> Gateway{};     // 0x030 255.255.255.255: no gateway
    std::uint16_t Reserved_034 = 0;          // 0x034 (the updater's application port)
    std::uint16_t Reserved_036 = 0;          // 0x036
    std::uint16_t Reserved_038 = 0;          // 0x038
    std::uint16_t Reserved_03A = 0;          // 0x03A
    std::uint32_t Reserved_03C = 0;          // 0x03C
    std::uint32_t Request_Count = 0;         // 0x048 records in use
    std::uint32_t Request_Table_Address = 0; // 0x04C
    std::uint32_t Input_Size = 0;            // 0x074 DeviceNet input bytes
    std::uint32_t Output_Size = 0;           // 0x078 DeviceNet output bytes
    std::uint32_t Input_Size_Copy = 0;       // 0x1A8
    std::uint32_t Output_Size_Copy = 0;      // 0x1AC
    std::uint32_t Reserved_268 = 0;          // 0x268
    std::uint8_t Error_Check = 0;            // 0x278 Modbus error check enabled, 1 or 0
    std::uint8_t IP_List_Count = 0;          // 0x279 IP list entries in use
    std::uint16_t Start_Address = 0;         // 0x27A DeviceNet start address of the error report
    std::uint32_t IP_List_Address = 0;       // 0x27C
    std::uint32_t Checksum = 0;              // 0x7FC sum of block bytes 0x000..0x7FB

    bool operator==(const Param_Block&) const = default;
};

// The image as the compiler fills it, and the buffer it is serialised into.
class Config_Image {
public:
    Config_Image();

    Param_Block Param;
    std::array<Request_Record, Request_Capacity> Requests{};
    std::array<IP_Entry, IP_List_Capacity> IP_List{};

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

    // Put_Requests, Put_Param, Put_IP_List from length 0; Length() is then Image_Size.
    void Serialise();

    // Clears the serialised bytes, so that a stopped build can never be saved.
    void Discard_Serialised() { length_ = 0; }

    // The serialised image (the first Length() bytes of the buffer).
    std::string_view Bytes() const;
    std::size_t Length() const { return length_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t length_ = 0;
};

// Sum of block bytes 0x000..0x7FB of a serialised parameter block (at least 0x7FC bytes).
std::uint32_t Param_Checksum(const std::uint8_t* block);

// The 32 bytes of one record, and its reading back (`bytes` holds at least 32 bytes).
void Serialise_Request(const Request_Record& record, std::uint8_t* bytes);
Request_Record Deserialise_Request(const std::uint8_t* bytes);

// The serialised image written as <conf_folder>/bin/bank.bin through the atomic save; the bin
// folder is created when missing. Only a complete image (Image_Size bytes) is written.
Status Save_Bin(const Config_Image& image, const std::filesystem::path& conf_folder);

// Where Save_Bin writes.
std::filesystem::path Bank_Bin_Path(const std::filesystem::path& conf_folder);

// A bank.bin read back for inspection. The image is never read back to be compiled.
struct Decoded_Image {
    Param_Block Param;
    std::array<Request_Record, Request_Capacity> Requests{};
    std::array<IP_Entry, IP_List_Capacity> IP_List{};
    std::uint32_t Computed_Checksum = 0; // from the block's bytes, to compare with Param.Checksum
    bool checksum_matches() const { return Computed_Checksum == Param.Checksum; }
};

// Decodes exactly Image_Size bytes; any other size gives nothing and a reason in `error`.
std::optional<Decoded_Image> Decode_Image(std::string_view bytes, std::string& error);

} // namespace qx
