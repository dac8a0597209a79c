#include "core/image/compiler.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/addresses.h"
#include "core/common/damaged_file.h"
#include "core/common/text.h"
#include "core/common/xml.h"
#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

namespace qx {

namespace fs = std::filesystem;

CompileSources CompileSources::in_folder(const fs::path& conf_folder) {
    return {conf_folder / "ParGen.xml", conf_folder / "ModbusTCPM_SetAccess.xml",
            conf_folder / "Diagnosis.xml"};
}

namespace {

std::string cannot_compile(const fs::path& file) {
    return "The file \"" + shown_path(file) + "\" cannot be compiled: ";
}

// A value from the file, quoted, escaped and cut as messages show values.
std::string in_quotes(std::string_view text) {
    return "\"" + shown_text(text) + "\"";
}

// ---- ParGen.xml ---------------------------------------------------------------------------------

std::optional<std::int32_t> setting_int(const pugi::xml_node& root, const char* key) {
    const std::optional<std::string> text = child_text(root, key);
    if (!text)
        return std::nullopt;
    return parse_int(*text);
}

std::uint8_t setting_octet(const pugi::xml_node& root, const char* key, std::int32_t fallback) {
    return static_cast<std::uint8_t>(setting_int(root, key).value_or(fallback));
}

void read_settings(const pugi::xml_node& root, ParamBlock& p) {
    static constexpr const char* ip_keys[] = {"TCP_IP_1", "TCP_IP_2", "TCP_IP_3", "TCP_IP_4"};
    static constexpr const char* sm_keys[] = {"TCP_SM_1", "TCP_SM_2", "TCP_SM_3", "TCP_SM_4"};
    static constexpr const char* ga_keys[] = {"TCP_GA_1", "TCP_GA_2", "TCP_GA_3", "TCP_GA_4"};
    static constexpr std::int32_t ip_defaults[] = {192, 168, 0, 10};
    static constexpr std::int32_t sm_defaults[] = {255, 255, 255, 0};
    static constexpr std::int32_t ga_defaults[] = {192, 168, 0, 1};
    for (int i = 0; i < 4; ++i)
        p.IP_Address[i] = setting_octet(root, ip_keys[i], ip_defaults[i]);
    for (int i = 0; i < 4; ++i)
        p.subnet_mask[i] = setting_octet(root, sm_keys[i], sm_defaults[i]);
    for (int i = 0; i < 4; ++i)
        p.gateway[i] = setting_octet(root, ga_keys[i], ga_defaults[i]);
    // Only an explicit "0" or a missing flag means "no gateway"; the firmware reads that as
    // 255.255.255.255.
    const std::optional<std::string> gateway_on = child_text(root, "TCP_EN_GAT");
    if (!gateway_on || *gateway_on == "0")
        p.gateway = {255, 255, 255, 255};

    p.node_address = static_cast<std::uint32_t>(setting_int(root, "DNet_ID").value_or(1));
    switch (setting_int(root, "DNet_Baud").value_or(2)) {
    case 0:
        p.baud_rate = 125000;
        break;
    case 1:
        p.baud_rate = 250000;
        break;
    case 2:
        p.baud_rate = 500000;
        break;
    default:
        p.baud_rate = 250000;
        break;
    }
    p.input_size = static_cast<std::uint32_t>(setting_int(root, "DNet_NB_IN").value_or(455));
    p.input_size_copy = p.input_size;
    p.output_size = static_cast<std::uint32_t>(setting_int(root, "DNet_NB_OUT").value_or(455));
    p.output_size_copy = p.output_size;
    const std::optional<std::string> error_check = child_text(root, "DNet_En_Mod_Error");
    p.error_check = error_check && *error_check == "1" ? 1 : 0;
    p.start_address = static_cast<std::uint16_t>(setting_int(root, "DNet_Start_Add").value_or(3));
}

// ---- ModbusTCPM_SetAccess.xml -------------------------------------------------------------------

using F = AccessField;

// The operation's code: its place among the nine operations, compared after upper-casing; any
// other text (an unknown one, or missing) counts as "None", 0.
std::uint8_t operation_code(std::string_view text) {
    for (std::size_t k = 1; k < kOperations.size(); ++k)
        if (equals_upper(text, kOperations[k]))
            return static_cast<std::uint8_t>(k);
    return 0;
}

// Where a row stands, for messages.
struct RowPlace {
    const fs::path& file;
    const char* list;
    std::size_t row; // 1-based

