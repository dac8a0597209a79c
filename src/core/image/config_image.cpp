#include "image/config_image.h"

#include <algorithm>
#include <system_error>

namespace qx {

namespace {

// Little-endian field access. Each overload writes or reads exactly the field's width.
void put(std::uint8_t* p, std::uint8_t v) { p[0] = v; }
void put(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put(std::uint8_t* p, const std::array<std::uint8_t, 4>& v) {
    for (int i = 0; i < 4; ++i)
        p[i] = v[i];
}

void get(const std::uint8_t* p, std::uint8_t& v) { v = p[0]; }
void get(const std::uint8_t* p, std::uint16_t& v) {
    v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void get(const std::uint8_t* p, std::uint32_t& v) {
    v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
}
void get(const std::uint8_t* p, std::array<std::uint8_t, 4>& v) {
    for (int i = 0; i < 4; ++i)
        v[i] = p[i];
}

// The one table of where each named field lives; writing and reading both walk it.
template <class Block, class F>
void visit_param_fields(Block& b, F&& f) {
    f(0x000, b.Baud_Rate);
    f(0x00C, b.Reserved_00C);
    f(0x01C, b.Node_Address);
    f(0x028, b.IP_Address);
    f(0x02C, b.Subnet_Mask);
    f(0x030, b.Gateway);
    f(0x034, b.Reserved_034);
    f(0x036, b.Reserved_036);
    f(0x038, b.Reserved_038);
    f(0x03A, b.Reserved_03A);
    f(0x03C, b.Reserved_03C);
    f(0x048, b.Request_Count);
    f(0x04C, b.Request_Table_Address);
    f(0x074, b.Input_Size);
    f(0x078, b.Output_Size);
    f(0x1A8, b.Input_Size_Copy);
    f(0x1AC, b.Output_Size_Copy);
    f(0x268, b.Reserved_268);
    f(0x278, b.Error_Check);
    f(0x279, b.IP_List_Count);
    f(0x27A, b.Start_Address);
    f(0x27C, b.IP_List_Address);
    f(0x7FC, b.Checksum);
}

template <class Record, class F>
void visit_request_fields(Record& r, F&& f) {
    f(0, r.Position);
    f(2, r.Bit);
    f(4, r.PollTime);
    f(8, r.Slave_ID);
    f(9, r.Function_Code);
    f(10, r.Address);
    f(12, r.NPoint);
    f(14, r.Port);
    f(16, r.Slave_IP);
    f(20, r.Reserved);
    f(24, r.MaxError);
    f(28, r.Operation_Code);
    f(29, r.Conversion_Flags);
    f(30, r.Byte_Count);
    f(31, r.Write_Flags);
}

void serialise_param(const Param_Block& block, std::uint8_t* bytes) {
    std::fill(bytes, bytes + Param_Block_Size, std::uint8_t{0});
    visit_param_fields(block, [bytes](std::size_t offset, const auto& field) { put(bytes + offset, field); });
}

} // namespace

void Serialise_Request(const Request_Record& record, std::uint8_t* bytes) {
    visit_request_fields(record, [bytes](std::size_t offset, const auto& field) { put(bytes + offset, field); });
}

Request_Record Deserialise_Request(const std::uint8_t* bytes) {
    Request_Record record;
    visit_request_fields(record, [bytes](std::size_t offset, auto& field) { get(bytes + offset, field); });
    return record;
}

std::uint32_t Param_Checksum(const std::uint8_t* block) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < Checksum_Offset; ++i)
        sum += block[i];
    return sum;
}

Config_Image::Config_Image() : buffer_(Image_Buffer_Size, 0) {
    Reset_Param();
}

void Config_Image::Reset_Param() {
    Param = Param_Block{};
    Param.Baud_Rate = 250000;
    Param.Reserved_00C = 9600;
    Param.Node_Address = 0;
    Param.IP_Address = {192, 168, 2, 205};
    Param.Subnet_Mask = {255, 255, 255, 0};
    Param.Gateway = {255, 255, 255, 255};
    Param.Reserved_034 = 10000;
    Param.Reserved_036 = 10001;
    Param.Reserved_038 = 10001;
    Param.Reserved_03A = 0;
    Param.Reserved_03C = 9600;
    Param.Request_Count = 0;
    Param.Request_Table_Address = Request_Table_Device_Address;
    Param.Reserved_268 = 0xFFFFFFFFu;
    Param.IP_List_Address = IP_List_Device_Address;
    Param.Checksum = 0;
}

void Config_Image::Clear_Requests() {
    Requests.fill(Request_Record{});
}

void Config_Image::Clear_IP_List() {
    IP_List.fill(IP_Entry{});
}

std::size_t Config_Image::Put_Requests(std::size_t length) {
    if (length > buffer_.size() || buffer_.size() - length < Request_Table_Size)
        return length;
    std::uint8_t* out = buffer_.data() + length;
    for (const Request_Record& record : Requests) {
        Serialise_Request(record, out);
        out += Request_Record_Size;
    }
    return length + Request_Table_Size;
}

std::size_t Config_Image::Put_Param(std::size_t length) {
    if (length > buffer_.size() || buffer_.size() - length < Param_Block_Size)
        return length;
    std::uint8_t* out = buffer_.data() + length;
    // The checksum field is the last 4 bytes, outside the summed range, so serialising once to
    // compute it and once more to store it gives the block with its checksum.
    serialise_param(Param, out);
    Param.Checksum = Param_Checksum(out);
    put(out + Checksum_Offset, Param.Checksum);
    return length + Param_Block_Size;
}

std::size_t Config_Image::Put_IP_List(std::size_t length) {
    if (length > buffer_.size() || buffer_.size() - length < IP_List_Size)
        return length;
    std::uint8_t* out = buffer_.data() + length;
    for (const IP_Entry& entry : IP_List) {
        put(out, entry);
        out += IP_Entry_Size;
    }
    return length + IP_List_Size;
}

void Config_Image::Serialise() {
    std::size_t length = 0;
    length = Put_Requests(length);
    length = Put_Param(length);
    length = Put_IP_List(length);
    length_ = length;
}

std::string_view Config_Image::Bytes() const {
    return {reinterpret_cast<const char*>(buffer_.data()), length_};
}

std::filesystem::path Bank_Bin_Path(const std::filesystem::path& conf_folder) {
    return conf_folder / "bin" / "bank.bin";
}

Status Save_Bin(const Config_Image& image, const std::filesystem::path& conf_folder) {
    const std::filesystem::path file = Bank_Bin_Path(conf_folder);
    if (image.Length() != Image_Size)
        return Status::failure("The configuration image was not built completely; \"" + path_text(file) +
                               "\" is left as it was.");
    // A configuration created by hand may lack its bin folder; the configuration folder itself
    // is never created here.
    std::error_code ec;
    std::filesystem::create_directory(file.parent_path(), ec);
    return save_file_atomic(file, image.Bytes());
}

std::optional<Decoded_Image> Decode_Image(std::string_view bytes, std::string& error) {
    if (bytes.size() != Image_Size) {
        error = "wrong size: " + std::to_string(bytes.size()) + " bytes, a configuration image has " +
                std::to_string(Image_Size) + " bytes";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::optional<Decoded_Image> image(std::in_place);
    for (std::size_t k = 0; k < Request_Capacity; ++k)
        image->Requests[k] = Deserialise_Request(data + Request_Table_Offset + k * Request_Record_Size);
    const std::uint8_t* block = data + Param_Block_Offset;
    visit_param_fields(image->Param, [block](std::size_t offset, auto& field) { get(block + offset, field); });
    image->Computed_Checksum = Param_Checksum(block);
    for (std::size_t k = 0; k < IP_List_Capacity; ++k)
        get(data + IP_List_Offset + k * IP_Entry_Size, image->IP_List[k]);
    return image;
}

} // namespace qx
