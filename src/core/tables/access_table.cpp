#include "core/tables/access_table.h"

#include <array>
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "core/common/addresses.h"
#include "core/common/damaged_file.h"
#include "core/common/text.h"
#include "core/common/xml.h"
#include "core/strings/slots.h"
#include "core/tables/byte_map.h"

namespace qx {

namespace {

static_assert(kAccessFieldCount <= 32, "a set of fields fits one 32-bit mask");

std::uint32_t field_bit(AccessField field) {
    return std::uint32_t{1} << static_cast<int>(field);
}

// Calls visit(field, value) for the first attribute of each field's name, in the row's order, and
// returns the fields found (by field_bit). Names that are no field are passed over.
template <typename Visit> std::uint32_t visit_row_attributes(const pugi::xml_node& row, Visit visit) {
    const std::span<const AccessFieldInfo, kAccessFieldCount> fields = access_fields();
    std::uint32_t found = 0;
    // Rows list their attributes in field order: the field after the last one found is tried here,
    // and only a name that is not it is looked up.
    int expected = 0;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const int f =
            expected < kAccessFieldCount && same_name(name, fields[static_cast<std::size_t>(expected)].name)
                ? expected
                : access_field_index(name, expected + 1);
        if (f < 0)
            continue;
        expected = f + 1;
        const auto field = static_cast<AccessField>(f);
        if ((found & field_bit(field)) != 0)
            continue;
        found |= field_bit(field);
        visit(field, a.value());
    }
    return found;
}

// Fills rows 1.. of `rows` from the list element; `loaded` counts the whole requests stored.
Status read_list(const std::filesystem::path& path, const pugi::xml_node& root, AccessList which,
                 RowTable& rows, int& loaded, int& left_out) {
    const char* element_name = access_list_element(which);
    const pugi::xml_node list = root.child(element_name);
    if (!list)
        return xml_content_fault(path, std::string("the element ") + element_name + " is missing");
    // The list's column of each field (0: none), and the fields the list has.
    std::array<int, kAccessFieldCount> columns{};
    std::uint32_t list_fields = 0;
    for (const AccessFieldInfo& info : access_fields()) {
        const int column = access_column(which, info.field);
        columns[static_cast<std::size_t>(info.field)] = column;
        if (column != 0)
            list_fields |= field_bit(info.field);
    }
    for (const pugi::xml_node& request : list_rows(list)) {
        if (loaded == rows.row_count()) {
            ++left_out;
            continue;
        }
        const int row = loaded + 1;
        if (request.type() != pugi::node_element) // the row stays out: the caller empties it
            return xml_content_fault(path, "row " + std::to_string(row) + " of " + element_name + " is " +
                                               xml_node_kind(request) + ", not a row element");
        // One pass over the attributes sets the cells; the fields not found get their fallback.
        const std::uint32_t found = visit_row_attributes(request, [&](AccessField field, const char* value) {
            if (const int column = columns[static_cast<std::size_t>(field)])
                rows.set_cell(row, column, value);
        });
        const std::uint32_t missing = list_fields & ~found;
        for (const AccessFieldInfo& info : access_fields()) {
            if ((missing & field_bit(info.field)) == 0)
                continue;
            if (info.fallback == nullptr) // the row stays out: the caller empties it
                return xml_content_fault(path, "row " + std::to_string(row) + " of " + element_name +
                                                   " has no attribute " + info.name);
            rows.set_cell(row, columns[static_cast<std::size_t>(info.field)], info.fallback);
        }
        loaded = row;
    }
    return Status::success();
}

// Empties the rows after the first `loaded`.
void clear_after(RowTable& rows, int loaded) {
    for (int r = loaded + 1; r <= rows.row_count(); ++r)
        rows.clear_row_values(r);
}

// One list element with a row element per request, written straight into `out`: a full table is
// thousands of attributes, which a document would copy once in and once out.
void write_list(std::string& out, const AccessTable& table, AccessList which) {
    const char* element = access_list_element(which);
    const RowTable& rows = table.list(which);
    const int end = rows.list_end();
    out += '<';
    out += element;
    if (end == 0) {
        out += "/>";
        return;
    }
    out += '>';
    struct Attribute {
        const char* name;
        int column;
    };
    std::vector<Attribute> attributes;
    for (int f = 0; f < kAccessFieldCount; ++f)
        if (const int column = access_column(which, static_cast<AccessField>(f)); column > 0)
            attributes.push_back({access_fields()[static_cast<std::size_t>(f)].name, column});
    for (int r = 1; r <= end; ++r) {
        out += "<row";
        for (const Attribute& a : attributes)
            append_xml_attribute(out, a.name, rows.cell_c_str(r, a.column));
        out += "/>";
    }
    out += "</";
    out += element;
    out += '>';
}

// Message slots of one list's checks, in check order, and the list's own limits.
struct ListRules {
    int ip, port, slave_id, type, address, npoint, poll_time, max_error, position, bit, span, endian,
        operation;
    std::int32_t poll_time_low;
    std::int32_t npoint_bit_limit;
    std::int32_t npoint_register_limit;
};

namespace sa = slot::set_access;
constexpr ListRules kReadRules{sa::kReadErrorIpAddress,
                               sa::kReadErrorPort,
                               sa::kReadErrorSlaveId,
                               sa::kReadErrorType,
                               sa::kReadErrorAddress,
                               sa::kReadErrorNPoint,
                               sa::kReadErrorPollTime,
                               sa::kReadErrorMaxError,
                               sa::kReadErrorPosition,
                               sa::kReadErrorBit,
                               sa::kReadErrorSpan,
                               sa::kReadErrorEndian,
                               sa::kReadErrorOperation,
                               1,
                               2000,
                               125};
constexpr ListRules kWriteRules{sa::kWriteErrorIpAddress,
                                sa::kWriteErrorPort,
                                sa::kWriteErrorSlaveId,
                                sa::kWriteErrorType,
                                sa::kWriteErrorAddress,
                                sa::kWriteErrorNPoint,
                                sa::kWriteErrorPollTime,
                                sa::kWriteErrorMaxError,
                                sa::kWriteErrorPosition,
                                sa::kWriteErrorBit,
                                sa::kWriteErrorSpan,
                                sa::kWriteErrorEndian,
                                sa::kWriteErrorOperation,
                                0,
                                1968,
                                123};

struct RowFailure {
    int slot = 0;
    int column = 0;
    std::optional<long long> appended;
};

// The checks of one request, in order; nothing when it passes.
std::optional<RowFailure> check_request(const RowTable& rows, AccessList which, int row) {
    const ListRules& rules = which == AccessList::Read ? kReadRules : kWriteRules;
    auto column = [which](AccessField f) { return access_column(which, f); };
    auto text = [&](AccessField f) { return rows.cell(row, column(f)); };
    auto fail = [&](int slot, AccessField f, std::optional<long long> appended = std::nullopt) {
        return std::optional<RowFailure>(RowFailure{slot, column(f), appended});
    };
    using F = AccessField;
    constexpr std::int32_t last_position = kAccessDataAreaSize - 1;

    if (!ipv4_text_check(text(F::IP_Address)))
        return fail(rules.ip, F::IP_Address);
    if (!in_range(text(F::Port), 0, 65535))
        return fail(rules.port, F::Port);
    if (!in_range(text(F::Slave_ID), 0, 255))
        return fail(rules.slave_id, F::Slave_ID);
    // A type the list does not offer (blanks count, as in the compiler) selects no Modbus function.
    if (!is_choice(access_field(F::Type).choices[static_cast<std::size_t>(which)], text(F::Type)))
        return fail(rules.type, F::Type);
    if (!in_range(text(F::Address), 0, 65535))
        return fail(rules.address, F::Address);
    const bool bit_type = access_is_bit_type(which, text(F::Type));
    const std::int32_t npoint_limit = bit_type ? rules.npoint_bit_limit : rules.npoint_register_limit;
    if (!in_range(text(F::NPoint), 1, npoint_limit))
        return fail(rules.npoint, F::NPoint, npoint_limit);
    if (!in_range(text(F::PollTime), rules.poll_time_low, 100000000))
        return fail(rules.poll_time, F::PollTime);
    if (!in_range(text(F::MaxError), 0, 100000000))
        return fail(rules.max_error, F::MaxError);
    if (!in_range(text(F::Position), 0, last_position))
        return fail(rules.position, F::Position, last_position);
    if (bit_type && text(F::Bit).empty())
        return fail(rules.bit, F::Bit);

    // Position and NPoint passed their ranges; Bit may hold any number a file gives, so 64 bits.
    const std::int64_t last_byte = request_span(bit_type, parse_int_or(text(F::Position), -1),
                                                parse_int_or(text(F::NPoint), -1), text(F::Bit))
                                       .last_byte;
    if (last_byte > last_position)
        return fail(rules.span, F::Position);

    if (to_upper_ascii(trim(text(F::Float_Conv))) == "Y") {
        if (trim(text(F::Endian)).empty())
            return fail(rules.endian, F::Endian);
        if (trim(text(F::Operation)).empty())
            return fail(rules.operation, F::Operation);
    }
    return std::nullopt;
}

} // namespace