    std::string text() const { return cannot_compile(file) + list + " row " + std::to_string(row); }
    Status missing(AccessField f) const {
        return Status::failure(text() + ": the attribute " + in_quotes(access_field_name(f)) +
                               " is missing.");
    }
    Status not_integer(AccessField f, const char* value) const {
        return Status::failure(text() + ", attribute " + in_quotes(access_field_name(f)) + ": the value " +
                               in_quotes(value) + " is not an integer.");
    }
    Status not_a_type(const char* value, AccessList list) const {
        return Status::failure(
            text() + ", attribute " + in_quotes(access_field_name(F::Type)) + ": the value " +
            not_a_choice_text(access_field(F::Type).choices[static_cast<std::size_t>(list)], value) + ".");
    }
    Status not_element(const pugi::xml_node& node) const {
        return Status::failure(text() + " is " + xml_node_kind(node) + ", not a row element.");
    }
};

// The values of one row by field, each the first attribute of its name; null when missing.
struct RowValues {
    std::array<const char*, kAccessFieldCount> values{};
    const char* operator[](AccessField f) const { return values[static_cast<std::size_t>(f)]; }
};

// The slave address a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d; fails on the first part that is no
// integer.
Result<std::uint32_t> slave_address(const char* text, const RowPlace& place) {
    const std::array<std::string_view, 4> parts = split_address_for_compile(text);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::int32_t> part = parse_int(parts[i]);
        if (!part)
            return Status::failure(place.text() + ", attribute \"IP_Address\": the value " + in_quotes(text) +
                                   " is not an address of four integers (part " + std::to_string(i + 1) +
                                   " is " + in_quotes(parts[i]) + ").");
        value = (value << 8) | static_cast<std::uint8_t>(*part);
    }
    return value;
}

// A required integer attribute stored in `out`, cut to its width; false when it is missing or not
// an integer, and int_fault then says which. Nothing is built on the way to a success: a full table
// takes this path ten thousand times.
template <class T> bool take_int(const RowValues& v, AccessField f, T& out) {
    std::int32_t n = 0;
    if (v[f] == nullptr || !convert_int(v[f], n))
        return false;
    out = static_cast<T>(n);
    return true;
}

// Why take_int refused field `f`.
Status int_fault(const RowValues& v, AccessField f, const RowPlace& place) {
    return v[f] == nullptr ? place.missing(f) : place.not_integer(f, v[f]);
}

bool flag_on(const char* value) {
    return value && (value[0] == 'Y' || value[0] == 'y') && value[1] == '\0';
}

// The slave's address, port and unit identifier.
Status read_slave(const RowValues& v, const RowPlace& place, RequestRecord& r) {
    if (!v[F::IP_Address])
        return place.missing(F::IP_Address);
    const Result<std::uint32_t> ip = slave_address(v[F::IP_Address], place);
    if (!ip)
        return ip.status();
    r.slave_ip = *ip;
    // 502 when missing or not a number.
    r.Port = static_cast<std::uint16_t>(v[F::Port] ? parse_int(v[F::Port]).value_or(502) : 502);
    if (!take_int(v, F::Slave_ID, r.Slave_ID))
        return int_fault(v, F::Slave_ID, place);
    return Status::success();
}

// The Modbus function of the type; 0 for a type the list cannot hold, which the caller refuses.
std::uint8_t modbus_function(std::string_view type, bool write_row, std::uint16_t points) {
    if (!write_row) {
        if (equals_upper(type, kCoilStatus))
            return FunctionReadCoils;
        if (equals_upper(type, kInputStatus))
            return FunctionReadDiscreteInputs;
        if (equals_upper(type, kHoldingRegister))
            return FunctionReadHoldingRegisters;
        if (equals_upper(type, kInputRegister))
            return FunctionReadInputRegisters;
    } else {
        if (equals_upper(type, kCoilStatus))
            return points == 1 ? FunctionWriteSingleCoil : FunctionWriteMultipleCoils;
        if (equals_upper(type, kHoldingRegister))
            return points == 1 ? FunctionWriteSingleRegister : FunctionWriteMultipleRegisters;
    }
    return 0;
}

// The count and the function; for a read, also the bytes its response yields.
Status read_function_and_count(const RowValues& v, bool write_row, const RowPlace& place, RequestRecord& r) {
    // A write's count comes before its type, since it picks the single or the multiple function.
    if (write_row && !take_int(v, F::NPoint, r.NPoint))
        return int_fault(v, F::NPoint, place);
    if (!v[F::Type])
        return place.missing(F::Type);
    r.function_code = modbus_function(v[F::Type], write_row, r.NPoint);
    if (r.function_code == 0) // the device refuses a request without a function
        return place.not_a_type(v[F::Type], write_row ? AccessList::Write : AccessList::Read);
    if (!write_row) {
        if (!take_int(v, F::NPoint, r.NPoint))
            return int_fault(v, F::NPoint, place);
        const std::uint32_t points = r.NPoint;
        const bool bits =
            r.function_code == FunctionReadCoils || r.function_code == FunctionReadDiscreteInputs;
        r.byte_count = static_cast<std::uint8_t>(bits ? (points + 7) / 8 : 2 * points);
    }
    return Status::success();
}

// Float conversion, sign and swaps. Without Float_Conv or Endian the conversion flags fall back to
// 0, while an operation code already taken stays.
void read_conversion(const RowValues& v, RequestRecord& r) {
    r.conversion_flags = 0;
    if (flag_on(v[F::Float_Conv])) {
        r.conversion_flags = kConversionFloat;
        r.operation_code = v[F::Operation] ? operation_code(v[F::Operation]) : 0; // missing counts as "NONE"
        if (!v[F::Endian])
            r.conversion_flags = 0;
        else if (equals_upper(v[F::Endian], kEndians[0]))
            r.conversion_flags |= kConversionLittleEndian;
    }
    if (flag_on(v[F::Signed]))
        r.conversion_flags |= kConversionSigned;
    if (flag_on(v[F::Swap_W]))
        r.write_flags |= kWriteSwapW;
    if (flag_on(v[F::Swap]))
        r.write_flags |= kWriteSwap;
}

// One request, attribute by attribute in a fixed order, so that a row with several faults always
// reports the same first one.
Result<RequestRecord> convert_request(const pugi::xml_node& node, bool write_row, const RowPlace& place) {
    if (node.type() != pugi::node_element)
        return place.not_element(node);
    const RowValues v{access_row_attributes(node)};
    RequestRecord r;
    if (Status s = read_slave(v, place, r); !s)
        return s;
    if (Status s = read_function_and_count(v, write_row, place, r); !s)
        return s;
    if (!take_int(v, F::Address, r.Address))
        return int_fault(v, F::Address, place);
    if (!take_int(v, F::PollTime, r.PollTime))
        return int_fault(v, F::PollTime, place);
    if (!take_int(v, F::MaxError, r.MaxError))
        return int_fault(v, F::MaxError, place);
    if (write_row) {
        if (!v[F::OnChange])
            return place.missing(F::OnChange);
        r.write_flags = flag_on(v[F::OnChange]) ? kWriteOnChange : 0;
    }
    // Where the value stands in the DeviceNet area.
    if (!take_int(v, F::Position, r.Position))
        return int_fault(v, F::Position, place);
    if (!take_int(v, F::Bit, r.Bit))
        return int_fault(v, F::Bit, place);
    read_conversion(v, r);
    return r;
}

Status read_access_table(const fs::path& file, const pugi::xml_node& root, ConfigImage& image) {
    const pugi::xml_node read_list = root.child("Modbus_Read");
    const pugi::xml_node write_list = root.child("Modbus_Write");
    for (const char* name : {"Modbus_Read", "Modbus_Write"})
        if (!root.child(name))
            return Status::failure(cannot_compile(file) + "its root element has no " + name + " list.");

    // Refuse before converting anything: a request beyond the table's room must never be written.
    const std::vector<pugi::xml_node> read_rows = list_rows(read_list);
    const std::vector<pugi::xml_node> write_rows = list_rows(write_list);
    const std::size_t reads = read_rows.size();
    const std::size_t writes = write_rows.size();
    if (reads + writes > kRequestCapacity)
        return Status::failure(cannot_compile(file) + "it holds " + std::to_string(reads + writes) +
                               " requests (" + std::to_string(reads) + " in Modbus_Read, " +
                               std::to_string(writes) +
                               " in Modbus_Write), but the configuration image has room for " +
                               std::to_string(kRequestCapacity) + ".");

    std::size_t index = 0;
    for (const bool write_row : {false, true}) {
        const std::vector<pugi::xml_node>& rows = write_row ? write_rows : read_rows;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const RowPlace place{file, write_row ? "Modbus_Write" : "Modbus_Read", row + 1};
            Result<RequestRecord> request = convert_request(rows[row], write_row, place);
            if (!request)
                return request.status();
            image.requests[index++] = *request;
        }
    }
    image.param.request_count = static_cast<std::uint32_t>(index);
    return Status::success();
}

