#include "image/image_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "image/config_image.h"

namespace qx {

const char* Function_Code_Name(unsigned code) {
    switch (code) {
    case Function_None:
        return "Not recognised";
    case Function_Read_Coils:
        return "Read Coils";
    case Function_Read_Discrete_Inputs:
        return "Read Discrete Inputs";
    case Function_Read_Holding_Registers:
        return "Read Holding Registers";
    case Function_Read_Input_Registers:
        return "Read Input Registers";
    case Function_Write_Single_Coil:
        return "Write Single Coil";
    case Function_Write_Single_Register:
        return "Write Single Register";
    case Function_Write_Multiple_Coils:
        return "Write Multiple Coils";
    case Function_Write_Multiple_Registers:
        return "Write Multiple Registers";
    default:
        return "Unknown";
    }
}

const char* Operation_Code_Name(unsigned code) {
    static constexpr const char* names[Operation_Code_Count] = {
        "None", ": 10", ": 100", ": 1000", ": 10000", "x 10", "x 100", "x 1000", "x 10000"};
    return code < Operation_Code_Count ? names[code] : "Unknown";
}

namespace {

struct Analysis {
    std::optional<Decoded_Image> image;
    std::vector<std::string> problems;
    std::size_t requests_in_use = 0;
    std::size_t entries_in_use = 0;
};

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string dotted(const std::array<std::uint8_t, 4>& octets) {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
           std::to_string(octets[3]);
}

std::string dotted(std::uint32_t address) {
    return dotted(std::array<std::uint8_t, 4>{
        static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)});
}

const char* request_kind(unsigned code) {
    switch (code) {
    case Function_Read_Coils:
    case Function_Read_Discrete_Inputs:
    case Function_Read_Holding_Registers:
    case Function_Read_Input_Registers:
        return "read";
    case Function_Write_Single_Coil:
    case Function_Write_Single_Register:
    case Function_Write_Multiple_Coils:
    case Function_Write_Multiple_Registers:
        return "write";
    default:
        return "unknown";
    }
}

// Names of the set bits; a bit without a meaning is named by its number.
std::vector<std::string> flag_names(std::uint8_t flags, const std::array<const char*, 8>& names) {
    std::vector<std::string> out;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (flags & (1u << bit))
            out.push_back(names[bit] ? names[bit] : "bit" + std::to_string(bit));
    return out;
}

constexpr std::array<const char*, 8> conversion_bits = {"little_endian", "float", "signed", nullptr,
                                                        nullptr,         nullptr, nullptr,  nullptr};
constexpr std::array<const char*, 8> write_bits = {"on_change", nullptr, "swap", "swap_words",
                                                   nullptr,     nullptr, nullptr, nullptr};

Analysis analyse(std::string_view bytes, std::uint64_t file_size) {
    Analysis a;
    std::string error;
    if (file_size != bytes.size()) {
        a.problems.push_back("wrong size: " + std::to_string(file_size) + " bytes, a configuration image has " +
                             std::to_string(Image_Size) + " bytes");
        return a;
    }
    a.image = Decode_Image(bytes, error);
    if (!a.image) {
        a.problems.push_back(error);
        return a;
    }
    const Param_Block& p = a.image->Param;
    if (!a.image->checksum_matches())
        a.problems.push_back("checksum mismatch: stored " + std::to_string(p.Checksum) + ", computed " +
                             std::to_string(a.image->Computed_Checksum));
    a.requests_in_use = std::min<std::size_t>(p.Request_Count, Request_Capacity);
    if (p.Request_Count > Request_Capacity)
        a.problems.push_back("request count " + std::to_string(p.Request_Count) + " exceeds the table's " +
                             std::to_string(Request_Capacity) + " records");
    a.entries_in_use = std::min<std::size_t>(p.IP_List_Count, IP_List_Capacity);
    if (p.IP_List_Count > IP_List_Capacity)
        a.problems.push_back("IP list count " + std::to_string(p.IP_List_Count) + " exceeds the list's " +
                             std::to_string(IP_List_Capacity) + " entries");
    if (p.Request_Table_Address != Request_Table_Device_Address)
        a.problems.push_back("request table address " + hex(p.Request_Table_Address) + " is not " +
                             hex(Request_Table_Device_Address));
    if (p.IP_List_Address != IP_List_Device_Address)
        a.problems.push_back("IP list address " + hex(p.IP_List_Address) + " is not " + hex(IP_List_Device_Address));
    return a;
}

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
    std::string l = "  ";
    l += label;
    l += ':';
    l.resize(std::max<std::size_t>(l.size() + 1, 28), ' ');
    out += l + value + "\n";
}

