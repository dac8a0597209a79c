#include "tables/access_table.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

#include "common/addresses.h"
#include "common/text.h"
#include "common/xml.h"

namespace qx {

namespace {

constexpr std::array<const char*, Access_Field_Count> field_names{
    "IP_Address", "Port", "Slave_ID",   "Type",   "Address",   "NPoint", "PollTime", "OnChange", "MaxError",
    "Position",   "Bit",  "Float_Conv", "Endian", "Operation", "Signed", "Swap_W",   "Swap",     "Mnemonic"};

// Defaults of the optional attributes; nullptr marks a required one.
constexpr std::array<const char*, Access_Field_Count> field_defaults{
    nullptr, "502",   nullptr, nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "N",     "Little", "None",  "N",     "N",     "N",     nullptr};

// strcmp(a, b) == 0, inline: reading a full table compares some 70000 names.
bool same_name(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

const std::array<Xml_Name_Words, Access_Field_Count> field_words = [] {
    std::array<Xml_Name_Words, Access_Field_Count> all{};
    for (std::size_t f = 0; f < all.size(); ++f)
        all[f] = xml_name_words(field_names[f]);
    return all;
}();

// The field whose attribute is named `name`, or -1. Files list the attributes in field order, so
// the field expected next is tried first. `padded`: the name lies in the padded document text.
int match_field(const char* name, int guess, bool padded) {
    if (padded) {
        if (guess < Access_Field_Count && xml_same_padded_name(name, field_words[static_cast<std::size_t>(guess)]))
            return guess;
        for (int i = 0; i < Access_Field_Count; ++i)
            if (xml_same_padded_name(name, field_words[static_cast<std::size_t>(i)]))
                return i;
        return -1;
    }
    if (guess < Access_Field_Count && same_name(name, field_names[static_cast<std::size_t>(guess)]))
        return guess;
    for (int i = 0; i < Access_Field_Count; ++i)
        if (same_name(name, field_names[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

// Lays out a row's texts (`count` of them) as Row_Table stores them, each followed by its zero
// byte, in `out`; ends[c] is the offset of text c's zero byte. Texts in the padded document text
// are copied a word at a time (no call, no branch per byte); any other goes through strlen and
// memcpy. False when the row does not fit.
template <std::size_t Room>
bool join_row(const char* const* values, int count, const Xml_Text& text, char (&out)[Room],
              std::size_t& used, std::uint32_t* ends) {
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

// Field to grid column, per list (0: the list has no such column).
constexpr std::array<std::array<int, Access_Field_Count>, 2> columns{{
    {1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
}};

// Fills rows 1.. of `rows` from the list element; `loaded` counts the whole requests stored.
Status read_list(const std::filesystem::path& path, const pugi::xml_node& root, const Xml_Text& text,
                 Access_List which, Row_Table& rows, int& loaded, int& left_out) {
    const char* element_name = Access_List_Element(which);
    const pugi::xml_node list = root.child(element_name);
    if (!list)
        return xml_content_fault(path, std::string("the element ") + element_name + " is missing");
    const std::array<int, Access_Field_Count>& column = columns[static_cast<std::size_t>(which)];
    // Files list the attributes in field order: after field f the field expected next is next[f].
    std::array<int, Access_Field_Count> next{};
    for (int f = 0; f < Access_Field_Count; ++f) {
        int n = f + 1;
        while (n < Access_Field_Count && column[static_cast<std::size_t>(n)] == 0)
            ++n;
        next[static_cast<std::size_t>(f)] = n;
    }
    // The list's fields in column order, and their names as words.
    std::array<int, Access_Field_Count> order{};
    std::array<Xml_Name_Words, Access_Field_Count> order_words{};
    int count = 0;
    for (int f = 0; f < Access_Field_Count; ++f) {
        if (column[static_cast<std::size_t>(f)] != 0) {
            order[static_cast<std::size_t>(count)] = f;
            order_words[static_cast<std::size_t>(count)] = field_words[static_cast<std::size_t>(f)];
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
        std::array<const char*, Access_Field_Count> values;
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
            for (int f = 0; f < Access_Field_Count; ++f) {
                const int c = column[static_cast<std::size_t>(f)];
                if (c == 0 || (seen & (std::uint32_t{1} << f)))
                    continue;
                const char* fallback = field_defaults[static_cast<std::size_t>(f)];
                if (fallback == nullptr)
                    return xml_content_fault(path, "row " + std::to_string(row) + " of " + element_name +
                                                       " has no attribute " +
                                                       field_names[static_cast<std::size_t>(f)]);
                values[static_cast<std::size_t>(c - 1)] = fallback;
            }
        }
        // Rows as the dialogs write them fit easily; a longer one is stored text by text.
        char joined[2048];
        std::size_t used = 0;
        std::array<std::uint32_t, Access_Field_Count> ends{};
        if (join_row(values.data(), count, text, joined, used, ends.data()))
            rows.set_row_text(row, std::string_view(joined, used), ends.data());
        else
            rows.set_row_values(row, values.data());
        loaded = row;
    }
    return Status::success();
}

// Empties the rows after the first `loaded`.
void clear_after(Row_Table& rows, int loaded) {
    for (int r = loaded + 1; r <= rows.row_count(); ++r)
        rows.clear_row_values(r);
}

void write_list(pugi::xml_node root, const Access_Table& table, Access_List which) {
    pugi::xml_node list = root.append_child(Access_List_Element(which));
    const Row_Table& rows = table.list(which);
    const int end = rows.list_end();
    for (int r = 1; r <= end; ++r) {
        pugi::xml_node row = list.append_child("row");
        for (int f = 0; f < Access_Field_Count; ++f) {
            const int column = Access_Column(which, static_cast<Access_Field>(f));
            if (column > 0)
                row.append_attribute(field_names[static_cast<std::size_t>(f)])
                    .set_value(rows.cell_c_str(r, column));
        }
    }
}

// Message slots of one list's checks, in check order, and the list's own limits.
struct List_Rules {
    int ip, port, slave_id, type, address, npoint, poll_time, max_error, position, bit, span, endian,
        operation;
    std::int32_t poll_time_low;
    std::int32_t npoint_bit_limit;
    std::int32_t npoint_register_limit;
};

constexpr List_Rules read_rules{1444, 1445, 1446, 1447, 1448, 1449, 1450, 1451,
                                1452, 1453, 1454, 1455, 1456, 1,    2000, 125};
constexpr List_Rules write_rules{1457, 1458, 1459, 1460, 1461, 1462, 1463, 1464,
                                 1465, 1466, 1467, 1468, 1469, 0,    1968, 123};

struct Row_Failure {
    int slot = 0;
    int column = 0;
    std::optional<long long> appended;
};

// The checks of one request, in order; nothing when it passes.
std::optional<Row_Failure> check_request(const Row_Table& rows, Access_List which, int row) {
    const List_Rules& rules = which == Access_List::Read ? read_rules : write_rules;
    auto column = [which](Access_Field f) { return Access_Column(which, f); };
    auto text = [&](Access_Field f) { return rows.cell(row, column(f)); };
    auto fail = [&](int slot, Access_Field f, std::optional<long long> appended = std::nullopt) {
        return std::optional<Row_Failure>(Row_Failure{slot, column(f), appended});
    };
    using F = Access_Field;
    constexpr std::int32_t last_position = Access_Data_Area_Size - 1;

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
    const bool bit_type = Access_Is_Bit_Type(which, text(F::Type));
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

const char* Access_Field_Name(Access_Field field) {
    return field_names[static_cast<std::size_t>(field)];
}

const char* access_field_default(Access_Field field) {
    return field_defaults[static_cast<std::size_t>(field)];
}

const char* Access_List_Element(Access_List list) {
    return list == Access_List::Read ? "Modbus_Read" : "Modbus_Write";
}

int Access_Column_Count(Access_List list) {
    return list == Access_List::Read ? 17 : 18;
}

int Access_Column(Access_List list, Access_Field field) {
    return columns[static_cast<std::size_t>(list)][static_cast<std::size_t>(field)];
}

bool Access_Is_Bit_Type(Access_List list, std::string_view type) {
    const std::string t = to_upper_ascii(trim(type));
    return t == "COIL STATUS" || (list == Access_List::Read && t == "INPUT STATUS");
}

Access_Table::Access_Table() {
    for (int r = 1; r <= Access_List_Rows; ++r) {
        read.set_cell(r, 0, std::to_string(r));
        write.set_cell(r, 0, std::to_string(r));
    }
}

std::string_view Access_Table::value(Access_List which, int row, Access_Field field) const {
    const int column = Access_Column(which, field);
    return column == 0 ? std::string_view() : list(which).cell(row, column);
}

Status Read_Access_Table(const std::filesystem::path& path, Access_Table& table,
                         Access_Table_Overflow* overflow) {
    Access_Table_Overflow left_out;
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
    Xml_Text text;
    if (Status s = load_xml_file_if_present(path, doc, present, text); !s || !present)
        return finish(s);
    const pugi::xml_node root = doc.first_child();
    Status s = read_list(path, root, text, Access_List::Read, table.read, read_loaded, left_out.read_left_out);
    if (s)
        s = read_list(path, root, text, Access_List::Write, table.write, write_loaded,
                      left_out.write_left_out);
    return finish(s);
}

std::string Access_Table_Xml(const Access_Table& table) {
    pugi::xml_document doc;
    pugi::xml_node root = append_versioned_root(doc, "BACnet_to_Modbus");
    write_list(root, table, Access_List::Read);
    write_list(root, table, Access_List::Write);
    return xml_to_string(doc);
}

Status Write_Access_Table(const std::filesystem::path& path, const Access_Table& table) {
    return save_file_atomic(path, Access_Table_Xml(table));
}

Table_Check_Result Controllo_dati(const Access_Table& table, const StringTable& strings) {
    int total = 0;
    for (const Access_List which : {Access_List::Read, Access_List::Write}) {
        const Row_Table& rows = table.list(which);
        const int end = rows.list_end();
        for (int r = 1; r <= end; ++r) {
            if (const std::optional<Row_Failure> f = check_request(rows, which, r))
                return {false, Row_Error_Message(strings[1443], r, strings[f->slot], f->appended),
                        static_cast<int>(which), r, f->column};
        }
        total += end;
    }
    if (total > Access_Request_Capacity)
        return {false, strings[1473] + std::to_string(total), 0, 0, 0};
    return {};
}

} // namespace qx