// ---- Diagnosis.xml ------------------------------------------------------------------------------

Status read_diagnosis_list(const fs::path& file, const pugi::xml_node& root, ConfigImage& image) {
    const pugi::xml_node list = root.child("IP_Address_List");
    if (!list)
        return Status::failure(cannot_compile(file) + "its root element has no IP_Address_List list.");
    const std::vector<pugi::xml_node> rows = list_rows(list);
    if (rows.size() > kIPListCapacity)
        return Status::failure(cannot_compile(file) + "it holds " + std::to_string(rows.size()) +
                               " diagnosis entries, but the configuration image has room for " +
                               std::to_string(kIPListCapacity) + ".");
    std::size_t k = 0;
    for (const pugi::xml_node& node : rows) {
        const RowPlace place{file, "IP_Address_List", k + 1};
        if (node.type() != pugi::node_element)
            return place.not_element(node);
        const pugi::xml_attribute address = node.attribute("IP_Address");
        if (!address)
            return place.missing(F::IP_Address);
        // Unlike a request's slave, a part that is not a number reads as 0 here.
        const std::array<std::string_view, 4> parts = split_address_for_compile(address.value());
        for (std::size_t i = 0; i < parts.size(); ++i)
            image.ip_list[k][i] = static_cast<std::uint8_t>(parse_int(parts[i]).value_or(0));
        ++k;
    }
    image.param.ip_list_count = static_cast<std::uint8_t>(k);
    return Status::success();
}

} // namespace