std::array<const char*, kAccessFieldCount> access_row_attributes(const pugi::xml_node& row) {
    std::array<const char*, kAccessFieldCount> values{};
    visit_row_attributes(row, [&values](AccessField field, const char* value) {
        values[static_cast<std::size_t>(field)] = value;
    });
    return values;
}

bool access_is_bit_type(AccessList list, std::string_view type) {
    const std::string_view t = trim(type);
    return equals_upper(t, kCoilStatus) || (list == AccessList::Read && equals_upper(t, kInputStatus));
}

AccessTable::AccessTable() {
    for (int r = 1; r <= kAccessListRows; ++r) {
        read.set_cell(r, 0, std::to_string(r));
        write.set_cell(r, 0, std::to_string(r));
    }
}

std::string_view AccessTable::value(AccessList which, int row, AccessField field) const {
    const int column = access_column(which, field);
    return column == 0 ? std::string_view() : list(which).cell(row, column);
}

Status Read_Access_Table(const std::filesystem::path& path, AccessTable& table,
                         AccessTableOverflow* overflow) {
    AccessTableOverflow left_out;
    int read_loaded = 0;
    int write_loaded = 0;
    // Rows are overwritten as they load and only the rest is emptied afterwards, so a reload reuses
    // every cell's buffer.
    auto finish = [&](Status s) {
        clear_after(table.read, read_loaded);
        clear_after(table.write, write_loaded);
        if (overflow != nullptr)
            *overflow = left_out;
        return s;
    };
    pugi::xml_document doc;
    const Result<pugi::xml_node> root = load_root_if_present(path, doc);
    if (!root || !*root)
        return finish(root.status());
    Status s = read_list(path, *root, AccessList::Read, table.read, read_loaded, left_out.read_left_out);
    if (s)
        s = read_list(path, *root, AccessList::Write, table.write, write_loaded, left_out.write_left_out);
    return finish(s);
}

