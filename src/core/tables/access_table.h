#pragma once
// The access table of the Modbus TCP master: a read list and a write list of requests, the file
// ModbusTCPM_SetAccess.xml and the save check of the Set Access dialog (Controllo_dati).
//
// Each list is the Row_Table its grid shows: 2000 rows, column 0 the row number, then one column per
// field in file order (the read list has no OnChange column: 17 value columns; the write list 18).
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_io.h"
#include "strings/string_table.h"
#include "tables/row_table.h"

namespace qx {

// The request fields in file order; the enumerator names are the XML attribute names.
enum class Access_Field : int {
    IP_Address,
    Port,
    Slave_ID,
    Type,
    Address,
    NPoint,
    PollTime,
    OnChange, // write list only
    MaxError,
    Position,
    Bit,
    Float_Conv,
    Endian,
    Operation,
    Signed,
    Swap_W,
    Swap,
    Mnemonic,
};
inline constexpr int Access_Field_Count = 18;

enum class Access_List : int { Read = 0, Write = 1 };

inline constexpr int Access_List_Rows = 2000;
// The configuration image holds this many request records for both lists together.
inline constexpr int Access_Request_Capacity = 1024;
// Each DeviceNet data area counts this many bytes for the access table (NByte_IN, NByte_OUT).
inline constexpr int Access_Data_Area_Size = 455;

const char* Access_Field_Name(Access_Field field);
// The value a row takes when the file lacks the field's attribute; nullptr for a required field.
const char* access_field_default(Access_Field field);
// "Modbus_Read" or "Modbus_Write".
const char* Access_List_Element(Access_List list);
// Number of value columns of a list's grid: 17 for the read list, 18 for the write list.
int Access_Column_Count(Access_List list);
// The grid column holding `field` in `list`; 0 when the list has none (OnChange in the read list).
int Access_Column(Access_List list, Access_Field field);

// Bit types carry one bit per object: in the read list "COIL STATUS" and "INPUT STATUS", in the write
// list only "COIL STATUS", compared after trimming and upper-casing. Any other text is a register type.
bool Access_Is_Bit_Type(Access_List list, std::string_view type);

struct Access_Table {
    Row_Table read{Access_List_Rows, 17};
    Row_Table write{Access_List_Rows, 18};

    // Both lists empty, column 0 holding the row numbers.
    Access_Table();

    Row_Table& list(Access_List which) { return which == Access_List::Read ? read : write; }
    const Row_Table& list(Access_List which) const { return which == Access_List::Read ? read : write; }

    // The text of a field of a row; the empty text for OnChange in the read list.
    std::string_view value(Access_List which, int row, Access_Field field) const;

    bool operator==(const Access_Table&) const = default;
};

// Rows a file held beyond the 2000 a list can show; they were not loaded, and saving drops them.
struct Access_Table_Overflow {
    int read_left_out = 0;
    int write_left_out = 0;
};

// Empties both lists and loads the file: the first node is the root whatever its name; the first
// child elements named Modbus_Read and Modbus_Write hold the lists; their k-th child element is row k
// whatever its name; each field is the attribute of its name, a missing optional attribute taking its
// default and a present one kept even when empty. A missing file gives empty lists and success.
// Fails, naming the file and the fault, when the file cannot be read, is not well-formed, lacks a
// list element or a row lacks a required attribute; the rows read before the fault stay loaded.
Status Read_Access_Table(const std::filesystem::path& path, Access_Table& table,
                         Access_Table_Overflow* overflow = nullptr);

// The document as written: root BACnet_to_Modbus, then the comment "SW_VERSION = 2.001"; under the
// root Modbus_Read and Modbus_Write, each with one `row` per request up to its list end, every
// attribute written in field order, values unchanged.
std::string Access_Table_Xml(const Access_Table& table);

// Replaces the file through the atomic save.
Status Write_Access_Table(const std::filesystem::path& path, const Access_Table& table);

// The save check: the read list, then the write list, each row up to its list end through the checks
// of its list; the first failure gives "Error row " + row + the check's text [+ limit]. When every
// row passes and the lists together hold more than Access_Request_Capacity requests, fails with
// slot 1473 followed by the total (list and row 0).
Table_Check_Result Controllo_dati(const Access_Table& table, const StringTable& strings);

} // namespace qx