Status compile_settings(ConfigImage& image, const fs::path& file) {
    pugi::xml_document doc;
    const Result<pugi::xml_node> root = load_root_if_present(file, doc);
    if (!root)
        return root.status();
    if (*root)
        read_settings(*root, image.param);
    return Status::success();
}

Status compile_access_table(ConfigImage& image, const fs::path& file) {
    pugi::xml_document doc;
    const Result<pugi::xml_node> root = load_root_if_present(file, doc);
    if (!root)
        return root.status();
    return *root ? read_access_table(file, *root, image) : Status::success();
}

Status compile_diagnosis_list(ConfigImage& image, const fs::path& file) {
    pugi::xml_document doc;
    const Result<pugi::xml_node> root = load_root_if_present(file, doc);
    if (!root)
        return root.status();
    return *root ? read_diagnosis_list(file, *root, image) : Status::success();
}

namespace {

// An image from scratch: reset, filled by `fill`, serialised when that succeeds.
template <class Fill> Status build_image(ConfigImage& image, Fill fill) {
    image.discard_serialised();
    image.Reset_Param();
    image.Clear_Requests();
    image.Clear_IP_List();
    if (Status s = fill(); !s)
        return s;
    image.serialise();
    return Status::success();
}

} // namespace

Status Compile_Bin(ConfigImage& image, const CompileSources& files) {
    return build_image(image, [&]() -> Status {
        if (Status s = compile_settings(image, files.ParGen_File); !s)
            return s;
        if (Status s = compile_access_table(image, files.ModbusTCPM_SetAccess_File); !s)
            return s;
        return compile_diagnosis_list(image, files.Diagnosis_File);
    });
}

Status compile_records(ConfigImage& image, const ParGenRecord& settings, const AccessTable& table,
                       const DiagnosisList& list, const CompileSources& names) {
    return build_image(image, [&]() -> Status {
        // Each record as its file would hold it, read by the very steps that read the files.
        pugi::xml_document doc;
        if (Status s = parse_xml(names.ParGen_File, pargen_xml(settings), doc); !s)
            return s;
        read_settings(doc.first_child(), image.param);
        if (Status s = parse_xml(names.ModbusTCPM_SetAccess_File, access_table_xml(table), doc); !s)
            return s;
        if (Status s = read_access_table(names.ModbusTCPM_SetAccess_File, doc.first_child(), image); !s)
            return s;
        if (Status s = parse_xml(names.Diagnosis_File, diagnosis_list_xml(list), doc); !s)
            return s;
        return read_diagnosis_list(names.Diagnosis_File, doc.first_child(), image);
    });
}

Status compile_configuration(ConfigImage& image, const fs::path& conf_folder) {
    if (Status s = Compile_Bin(image, CompileSources::in_folder(conf_folder)); !s)
        return s;
    return Save_Bin(image, conf_folder);
}

} // namespace qx