std::string access_table_xml(const AccessTable& table) {
    std::string out;
    // About 330 bytes a full row.
    out.reserve(128 + 384 * static_cast<std::size_t>(table.read.list_end() + table.write.list_end()));
    out += "<BACnet_to_Modbus>";
    write_list(out, table, AccessList::Read);
    write_list(out, table, AccessList::Write);
    out += "</BACnet_to_Modbus>";
    append_version_comment(out);
    return out;
}

Status Write_Access_Table(const std::filesystem::path& path, const AccessTable& table) {
    return save_file_atomic(path, access_table_xml(table));
}

CheckResult Controllo_dati(const AccessTable& table, const StringTable& strings) {
    int total = 0;
    for (const AccessList which : {AccessList::Read, AccessList::Write}) {
        const RowTable& rows = table.list(which);
        const int end = rows.list_end();
        for (int r = 1; r <= end; ++r) {
            if (const std::optional<RowFailure> f = check_request(rows, which, r))
                return {
                    false,
                    row_error_message(strings[slot::set_access::kErrorRow], r, strings[f->slot], f->appended),
                    static_cast<int>(which), r, f->column};
        }
        total += end;
    }
    if (total > kAccessRequestCapacity)
        return {false, strings[slot::set_access::kTooManyRequests] + std::to_string(total), 0, 0, 0};
    return {};
}

} // namespace qx
