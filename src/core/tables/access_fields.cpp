/*
 * Keeps one constexpr table describing each of the 18 request fields, and derives everything else
 * from it by lookup. A static_assert keeps the table in enum order, so a field's value indexes it
 * directly. kColumns then numbers each list's present columns from 1 in that order. The functions
 * below answer grid and reader questions from these two arrays: column counts and lookups both
 * ways, attribute-name matching, flag normalisation, and the choices a cell offers or must hold.
 */
#include "core/tables/access_fields.h"

#include "core/common/text.h"

namespace qx {

namespace {

using F = AccessField;
using E = EditorKind;
using Choices = std::span<const char* const>;

// Tints group the grid columns by purpose: slave addressing, polling, placement in the data area,
// value conversion and swaps, with Mnemonic left white.
constexpr Rgb kSlave{224, 250, 254};
constexpr Rgb kPolling{168, 255, 168};
constexpr Rgb kPlace{252, 214, 244};
constexpr Rgb kConversion{255, 255, 168};
constexpr Rgb kSwaps{255, 216, 176};
constexpr Rgb kWhite{255, 255, 255};

// Header slots and widths per grid: {read}, {write}; the read grid has no OnChange column.
constexpr std::array<AccessFieldInfo, kAccessFieldCount> kFields{{
    {F::IP_Address, "IP_Address", nullptr, E::Text, {}, {{{1409, 105}, {1426, 101}}}, kSlave},
    {F::Port, "Port", "502", E::Text, {}, {{{1410, 45}, {1427, 45}}}, kSlave},
    {F::Slave_ID, "Slave_ID", nullptr, E::Text, {}, {{{1411, 60}, {1428, 55}}}, kSlave},
    {F::Type,
     "Type",
     nullptr,
     E::List,
     {{Choices(kReadTypes), Choices(kWriteTypes)}},
     {{{1412, 100}, {1429, 100}}},
     kSlave},
    {F::Address, "Address", nullptr, E::Text, {}, {{{1413, 55}, {1430, 55}}}, kSlave},
    {F::NPoint, "NPoint", nullptr, E::Text, {}, {{{1414, 45}, {1431, 45}}}, kSlave},
    {F::PollTime, "PollTime", nullptr, E::Text, {}, {{{1415, 60}, {1432, 60}}}, kPolling},
    {F::OnChange, "OnChange", nullptr, E::CheckBox, {}, {{{0, 0}, {1433, 66}}}, kPolling},
    {F::MaxError, "MaxError", nullptr, E::Text, {}, {{{1416, 64}, {1434, 62}}}, kPolling},
    {F::Position, "Position", nullptr, E::List, {}, {{{1417, 60}, {1435, 55}}}, kPlace},
    {F::Bit,
     "Bit",
     nullptr,
     E::List,
     {{Choices(kStartBits), Choices(kStartBits)}},
     {{{1418, 60}, {1436, 55}}},
     kPlace},
    {F::Float_Conv, "Float_Conv", "N", E::CheckBox, {}, {{{1419, 70}, {1437, 70}}}, kConversion},
    {F::Endian,
     "Endian",
     "Little",
     E::List,
     {{Choices(kEndians), Choices(kEndians)}},
     {{{1420, 60}, {1438, 60}}},
     kConversion},
    {F::Operation,
     "Operation",
     "None",
     E::List,
     {{Choices(kOperations), Choices(kOperations)}},
     {{{1421, 70}, {1439, 70}}},
     kConversion},
    {F::Signed, "Signed", "N", E::CheckBox, {}, {{{1422, 45}, {1440, 45}}}, kConversion},
    {F::Swap_W, "Swap_W", "N", E::CheckBox, {}, {{{1423, 52}, {1441, 52}}}, kSwaps},
    {F::Swap, "Swap", "N", E::CheckBox, {}, {{{1471, 40}, {1472, 40}}}, kSwaps},
    {F::Mnemonic, "Mnemonic", nullptr, E::Text, {}, {{{1424, 113}, {1442, 68}}}, kWhite},
}};

// Checked at compile time, so a reordered table fails to build rather than letting access_field
// and kColumns index the wrong entry.
constexpr bool in_field_order() {
    for (int f = 0; f < kAccessFieldCount; ++f)
        if (kFields[static_cast<std::size_t>(f)].field != static_cast<AccessField>(f))
            return false;
    return true;
}
static_assert(in_field_order(), "the field table lists the fields in file order");

// Field to grid column per list, counted from the table (0: the list has no such column).
constexpr std::array<std::array<int, kAccessFieldCount>, 2> kColumns = [] {
    // Each list numbers only the fields it has, restarting at 1, because column 0 is the row
    // number. OnChange has no read column, so MaxError is column 8 in the read list and 9 in the
    // write list, and Mnemonic is 17 and 18.
    std::array<std::array<int, kAccessFieldCount>, 2> columns{};
    for (std::size_t list = 0; list < 2; ++list) {
        int next = 1;
        for (std::size_t f = 0; f < kFields.size(); ++f)
            columns[list][f] = kFields[f].look[list].header_slot != 0 ? next++ : 0;
    }
    return columns;
}();

} // namespace

std::span<const AccessFieldInfo, kAccessFieldCount> access_fields() {
    return kFields;
}

// Counts the non-zero entries of the list's map, giving 17 for read and 18 for write.
int access_column_count(AccessList list) {
    int n = 0;
    for (const int c : kColumns[static_cast<std::size_t>(list)])
        n += c != 0;
    return n;
}

int access_column(AccessList list, AccessField field) {
    return kColumns[static_cast<std::size_t>(list)][static_cast<std::size_t>(field)];
}

AccessField access_column_field(AccessList list, int column) {
    // Linear search of the list's map; for example, read column 9 finds Position.
    const auto& columns = kColumns[static_cast<std::size_t>(list)];
    for (std::size_t f = 0; f < columns.size(); ++f)
        if (columns[f] == column)
            return static_cast<AccessField>(f);
    return AccessField::Mnemonic; // not reached for a valid column
}

const char* access_list_element(AccessList list) {
    return list == AccessList::Read ? "Modbus_Read" : "Modbus_Write";
}

int access_field_index(const char* name, int expected) {
    // From `expected` on, then from the first field: a list without some fields skips them, and the
    // next name is then a few fields ahead.
    const int start = expected >= 0 && expected < kAccessFieldCount ? expected : 0;
    for (int k = 0; k < kAccessFieldCount; ++k) {
        // The search wraps to the start. With expected 5 and name "Bit", it tries NPoint,
        // PollTime, OnChange, MaxError and Position before finding Bit at 10. With expected 17,
        // "Port" is found after Mnemonic and IP_Address. An out-of-range expected starts at 0.
        const int f = (start + k) % kAccessFieldCount;
        if (same_name(name, kFields[static_cast<std::size_t>(f)].name))
            return f;
    }
    return -1;
}

std::optional<std::string> flag_cell_text(std::string_view text) {
    // Blanks are trimmed before upper-casing, so " x " gives "Y" and "2" gives nothing. Only
    // blanks give the empty text of an untouched box.
    const std::string value = to_upper_ascii(trim(text));
    if (value.empty())
        return std::string();
    for (const char* on : {"Y", "1", "TRUE", "YES", "X"})
        if (value == on)
            return std::string("Y");
    for (const char* off : {"N", "0", "FALSE", "NO"})
        if (value == off)
            return std::string("N");
    return std::nullopt;
}

std::span<const char* const> access_required_choices(AccessList list, AccessField field) {
    if (field != AccessField::Type && field != AccessField::Endian && field != AccessField::Operation)
        return {};
    // Type gives four choices for read and two for write; Endian and Operation are the same in
    // both lists.
    return access_field(field).choices[static_cast<std::size_t>(list)];
}

bool is_choice(std::span<const char* const> choices, std::string_view text) {
    // An empty choice span matches no text.
    for (const char* choice : choices)
        if (equals_upper(text, choice))
            return true;
    return false;
}

std::string not_a_choice_text(std::span<const char* const> choices, std::string_view text) {
    // The choices are joined by ", " in table order.
    std::string out = "\"" + shown_text(text) + "\" is not one of ";
    for (std::size_t k = 0; k < choices.size(); ++k) {
        if (k > 0)
            out += ", ";
        out += choices[k];
    }
    return out;
}

std::vector<std::string> access_choices(AccessList list, AccessField field, int area_size) {
    std::vector<std::string> out;
    if (field == AccessField::Position) {
        // Position ignores the list and has area_size choices, none when area_size is zero or
        // less. Other fields copy the list's span, which is empty for text and check box fields.
        for (int k = 0; k < area_size; ++k)
            out.push_back(std::to_string(k));
        return out;
    }
    for (const char* choice : access_field(field).choices[static_cast<std::size_t>(list)])
        out.emplace_back(choice);
    return out;
}

} // namespace qx
