#pragma once
// The access table of the Modbus TCP master: a read list and a write list of requests, the file
// ModbusTCPM_SetAccess.xml and the save check of the Set Access dialog (Controllo_dati).
//
// Each list is the RowTable its grid shows: 2000 rows, column 0 the row number, then one column per
// field in file order (the read list has no OnChange column: 17 value columns; the write list 18).
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/file_io.h"
#include "core/strings/string_table.h"
#include "core/tables/access_fields.h"
#include "core/tables/row_table.h"

namespace pugi {
class xml_node;
}

namespace qx {

// The configuration image holds this many request records for both lists together.
inline constexpr int kAccessRequestCapacity = 1024;

// The attributes of a request row by field, each the first attribute of its name; null when missing.
// Names that are no field are passed over.
std::array<const char*, kAccessFieldCount> access_row_attributes(const pugi::xml_node& row);

// Bit types carry one bit per object: in the read list "COIL STATUS" and "INPUT STATUS", in the write
// list only "COIL STATUS", compared after trimming and upper-casing. Any other text is a register type.
bool access_is_bit_type(AccessList list, std::string_view type);

struct AccessTable {
    RowTable read{kAccessListRows, access_column_count(AccessList::Read)};
    RowTable write{kAccessListRows, access_column_count(AccessList::Write)};

    // Both lists empty, column 0 holding the row numbers.
    AccessTable();

    RowTable& list(AccessList which) { return which == AccessList::Read ? read : write; }
    const RowTable& list(AccessList which) const { return which == AccessList::Read ? read : write; }

    // The text of a field of a row; the empty text for OnChange in the read list.
    std::string_view value(AccessList which, int row, AccessField field) const;

    bool operator==(const AccessTable&) const = default;
};

// Rows a file held beyond the 2000 a list can show; they were not loaded, and saving drops them.
struct AccessTableOverflow {
    int read_left_out = 0;
    int write_left_out = 0;
};

// Empties both lists and loads the file: the first node is the root whatever its name; the first
// child elements named Modbus_Read and Modbus_Write hold the lists; their k-th child element is row k
// whatever its name; each field is the attribute of its name, a missing optional attribute taking its
// default and a present one kept even when empty. A missing file gives empty lists and success.
// Fails, naming the file and the fault, when the file cannot be read, is not well-formed, lacks a
// list element or a row lacks a required attribute; the rows read before the fault stay loaded.
Status Read_Access_Table(const std::filesystem::path& path, AccessTable& table,
                         AccessTableOverflow* overflow = nullptr);

// The document as written: root BACnet_to_Modbus, then the comment "SW_VERSION = 2.001"; under the
// root Modbus_Read and Modbus_Write, each with one `row` per request up to its list end, every
// attribute written in field order, values unchanged.
std::string access_table_xml(const AccessTable& table);

// Replaces the file through the atomic save.
Status Write_Access_Table(const std::filesystem::path& path, const AccessTable& table);

// The save check: the read list, then the write list, each row up to its list end through the checks
// of its list; the first failure gives "Error row " + row + the check's text [+ limit]. When every
// row passes and the lists together hold more than kAccessRequestCapacity requests, fails with
// slot 1473 followed by the total (list and row 0).
CheckResult Controllo_dati(const AccessTable& table, const StringTable& strings);

} // namespace qx
