/*
 * Checks a configuration image and renders it either as an aligned text report or as one JSON
 * object. analyse is the single path both renderers take. It rejects a size mismatch, decodes the
 * bytes, compares the checksum and caps the request and IP list counts at the tables' capacities.
 * It then checks the section addresses, the parameter values and each request in use, collecting
 * every finding as a sentence. The renderers mark the report valid only when no sentence was
 * collected, and print tables only up to the capped counts.
 */
#include "core/image/image_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/common/json.h"
#include "core/common/text.h"
#include "core/image/config_image.h"
#include "core/tables/access_fields.h"

namespace qx {

// Maps the function codes the converter serves to display names. FunctionNone reads as "Not
// recognised", while any other unlisted code reads as "Unknown".
const char* function_code_name(unsigned code) {
    switch (code) {
    case FunctionNone:
        return "Not recognised";
    case FunctionReadCoils:
        return "Read Coils";
    case FunctionReadDiscreteInputs:
        return "Read Discrete Inputs";
    case FunctionReadHoldingRegisters:
        return "Read Holding Registers";
    case FunctionReadInputRegisters:
        return "Read Input Registers";
    case FunctionWriteSingleCoil:
        return "Write Single Coil";
    case FunctionWriteSingleRegister:
        return "Write Single Register";
    case FunctionWriteMultipleCoils:
        return "Write Multiple Coils";
    case FunctionWriteMultipleRegisters:
        return "Write Multiple Registers";
    default:
        return "Unknown";
    }
}

const char* operation_code_name(unsigned code) {
    // The assert ties the name table's size to the code count, so any code below
    // kOperationCodeCount indexes inside kOperations; larger codes fall back to "Unknown".
    static_assert(kOperations.size() == kOperationCodeCount);
    return code < kOperationCodeCount ? kOperations[code] : "Unknown";
}

namespace {

// What analyse hands the renderers. image stays empty when the size check or decoding failed, and
// then only the problems exist. The two counts are the stored counts capped at the table
// capacities, and they bound every loop over requests and IP entries.
struct Analysis {
    std::optional<DecodedImage> image;
    std::vector<std::string> problems;
    std::size_t requests_in_use = 0;
    std::size_t entries_in_use = 0;
};

std::string hex(std::uint32_t value) {
    char text[16];
    // The 16-byte buffer holds "0x", up to eight hex digits and the terminator, so a full 32-bit
    // value is never cut short.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string dotted(const std::array<std::uint8_t, 4>& octets) {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) +
           "." + std::to_string(octets[3]);
}

// Takes the most significant byte first, so 0x01020304 prints as 1.2.3.4.
std::string dotted(std::uint32_t address) {
    return dotted(std::array<std::uint8_t, 4>{
        static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)});
}

// Sorts function codes into read and write. check_request relies on "read" to decide whether a
// nonzero byte count is expected at all.
const char* request_kind(unsigned code) {
    switch (code) {
    case FunctionReadCoils:
    case FunctionReadDiscreteInputs:
    case FunctionReadHoldingRegisters:
    case FunctionReadInputRegisters:
        return "read";
    case FunctionWriteSingleCoil:
    case FunctionWriteSingleRegister:
    case FunctionWriteMultipleCoils:
    case FunctionWriteMultipleRegisters:
        return "write";
    default:
        return "unknown";
    }
}

// Names of the set bits; a bit without a meaning is named by its number.
std::vector<std::string> flag_names(std::uint8_t flags, const std::array<const char*, 8>& names) {
    std::vector<std::string> out;
    // Walks the bits from 0 upward, so names come out in bit order. For conversion flags 0x09 this
    // gives little_endian and bit3.
    for (unsigned bit = 0; bit < 8; ++bit)
        if (flags & (1u << bit))
            out.push_back(names[bit] ? names[bit] : "bit" + std::to_string(bit));
    return out;
}

// The array index is the bit position. Null entries make flag_names fall back to the bit's number.
constexpr std::array<const char*, 8> kConversionBits = {"little_endian", "float", "signed", nullptr,
                                                        nullptr,         nullptr, nullptr,  nullptr};
constexpr std::array<const char*, 8> kWriteBits = {"on_change", nullptr, "swap",  "swap_words",
                                                   nullptr,     nullptr, nullptr, nullptr};

// The last byte of the DeviceNet areas a request may use.
constexpr std::uint32_t kLastAreaByte = 454;

// Appends one sentence for each parameter out of range and never stops early, so a report lists
// every bad value at once. The size limits are one past kLastAreaByte, so a size of 455 fills the
// area exactly. The start address is judged only when the error check is 1.
void check_parameters(const ParamBlock& p, std::vector<std::string>& problems) {
    if (p.baud_rate != 125000 && p.baud_rate != 250000 && p.baud_rate != 500000)
        problems.push_back("baud rate " + std::to_string(p.baud_rate) + " is not 125000, 250000 or 500000");
    if (p.node_address > 63)
        problems.push_back("node address " + std::to_string(p.node_address) + " is outside 0..63");
    if (p.input_size > kLastAreaByte + 1)
        problems.push_back("input size " + std::to_string(p.input_size) + " is outside 0..455");
    if (p.output_size > kLastAreaByte + 1)
        problems.push_back("output size " + std::to_string(p.output_size) + " is outside 0..455");
    if (p.input_size_copy != p.input_size)
        problems.push_back("input size copy " + std::to_string(p.input_size_copy) + " differs from " +
                           std::to_string(p.input_size));
    if (p.output_size_copy != p.output_size)
        problems.push_back("output size copy " + std::to_string(p.output_size_copy) + " differs from " +
                           std::to_string(p.output_size));
    if (p.error_check > 1)
        problems.push_back("Modbus error check " + std::to_string(p.error_check) + " is neither 0 nor 1");
    if (p.error_check == 1 && (p.start_address < 1 || p.start_address > 445))
        problems.push_back("start address " + std::to_string(p.start_address) + " is outside 1..445");
}

// The values of a request in use, against what its function allows.
void check_request(std::size_t index, const RequestRecord& r, std::vector<std::string>& problems) {
    const std::string where = "request #" + std::to_string(index) + ": ";
    std::uint32_t highest_count = 0;
    bool bits = false;
    // Each served function sets the largest count it allows and whether its points are bits. An
    // unknown code is reported and returns at once, since none of the later limits has a meaning
    // for it.
    switch (r.function_code) {
    case FunctionReadCoils:
    case FunctionReadDiscreteInputs:
        highest_count = 2000;
        bits = true;
        break;
    case FunctionReadHoldingRegisters:
    case FunctionReadInputRegisters:
        highest_count = 125;
        break;
    case FunctionWriteSingleCoil:
        highest_count = 1;
        bits = true;
        break;
    case FunctionWriteSingleRegister:
        highest_count = 1;
        break;
    case FunctionWriteMultipleCoils:
        highest_count = 1968;
        bits = true;
        break;
    case FunctionWriteMultipleRegisters:
        highest_count = 123;
        break;
    default:
        problems.push_back(where + "function code " + std::to_string(r.function_code) +
                           " is not a function the converter serves");
        return;
    }
    const bool read = std::string_view(request_kind(r.function_code)) == "read";
    if (r.NPoint < 1 || r.NPoint > highest_count)
        problems.push_back(where + "count " + std::to_string(r.NPoint) + " is outside 1.." +
                           std::to_string(highest_count) + " for function " +
                           std::to_string(r.function_code));
    // Reads expect one byte per eight bits or two bytes per register, kept to one byte by the
    // mask; writes expect 0. For example, 10 coils give (10 + 7) / 8 = 2, 125 registers give 250,
    // and an out-of-range 200 registers gives 400 & 0xFF = 144.
    const std::uint32_t expected_bytes = read ? (bits ? (r.NPoint + 7u) / 8u : 2u * r.NPoint) & 0xFFu : 0u;
    if (r.byte_count != expected_bytes)
        problems.push_back(where + "byte count " + std::to_string(r.byte_count) + " is not " +
                           std::to_string(expected_bytes));
    // This is the last area byte the data touch. Bit requests start at bit Bit of Position, so
    // Position 10, count 10, Bit 3 gives 10 + (10 + 3 + 7) / 8 - 1 = 11. Register requests take
    // two bytes each, so Position 450 with count 3 ends at 455, one past the area.
    const std::uint32_t last_byte =
        bits ? r.Position + (r.NPoint + r.Bit + 7u) / 8u - 1u : r.Position + 2u * r.NPoint - 1u;
    // The end is judged only for a position inside the area and a nonzero count. With count 0 the
    // formula can drop below Position, and for position 0 it would wrap around the unsigned range.
    if (r.Position > kLastAreaByte)
        problems.push_back(where + "position " + std::to_string(r.Position) + " is outside 0..454");
    else if (r.NPoint > 0 && last_byte > kLastAreaByte)
        problems.push_back(where + "its data end at byte " + std::to_string(last_byte) +
                           ", past the area's last byte 454");
    if (r.operation_code >= kOperationCodeCount)
        problems.push_back(where + "operation code " + std::to_string(r.operation_code) + " is outside 0..8");
    // Any bit outside the three known conversion bits, or outside the three known write bits
    // below, is reported along with the whole byte in hex.
    if (r.conversion_flags & ~(kConversionLittleEndian | kConversionFloat | kConversionSigned))
        problems.push_back(where + "conversion flags " + hex_byte(r.conversion_flags) + " hold unknown bits");
    if (r.write_flags & ~(kWriteOnChange | kWriteSwap | kWriteSwapW))
        problems.push_back(where + "flags " + hex_byte(r.write_flags) + " hold unknown bits");
    if (r.reserved != 0)
        problems.push_back(where + "reserved field holds " + hex(r.reserved));
}

// file_size is the size of the file itself. When it differs from the bytes supplied, nothing is
// decoded and the wrong size is the only problem reported.
Analysis analyse(std::string_view bytes, std::uint64_t file_size) {
    Analysis a;
    std::string error;
    if (file_size != bytes.size()) {
        a.problems.push_back("wrong size: " + counted(file_size, "byte") + ", a configuration image has " +
                             std::to_string(kImageSize) + " bytes");
        return a;
    }
    // A decoding error ends the analysis with image left empty, so the renderers print no tables.
    Result<DecodedImage> decoded = decode_image(bytes);
    if (!decoded) {
        a.problems.push_back(decoded.error());
        return a;
    }
    a.image = std::move(*decoded);
    const ParamBlock& p = a.image->param;
    if (!a.image->checksum_matches())
        a.problems.push_back("checksum mismatch: stored " + std::to_string(p.checksum) + ", computed " +
                             std::to_string(a.image->computed_checksum));
    // Counts are capped before any table is read. A stored count above kRequestCapacity therefore
    // loops only over the table's records, while the excess is still reported.
    a.requests_in_use = std::min<std::size_t>(p.request_count, kRequestCapacity);
    if (p.request_count > kRequestCapacity)
        a.problems.push_back("request count " + std::to_string(p.request_count) + " exceeds the table's " +
                             std::to_string(kRequestCapacity) + " records");
    a.entries_in_use = std::min<std::size_t>(p.ip_list_count, kIPListCapacity);
    if (p.ip_list_count > kIPListCapacity)
        a.problems.push_back("IP list count " + std::to_string(p.ip_list_count) + " exceeds the list's " +
                             std::to_string(kIPListCapacity) + " entries");
    // The stored section addresses must equal the fixed device addresses. A mismatch is reported
    // but does not stop the remaining checks.
    if (p.request_table_address != kRequestTableDeviceAddress)
        a.problems.push_back("request table address " + hex(p.request_table_address) + " is not " +
                             hex(kRequestTableDeviceAddress));
    if (p.ip_list_address != kIPListDeviceAddress)
        a.problems.push_back("IP list address " + hex(p.ip_list_address) + " is not " +
                             hex(kIPListDeviceAddress));
    // The checksum covers the parameter block only: the values say whether the rest is sound.
    check_parameters(p, a.problems);
    // Only requests in use are checked; records past the capped count are ignored whatever they
    // hold.
    for (std::size_t k = 0; k < a.requests_in_use; ++k)
        check_request(k, a.image->requests[k], a.problems);
    return a;
}

// Joins the names with ", " and gives "none" for an empty list, so a flags byte of 0 still prints
// a readable value.
std::string joined(const std::vector<std::string>& names) {
    if (names.empty())
        return "none";
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// ---- text -----------------------------------------------------------------------------------------

void line(std::string& out, const char* label, const std::string& value) {
    // Indents by two spaces, then pads the label and colon to column 28 with at least one space.
    // For example, "  Baud rate:" (12 characters) gets 16 spaces, so the values line up.
    std::string l = "  ";
    l += label;
    l += ':';
    l.resize(std::max<std::size_t>(l.size() + 1, 28), ' ');
    out += l + value + "\n";
}

// Prints one request over five lines, plus a sixth only when the reserved field is nonzero.
std::string request_line(std::size_t index, const RequestRecord& r) {
    std::string out = "  #" + std::to_string(index) + " " + request_kind(r.function_code) + ", function " +
                      std::to_string(r.function_code) + " (" + function_code_name(r.function_code) + ")\n";
    out += "      slave " + dotted(r.slave_ip) + " port " + std::to_string(r.Port) + ", unit id " +
           std::to_string(r.Slave_ID) + "\n";
    out += "      address " + std::to_string(r.Address) + ", count " + std::to_string(r.NPoint) +
           ", position " + std::to_string(r.Position) + ", bit " + std::to_string(r.Bit) + ", byte count " +
           std::to_string(r.byte_count) + "\n";
    out +=
        "      poll time " + std::to_string(r.PollTime) + ", max error " + std::to_string(r.MaxError) + "\n";
    out += "      operation " + std::to_string(r.operation_code) + " (" +
           operation_code_name(r.operation_code) + "), conversion " + hex_byte(r.conversion_flags) + " (" +
           joined(flag_names(r.conversion_flags, kConversionBits)) + "), flags " + hex_byte(r.write_flags) +
           " (" + joined(flag_names(r.write_flags, kWriteBits)) + ")\n";
    if (r.reserved != 0)
        out += "      reserved field holds " + hex(r.reserved) + "\n";
    return out;
}

// ---- JSON -----------------------------------------------------------------------------------------

std::string request_json(std::size_t index, const RequestRecord& r) {
    // Holds the same fields as the text lines, as one JSON object. The flag bytes appear both as
    // numbers and as arrays of bit names.
    return JsonObject{}
        .num("index", index)
        .str("kind", request_kind(r.function_code))
        .num("function_code", r.function_code)
        .str("function", function_code_name(r.function_code))
        .str("slave_ip", dotted(r.slave_ip))
        .num("port", r.Port)
        .num("unit_id", r.Slave_ID)
        .num("address", r.Address)
        .num("count", r.NPoint)
        .num("position", r.Position)
        .num("bit", r.Bit)
        .num("poll_time", r.PollTime)
        .num("max_error", r.MaxError)
        .num("operation_code", r.operation_code)
        .str("operation", operation_code_name(r.operation_code))
        .num("conversion_flags", r.conversion_flags)
        .raw("conversion", json_array(flag_names(r.conversion_flags, kConversionBits), true))
        .num("write_flags", r.write_flags)
        .raw("flags", json_array(flag_names(r.write_flags, kWriteBits), true))
        .num("byte_count", r.byte_count)
        .num("reserved", r.reserved)
        .text();
}

} // namespace

std::vector<std::string> image_problems(std::string_view bytes) {
    // Passes the bytes' own length as the file size, so the size comparison in analyse never fires
    // here.
    return analyse(bytes, bytes.size()).problems;
}

ImageReport image_report_text(std::string_view file_label, std::string_view bytes, std::uint64_t file_size) {
    // Builds the header and then either the problems or the verdict. When no image was decoded the
    // report stops there; otherwise the parameter block, the requests and the IP list follow.
    const Analysis a = analyse(bytes, file_size);
    ImageReport report;
    report.valid = a.problems.empty();
    std::string& out = report.text;
    out += "File: " + shown_text(file_label, 1024) + "\n";
    // The size line compares against kImageSize rather than the supplied bytes, so a caller that
    // read nothing of a wrong-size file still gets the real size shown.
    out += "Size: " + counted(file_size, "byte") +
           (file_size == kImageSize ? " (correct)" : " (expected " + std::to_string(kImageSize) + ")") + "\n";
    if (a.problems.empty())
        out += "Verdict: valid configuration image (parameter block checked by its checksum, requests "
               "and IP list by their values)\n";
    else
        for (const std::string& problem : a.problems)
            out += "Problem: " + problem + "\n";
    if (!a.image)
        return report;

    const ParamBlock& p = a.image->param;
    out += "\nParameter block\n";
    line(out, "Baud rate", std::to_string(p.baud_rate) + " bit/s");
    line(out, "Node address", std::to_string(p.node_address));
    line(out, "IP address", dotted(p.IP_Address));
    line(out, "Subnet mask", dotted(p.subnet_mask));
    line(out, "Gateway",
         dotted(p.gateway) + (p.gateway == std::array<std::uint8_t, 4>{255, 255, 255, 255} ? " (none)" : ""));
    line(out, "Input size",
         std::to_string(p.input_size) + " (copy " + std::to_string(p.input_size_copy) + ")");
    line(out, "Output size",
         std::to_string(p.output_size) + " (copy " + std::to_string(p.output_size_copy) + ")");
    line(out, "Request count", std::to_string(p.request_count));
    line(out, "IP list count", std::to_string(p.ip_list_count));
    // Values other than 0 and 1 are shown bare, since check_parameters has already reported them
    // as problems.
    line(out, "Modbus error check",
         std::to_string(p.error_check) + (p.error_check == 1   ? " (on)"
                                          : p.error_check == 0 ? " (off)"
                                                               : ""));
    line(out, "Start address", std::to_string(p.start_address));
    line(out, "Request table address", hex(p.request_table_address));
    line(out, "IP list address", hex(p.ip_list_address));
    line(out, "Checksum",
         std::to_string(p.checksum) + " (computed " + std::to_string(a.image->computed_checksum) +
             (a.image->checksum_matches() ? ", matches)" : ", DOES NOT MATCH)"));

    out += "\nRequests (" + std::to_string(a.requests_in_use) + " in use)\n";
    // Only the capped counts are printed, so stored counts beyond capacity never read past the
    // tables.
    for (std::size_t k = 0; k < a.requests_in_use; ++k)
        out += request_line(k, a.image->requests[k]);

    out += "\nIP list (" + std::to_string(a.entries_in_use) + " in use)\n";
    // Each entry names the byte k / 8 and the bit k % 8, so entry 10 shows byte 1, bit 2.
    for (std::size_t k = 0; k < a.entries_in_use; ++k)
        out += "  #" + std::to_string(k) + " " + dotted(a.image->ip_list[k]) + " (byte " +
               std::to_string(k / 8) + ", bit " + std::to_string(k % 8) + ")\n";
    return report;
}

ImageReport image_report_json(std::string_view file_label, std::string_view bytes, std::uint64_t file_size) {
    // Uses the same analysis as the text report. Parameters, requests and ip_list are added only
    // when decoding gave an image, so a failed file yields just file, the sizes, valid and
    // problems.
    const Analysis a = analyse(bytes, file_size);
    ImageReport report;
    report.valid = a.problems.empty();
    JsonObject top;
    top.str("file", file_label)
        .num("size", file_size)
        .num("expected_size", kImageSize)
        .boolean("valid", report.valid)
        .raw("problems", json_array(a.problems, true));
    if (a.image) {
        const ParamBlock& p = a.image->param;
        top.raw("parameters", JsonObject{}
                                  .num("baud_rate", p.baud_rate)
                                  .num("node_address", p.node_address)
                                  .str("ip_address", dotted(p.IP_Address))
                                  .str("subnet_mask", dotted(p.subnet_mask))
                                  .str("gateway", dotted(p.gateway))
                                  .num("input_size", p.input_size)
                                  .num("output_size", p.output_size)
                                  .num("input_size_copy", p.input_size_copy)
                                  .num("output_size_copy", p.output_size_copy)
                                  .num("request_count", p.request_count)
                                  .num("ip_list_count", p.ip_list_count)
                                  .num("error_check", p.error_check)
                                  .num("start_address", p.start_address)
                                  .num("request_table_address", p.request_table_address)
                                  .num("ip_list_address", p.ip_list_address)
                                  .num("checksum", p.checksum)
                                  .num("checksum_computed", a.image->computed_checksum)
                                  .boolean("checksum_ok", a.image->checksum_matches())
                                  .text());
        std::vector<std::string> requests;
        for (std::size_t k = 0; k < a.requests_in_use; ++k)
            requests.push_back(request_json(k, a.image->requests[k]));
        top.raw("requests", json_array(requests, false));
        std::vector<std::string> entries;
        for (std::size_t k = 0; k < a.entries_in_use; ++k)
            entries.push_back(
                JsonObject{}.num("index", k).str("address", dotted(a.image->ip_list[k])).text());
        top.raw("ip_list", json_array(entries, false));
    }
    report.text = top.text() + "\n";
    return report;
}

std::string image_report_json_error(std::string_view file_label, std::string_view message) {
    // Used when the file could not be read at all, so there is no size and no problems array, only
    // the error message.
    return JsonObject{}.str("file", file_label).boolean("valid", false).str("error", message).text() + "\n";
}

} // namespace qx
