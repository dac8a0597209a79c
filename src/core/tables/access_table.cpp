#include "tables/access_table.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

#include "common/addresses.h"
#include "common/text.h"
#include "common/xml.h"
#include "strings/slots.h"

namespace qx {

namespace {

const std::array<XmlNameWords, kAccessFieldCount> kFieldWords = [] {
    std::array<XmlNameWords, kAccessFieldCount> all{};
    for (std::size_t f = 0; f < all.size(); ++f)
        all[f] = xml_name_words(access_fields()[f].name);
    return all;
}();

// The field whose attribute is named `name`, or -1. Files list the attributes in field order, so
// the field expected next is tried first. `padded`: the name lies in the padded document text.
int match_field(const char* name, int guess, bool padded) {
    if (padded) {
        if (guess < kAccessFieldCount &&
            xml_same_padded_name(name, kFieldWords[static_cast<std::size_t>(guess)]))
            return guess;
        for (int i = 0; i < kAccessFieldCount; ++i)
            if (xml_same_padded_name(name, kFieldWords[static_cast<std::size_t>(i)]))
                return i;
        return -1;
    }
    if (guess < kAccessFieldCount && same_name(name, access_fields()[static_cast<std::size_t>(guess)].name))
        return guess;
    for (int i = 0; i < kAccessFieldCount; ++i)
        if (same_name(name, access_fields()[static_cast<std::size_t>(i)].name))
            return i;
    return -1;
}

// Lays out a row's texts (`count` of them) as RowTable stores them, each followed by its zero
// byte, in `out`; ends[c] is the offset of text c's zero byte. Texts in the padded document text
// are copied a word at a time (no call, no branch per byte); any other goes through strlen and
// memcpy. False when the row does not fit.
template <std::size_t Room>
bool join_row(const char* const* values, int count, const XmlText& text, char (&out)[Room], std::size_t& used,
              std::uint32_t* ends) {
    used = 0;
    for (int c = 0; c < count; ++c) {
        const char* v = values[c];
        if (text.holds(v)) {
            // Each word read starts at or before the text's zero byte, which lies inside the
            // document text: the padding covers the rest.
            for (std::size_t n = 0;; n += 8) {
                if (used + n + 8 > Room)
                    return false;
                const std::uint64_t word = xml_word(v + n);
                std::memcpy(out + used + n, &word, 8);
                if (const int zero = xml_word_zero(word); zero < 8) {
                    used += n + static_cast<std::size_t>(zero) + 1;
                    break;
                }
            }
        } else {
            const std::size_t size = std::strlen(v) + 1;
            if (used + size > Room)
                return false;
            std::memcpy(out + used, v, size);
            used += size;
        }
        ends[c] = static_cast<std::uint32_t>(used - 1);
    }
    return true;
}

// Fills rows 1.. of `rows` from the list element; `loaded` counts the whole requests stored.
Status read_list(const std::filesystem::path& path, const pugi::xml_node& root, const XmlText& text,
                 AccessList which, RowTable& rows, int& loaded, int& left_out) {
    const char* element_name = access_list_element(which);
    const pugi::xml_node list = root.child(element_name);
    if (!list)
        return xml_content_fault(path, std::string("the element ") + element_name + " is missing");
    std::array<int, kAccessFieldCount> column{};
    for (int f = 0; f < kAccessFieldCount; ++f)
        column[static_cast<std::size_t>(f)] = access_column(which, static_cast<AccessField>(f));
    // Files list the attributes in field order: after field f the field expected next is next[f].
    std::array<int, kAccessFieldCount> next{};
    for (int f = 0; f < kAccessFieldCount; ++f) {
        int n = f + 1;
        while (n < kAccessFieldCount && column[static_cast<std::size_t>(n)] == 0)
            ++n;
        next[static_cast<std::size_t>(f)] = n;
    }
    // The list's fields in column order, and their names as words.
    std::array<int, kAccessFieldCount> order{};
    std::array<XmlNameWords, kAccessFieldCount> order_words{};
    int count = 0;
    for (int f = 0; f < kAccessFieldCount; ++f) {
        if (column[static_cast<std::size_t>(f)] != 0) {
            order[static_cast<std::size_t>(count)] = f;
            order_words[static_cast<std::size_t>(count)] = kFieldWords[static_cast<std::size_t>(f)];
            ++count;
        }
    }
    // When the document was parsed in place, all its names and values lie in the padded text.
    const bool padded = text.begin != text.end;
    for (pugi::xml_node request = list.first_child(); request; request = request.next_sibling()) {
        // Comments, processing instructions and stray text between the rows are not requests.
        if (request.type() != pugi::node_element)
            continue;
        if (loaded == rows.row_count()) {
            ++left_out;
            continue;
        }
        const int row = loaded + 1;
        // The row's texts by column, pointing into the document; stored in one go once complete.
        std::array<const char*, kAccessFieldCount> values;
        pugi::xml_attribute a = request.first_attribute();
        // A row as this program writes it holds the list's attributes in field order. While that
        // holds, each name is compared with the one field it must be and its value goes to the next
        // column; once every column has its value nothing after it can count (a repeated name counts
        // the first time only, an unknown one never), so the rest of the row is not read. Every name
        // but the null attribute's empty one lies in the padded text.
        int k = 0;
        if (padded) {
            for (;;) {
                const char* name = a.name();
                if (name[0] == '\0' || !xml_same_padded_name(name, order_words[static_cast<std::size_t>(k)]))
                    break;
                values[static_cast<std::size_t>(k)] = a.value();
                if (++k == count)
                    break;
                a = a.next_attribute();
            }
        }
        if (k < count) {
            // Any other row: from where the order broke, each attribute is matched by its name.
            std::uint32_t seen = 0;
            for (int j = 0; j < k; ++j)
                seen |= std::uint32_t{1} << order[static_cast<std::size_t>(j)];
            int guess = order[static_cast<std::size_t>(k)];
            // Three calls into pugixml per attribute and no more: an attribute always has a non-empty
            // name and the null attribute past the last one has the empty name, so the name ends the loop.
            for (;; a = a.next_attribute()) {
                const char* name = a.name();
                if (name[0] == '\0')
                    break;
                const int f = match_field(name, guess, text.holds(name));
                if (f < 0)
                    continue;
                guess = next[static_cast<std::size_t>(f)];
                const std::uint32_t bit = std::uint32_t{1} << f;
                if (seen & bit) // the first of two equal names counts
                    continue;
                seen |= bit;
                if (const int c = column[static_cast<std::size_t>(f)])
                    values[static_cast<std::size_t>(c - 1)] = a.value();
            }
            for (int f = 0; f < kAccessFieldCount; ++f) {
                const int c = column[static_cast<std::size_t>(f)];
                if (c == 0 || (seen & (std::uint32_t{1} << f)))
                    continue;
                const char* fallback = access_fields()[static_cast<std::size_t>(f)].fallback;
                if (fallback == nullptr)
                    return xml_content_fault(path, "row " + std::to_string(row) + " of " + element_name +
                                                       " has no attribute " +
                                                       access_fields()[static_cast<std::size_t>(f)].name);
                values[static_cast<std::size_t>(c - 1)] = fallback;
            }
        }
        // Rows as the dialogs write them fit easily; a longer one is stored text by text.
        char joined[2048];
        std::size_t used = 0;
        std::array<std::uint32_t, kAccessFieldCount> ends{};
        if (join_row(values.data(), count, text, joined, used, ends.data()))
            rows.set_row_text(row, std::string_view(joined, used), ends.data());
        else
            rows.set_row_values(row, values.data());
        loaded = row;
    }
    return Status::success();
}

// Empties the rows after the first `loaded`.
void clear_after(RowTable& rows, int loaded) {
    for (int r = loaded + 1; r <= rows.row_count(); ++r)
        rows.clear_row_values(r);
}

void write_list(pugi::xml_node root, const AccessTable& table, AccessList which) {
    pugi::xml_node list = root.append_child(access_list_element(which));
    const RowTable& rows = table.list(which);
    const int end = rows.list_end();
    for (int r = 1; r <= end; ++r) {
        pugi::xml_node row = list.append_child("row");
        for (int f = 0; f < kAccessFieldCount; ++f) {
            const int column = access_column(which, static_cast<AccessField>(f));
            if (column > 0)
                row.append_attribute(access_fields()[static_cast<std::size_t>(f)].name)
                    .set_value(rows.cell_c_str(r, column));
        }
    }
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
    if (text(F::Type).empty())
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
    const std::int64_t position = parse_int_or(text(F::Position), -1);
    const std::int64_t npoint = parse_int_or(text(F::NPoint), -1);
    const std::int64_t last_byte =
        bit_type ? position + (npoint + parse_int_or(text(F::Bit), 0) - 1) / 8 : position + 2 * npoint - 1;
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
    bool present = false;
    XmlText text;
    if (Status s = load_xml_file_if_present(path, doc, present, text); !s || !present)
        return finish(s);
    const pugi::xml_node root = doc.first_child();
    Status s = read_list(path, root, text, AccessList::Read, table.read, read_loaded, left_out.read_left_out);
    if (s)
        s = read_list(path, root, text, AccessList::Write, table.write, write_loaded,
                      left_out.write_left_out);
    return finish(s);
}

std::string access_table_xml(const AccessTable& table) {
    pugi::xml_document doc;
    pugi::xml_node root = append_versioned_root(doc, "BACnet_to_Modbus");
    write_list(root, table, AccessList::Read);
    write_list(root, table, AccessList::Write);
    return xml_to_string(doc);
}

Status Write_Access_Table(const std::filesystem::path& path, const AccessTable& table) {
    return save_file_atomic(path, access_table_xml(table));
}

TableCheckResult Controllo_dati(const AccessTable& table, const StringTable& strings) {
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
