/*
 * Lays out the configuration image in a byte buffer and reads it back. Width-specific
 * little-endian put/get overloads are driven by two offset tables, so writing and decoding share
 * one mapping of fields to bytes. ConfigImage::serialise appends the request table, then the
 * parameter block with a checksum computed from the bytes just written, then the IP list, and
 * records in length_ how far it got. Save_Bin writes only an image whose length equals kImageSize,
 * after checking the bin folder. decode_image runs the same tables in reverse over a saved file.
 */
#include "core/image/config_image.h"

#include <algorithm>
#include <system_error>

#include "core/common/text.h"

namespace qx {

namespace {

// Little-endian field access. Each overload writes or reads exactly the field's width.
void put(std::uint8_t* p, std::uint8_t v) {
    p[0] = v;
}
// Low byte first: 0x2580 is stored as 0x80, 0x25.
void put(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Byte i holds bits 8i..8i+7, so 250000 (0x0003D090) is stored as 0x90 0xD0 0x03 0x00.
void put(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put(std::uint8_t* p, const std::array<std::uint8_t, 4>& v) {
    for (int i = 0; i < 4; ++i)
        p[i] = v[i];
}

void get(const std::uint8_t* p, std::uint8_t& v) {
    v = p[0];
}
void get(const std::uint8_t* p, std::uint16_t& v) {
    v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void get(const std::uint8_t* p, std::uint32_t& v) {
    v = 0;
    // Walks from the highest byte down, shifting left each time, which undoes the put loop
    // exactly.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
}
void get(const std::uint8_t* p, std::array<std::uint8_t, 4>& v) {
    for (int i = 0; i < 4; ++i)
        v[i] = p[i];
}

// The one table of where each named field lives; writing and reading both walk it.
template <class Block, class F> void visit_param_fields(Block& b, F&& f) {
    // Offsets are from the block start. Each field's declared type picks the put/get overload and
    // so its width: reserved_034 is uint16_t and takes two bytes at 0x034. Bytes no entry names,
    // such as 0x004..0x00B, stay at the zeros serialise_param fills in.
    f(0x000, b.baud_rate);
    f(0x00C, b.reserved_00c);
    f(0x01C, b.node_address);
    f(0x028, b.IP_Address);
    f(0x02C, b.subnet_mask);
    f(0x030, b.gateway);
    f(0x034, b.reserved_034);
    f(0x036, b.reserved_036);
    f(0x038, b.reserved_038);
    f(0x03A, b.reserved_03a);
    f(0x03C, b.reserved_03c);
    f(0x048, b.request_count);
    f(0x04C, b.request_table_address);
    f(0x074, b.input_size);
    f(0x078, b.output_size);
    f(0x1A8, b.input_size_copy);
    f(0x1AC, b.output_size_copy);
    f(0x268, b.reserved_268);
    f(0x278, b.error_check);
    f(0x279, b.ip_list_count);
    f(0x27A, b.start_address);
    f(0x27C, b.ip_list_address);
    f(0x7FC, b.checksum);
}

template <class Record, class F> void visit_request_fields(Record& r, F&& f) {
    // These entries cover all 32 bytes of a record (0..31) with no gap, so serialise_request needs
    // no zero fill first.
    f(0, r.Position);
    f(2, r.Bit);
    f(4, r.PollTime);
    f(8, r.Slave_ID);
    f(9, r.function_code);
    f(10, r.Address);
    f(12, r.NPoint);
    f(14, r.Port);
    f(16, r.slave_ip);
    f(20, r.reserved);
    f(24, r.MaxError);
    f(28, r.operation_code);
    f(29, r.conversion_flags);
    f(30, r.byte_count);
    f(31, r.write_flags);
}

void serialise_param(const ParamBlock& block, std::uint8_t* bytes) {
    // The fill is needed because the field table leaves gaps, and the buffer may still hold bytes
    // from an earlier serialise.
    std::fill(bytes, bytes + kParamBlockSize, std::uint8_t{0});
    visit_param_fields(block, [bytes](std::size_t offset, const auto& field) { put(bytes + offset, field); });
}

} // namespace

void serialise_request(const RequestRecord& record, std::uint8_t* bytes) {
    visit_request_fields(record,
                         [bytes](std::size_t offset, const auto& field) { put(bytes + offset, field); });
}

RequestRecord deserialise_request(const std::uint8_t* bytes) {
    RequestRecord record;
    visit_request_fields(record, [bytes](std::size_t offset, auto& field) { get(bytes + offset, field); });
    return record;
}

// Summed as unsigned bytes. The largest possible sum is 2044 * 255 = 521220, so it never wraps.
std::uint32_t param_checksum(const std::uint8_t* block) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i)
        sum += block[i];
    return sum;
}

// The buffer is zeroed and larger than kImageSize. The request and IP arrays start
// value-initialised; only the parameter block gets reset values.
ConfigImage::ConfigImage() : buffer_(kImageBufferSize, 0) {
    Reset_Param();
}

void ConfigImage::Reset_Param() {
    // Starting from ParamBlock{} leaves every field not set below at zero, such as input_size,
    // output_size, their copies, error_check, ip_list_count and start_address.
    param = ParamBlock{};
    param.baud_rate = 250000;
    param.reserved_00c = 9600;
    param.node_address = 0;
    param.IP_Address = {192, 168, 2, 205};
    param.subnet_mask = {255, 255, 255, 0};
    param.gateway = {255, 255, 255, 255};
    param.reserved_034 = 10000;
    param.reserved_036 = 10001;
    param.reserved_038 = 10001;
    param.reserved_03a = 0;
    param.reserved_03c = 9600;
    param.request_count = 0;
    param.request_table_address = kRequestTableDeviceAddress;
    param.reserved_268 = 0xFFFFFFFFu;
    param.ip_list_address = kIPListDeviceAddress;
    param.checksum = 0;
}

void ConfigImage::Clear_Requests() {
    requests.fill(RequestRecord{});
}

void ConfigImage::Clear_IP_List() {
    ip_list.fill(IPEntry{});
}

std::size_t ConfigImage::Put_Requests(std::size_t length) {
    // length is compared with the size before the subtraction, so the unsigned difference cannot
    // wrap.
    if (length > buffer_.size() || buffer_.size() - length < kRequestTableSize)
        return length;
    std::uint8_t* out = buffer_.data() + length;
    // All kRequestCapacity records are written, used or not. request_count tells the firmware how
    // many count.
    for (const RequestRecord& record : requests) {
        serialise_request(record, out);
        out += kRequestRecordSize;
    }
    return length + kRequestTableSize;
}

std::size_t ConfigImage::Put_Param(std::size_t length) {
    if (length > buffer_.size() || buffer_.size() - length < kParamBlockSize)
        return length;
    std::uint8_t* out = buffer_.data() + length;
    // The checksum field is the last 4 bytes, outside the summed range, so serialising once to
    // compute it and once more to store it gives the block with its checksum.
    serialise_param(param, out);
    // param.checksum is updated as a side effect, so after serialise the member matches the stored
    // bytes.
    param.checksum = param_checksum(out);
    put(out + kChecksumOffset, param.checksum);
    return length + kParamBlockSize;
}

std::size_t ConfigImage::Put_IP_List(std::size_t length) {
    if (length > buffer_.size() || buffer_.size() - length < kIPListSize)
        return length;
    std::uint8_t* out = buffer_.data() + length;
    for (const IPEntry& entry : ip_list) {
        put(out, entry);
        out += kIPEntrySize;
    }
    return length + kIPListSize;
}

// The order fixes the offsets: requests at 0, the block at 0x8000, the IP list at 0x8800, total
// 0x8900. If a section did not fit, length would stay short and Save_Bin would refuse the image.
void ConfigImage::serialise() {
    std::size_t length = 0;
    length = Put_Requests(length);
    length = Put_Param(length);
    length = Put_IP_List(length);
    length_ = length;
}

// The view points into buffer_ and stays meaningful only until the next serialise or
// discard_serialised.
std::string_view ConfigImage::bytes() const {
    return {reinterpret_cast<const char*>(buffer_.data()), length_};
}

std::filesystem::path bank_bin_path(const std::filesystem::path& conf_folder) {
    return conf_folder / "bin" / "bank.bin";
}

namespace {

std::string cannot_save(const std::filesystem::path& conf_folder, const std::string& reason) {
    return "Cannot save the configuration image \"" + shown_path(bank_bin_path(conf_folder)) +
           "\": " + reason;
}

// A configuration created by hand may lack its bin folder; the configuration folder itself is never
// created here. A bin that is a symbolic link must lead to a folder inside the configuration:
// otherwise the image, and the permissions it is written with, would land wherever the link points.
Status prepare_bin_folder(const std::filesystem::path& conf_folder) {
    namespace fs = std::filesystem;
    const fs::path bin = conf_folder / "bin";
    std::error_code ec;
    // symlink_status examines bin itself rather than what it leads to, so a link is seen as a
    // link.
    const fs::file_status link = fs::symlink_status(bin, ec);
    if (link.type() == fs::file_type::not_found) {
        // A false return with no error code means bin already exists and is not a failure. Only
        // false together with ec fails.
        if (!fs::create_directory(bin, ec) && ec)
            return Status::failure(
                cannot_save(conf_folder, "the folder bin cannot be created: " + ec.message()));
        return Status::success();
    }
    if (ec)
        return Status::failure(cannot_save(conf_folder, ec.message()));
    if (fs::is_symlink(link)) {
        const fs::path target = fs::canonical(bin, ec);
        if (ec)
            return Status::failure(cannot_save(conf_folder, "bin is a symbolic link that leads nowhere"));
        const fs::path inside = fs::canonical(conf_folder, ec);
        // Both sides are canonical, so the relative path shows where the link really leads. With
        // the configuration at /cfg, a target /cfg/data gives "data" and passes; /other/bin gives
        // "../other/bin" and is refused. An empty result means no relative path exists.
        const fs::path relative = ec ? fs::path() : target.lexically_relative(inside);
        if (ec || relative.empty() || *relative.begin() == "..")
            return Status::failure(
                cannot_save(conf_folder, "bin is a symbolic link leading out of the configuration folder"));
    }
    // is_directory follows the link, so an allowed link must still end at a folder. A plain file
    // named bin fails here.
    if (!fs::is_directory(bin, ec))
        return Status::failure(cannot_save(conf_folder, "bin is not a folder"));
    return Status::success();
}

} // namespace

Status Save_Bin(const ConfigImage& image, const std::filesystem::path& conf_folder) {
    const std::filesystem::path file = bank_bin_path(conf_folder);
    // A build stopped with discard_serialised (length 0), or a partial serialise, returns here
    // before the folder or the file is touched.
    if (image.length() != kImageSize)
        return Status::failure("The configuration image was not built completely; \"" + shown_path(file) +
                               "\" is left as it was.");
    if (Status s = prepare_bin_folder(conf_folder); !s)
        return s;
    return save_file_atomic(file, image.bytes());
}

Result<DecodedImage> decode_image(std::string_view bytes) {
    // The exact size guarantees that every fixed offset read below lies inside `bytes`.
    if (bytes.size() != kImageSize)
        return Status::failure("wrong size: " + counted(bytes.size(), "byte") +
                               ", a configuration image has " + std::to_string(kImageSize) + " bytes");
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    Result<DecodedImage> image = DecodedImage{};
    for (std::size_t k = 0; k < kRequestCapacity; ++k)
        image->requests[k] = deserialise_request(data + kRequestTableOffset + k * kRequestRecordSize);
    const std::uint8_t* block = data + kParamBlockOffset;
    visit_param_fields(image->param,
                       [block](std::size_t offset, auto& field) { get(block + offset, field); });
    // The checksum is recomputed from the file's bytes rather than taken from it, so
    // checksum_matches can compare it with the stored field.
    image->computed_checksum = param_checksum(block);
    for (std::size_t k = 0; k < kIPListCapacity; ++k)
        get(data + kIPListOffset + k * kIPEntrySize, image->ip_list[k]);
    return image;
}

} // namespace qx