std::string request_line(std::size_t index, const Request_Record& r) {
    std::string out = "  #" + std::to_string(index) + " " + request_kind(r.Function_Code) + ", function " +
                      std::to_string(r.Function_Code) + " (" + Function_Code_Name(r.Function_Code) + ")\n";
    out += "      slave " + dotted(r.Slave_IP) + " port " + std::to_string(r.Port) + ", unit id " +
           std::to_string(r.Slave_ID) + "\n";
    out += "      address " + std::to_string(r.Address) + ", count " + std::to_string(r.NPoint) + ", position " +
           std::to_string(r.Position) + ", bit " + std::to_string(r.Bit) + ", byte count " +
           std::to_string(r.Byte_Count) + "\n";
    out += "      poll time " + std::to_string(r.PollTime) + ", max error " + std::to_string(r.MaxError) + "\n";
    out += "      operation " + std::to_string(r.Operation_Code) + " (" + Operation_Code_Name(r.Operation_Code) +
           "), conversion " + hex_byte(r.Conversion_Flags) + " (" +
           joined(flag_names(r.Conversion_Flags, conversion_bits)) + "), flags " + hex_byte(r.Write_Flags) + " (" +
           joined(flag_names(r.Write_Flags, write_bits)) + ")\n";
    if (r.Reserved != 0)
        out += "      reserved field holds " + hex(r.Reserved) + "\n";
    return out;
}

// ---- JSON -----------------------------------------------------------------------------------------

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string json_array(const std::vector<std::string>& items, bool as_strings) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + (as_strings ? json_string(items[i]) : items[i]);
    return out + "]";
}

// Builds one object from key/value pairs whose values are already JSON.
class Json_Object {
public:
    Json_Object& raw(const char* key, const std::string& value) {
        body_ += (body_.empty() ? "" : ",") + json_string(key) + ":" + value;
        return *this;
    }
    Json_Object& num(const char* key, std::uint64_t value) { return raw(key, std::to_string(value)); }
    Json_Object& str(const char* key, std::string_view value) { return raw(key, json_string(value)); }
    Json_Object& boolean(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
    std::string text() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

std::string request_json(std::size_t index, const Request_Record& r) {
    return Json_Object{}
        .num("index", index)
        .str("kind", request_kind(r.Function_Code))
        .num("function_code", r.Function_Code)
        .str("function", Function_Code_Name(r.Function_Code))
        .str("slave_ip", dotted(r.Slave_IP))
        .num("port", r.Port)
        .num("unit_id", r.Slave_ID)
        .num("address", r.Address)
        .num("count", r.NPoint)
        .num("position", r.Position)
        .num("bit", r.Bit)
        .num("poll_time", r.PollTime)
        .num("max_error", r.MaxError)
        .num("operation_code", r.Operation_Code)
        .str("operation", Operation_Code_Name(r.Operation_Code))
        .num("conversion_flags", r.Conversion_Flags)
        .raw("conversion", json_array(flag_names(r.Conversion_Flags, conversion_bits), true))
        .num("write_flags", r.Write_Flags)
        .raw("flags", json_array(flag_names(r.Write_Flags, write_bits), true))
        .num("byte_count", r.Byte_Count)
        .num("reserved", r.Reserved)
        .text();
}

} // namespace

Image_Report Image_Report_Text(std::string_view file_label, std::string_view bytes, std::uint64_t file_size) {
    const Analysis a = analyse(bytes, file_size);
    Image_Report report;
    report.valid = a.problems.empty();
    std::string& out = report.text;
    out += "File: " + std::string(file_label) + "\n";
    out += "Size: " + std::to_string(file_size) + " bytes" +
           (file_size == Image_Size ? " (correct)" : " (expected " + std::to_string(Image_Size) + ")") + "\n";
    if (a.problems.empty())
        out += "Verdict: valid configuration image\n";
    else
        for (const std::string& problem : a.problems)
            out += "Problem: " + problem + "\n";
    if (!a.image)
        return report;

    const Param_Block& p = a.image->Param;
    out += "\nParameter block\n";
    line(out, "Baud rate", std::to_string(p.Baud_Rate) + " bit/s");
    line(out, "Node address", std::to_string(p.Node_Address));
    line(out, "IP address", dotted(p.IP_Address));
    line(out, "Subnet mask", dotted(p.Subnet_Mask));
    line(out, "Gateway", dotted(p.Gateway) +
                             (p.Gateway == std::array<std::uint8_t, 4>{255, 255, 255, 255} ? " (none)" : ""));
    line(out, "Input size", std::to_string(p.Input_Size) + " (copy " + std::to_string(p.Input_Size_Copy) + ")");
    line(out, "Output size", std::to_string(p.Output_Size) + " (copy " + std::to_string(p.Output_Size_Copy) + ")");
    line(out, "Request count", std::to_string(p.Request_Count));
    line(out, "IP list count", std::to_string(p.IP_List_Count));
    line(out, "Modbus error check",
         std::to_string(p.Error_Check) + (p.Error_Check == 1 ? " (on)" : p.Error_Check == 0 ? " (off)" : ""));
    line(out, "Start address", std::to_string(p.Start_Address));
    line(out, "Request table address", hex(p.Request_Table_Address));
    line(out, "IP list address", hex(p.IP_List_Address));
    line(out, "Checksum", std::to_string(p.Checksum) + " (computed " + std::to_string(a.image->Computed_Checksum) +
                              (a.image->checksum_matches() ? ", matches)" : ", DOES NOT MATCH)"));

    out += "\nRequests (" + std::to_string(a.requests_in_use) + " in use)\n";
    for (std::size_t k = 0; k < a.requests_in_use; ++k)
        out += request_line(k, a.image->Requests[k]);

    out += "\nIP list (" + std::to_string(a.entries_in_use) + " in use)\n";
    for (std::size_t k = 0; k < a.entries_in_use; ++k)
        out += "  #" + std::to_string(k) + " " + dotted(a.image->IP_List[k]) + " (byte " + std::to_string(k / 8) +
               ", bit " + std::to_string(k % 8) + ")\n";
    return report;
}

Image_Report Image_Report_Json(std::string_view file_label, std::string_view bytes, std::uint64_t file_size) {
    const Analysis a = analyse(bytes, file_size);
    Image_Report report;
    report.valid = a.problems.empty();
    Json_Object top;
    top.str("file", file_label)
        .num("size", file_size)
        .num("expected_size", Image_Size)
        .boolean("valid", report.valid)
        .raw("problems", json_array(a.problems, true));
    if (a.image) {
        const Param_Block& p = a.image->Param;
        top.raw("parameters", Json_Object{}
                                  .num("baud_rate", p.Baud_Rate)
                                  .num("node_address", p.Node_Address)
                                  .str("ip_address", dotted(p.IP_Address))
                                  .str("subnet_mask", dotted(p.Subnet_Mask))
                                  .str("gateway", dotted(p.Gateway))
                                  .num("input_size", p.Input_Size)
                                  .num("output_size", p.Output_Size)
                                  .num("input_size_copy", p.Input_Size_Copy)
                                  .num("output_size_copy", p.Output_Size_Copy)
                                  .num("request_count", p.Request_Count)
                                  .num("ip_list_count", p.IP_List_Count)
                                  .num("error_check", p.Error_Check)
                                  .num("start_address", p.Start_Address)
                                  .num("request_table_address", p.Request_Table_Address)
                                  .num("ip_list_address", p.IP_List_Address)
                                  .num("checksum", p.Checksum)
                                  .num("checksum_computed", a.image->Computed_Checksum)
                                  .boolean("checksum_ok", a.image->checksum_matches())
                                  .text());
        std::vector<std::string> requests;
        for (std::size_t k = 0; k < a.requests_in_use; ++k)
            requests.push_back(request_json(k, a.image->Requests[k]));
        top.raw("requests", json_array(requests, false));
        std::vector<std::string> entries;
        for (std::size_t k = 0; k < a.entries_in_use; ++k)
            entries.push_back(Json_Object{}.num("index", k).str("address", dotted(a.image->IP_List[k])).text());
        top.raw("ip_list", json_array(entries, false));
    }
    report.text = top.text() + "\n";
    return report;
}

} // namespace qx
