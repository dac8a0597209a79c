#pragma once
// The fields of an access-table request, described once: their attribute names and file order, the
// list that has them, the default of an optional attribute, the editor and its choices, and the grid
// column each list shows them in (header slot, width, tint). The reader, the writer, the checks, the
// image compiler, the image report and the grids all take these facts from here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The request fields in file order; the enumerator names are the XML attribute names.
enum class AccessField : int {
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
inline constexpr int kAccessFieldCount = 18;

enum class AccessList : int { Read = 0, Write = 1 };

// Requests per list, the grid's data rows.
inline constexpr int kAccessListRows = 2000;
// Each DeviceNet data area counts this many bytes for the access table (NByte_IN, NByte_OUT).
inline constexpr int kAccessDataAreaSize = 455;

// How a grid cell of the field is edited.
enum class EditorKind {
    Text,     // free text
    List,     // a drop-down; only its choices can be picked
    CheckBox, // ticked "Y", unticked "N", never touched: empty
};

// The choice texts, exactly as stored; every reader compares them after upper-casing.
inline constexpr const char* kCoilStatus = "Coil Status";
inline constexpr const char* kInputStatus = "Input Status";
inline constexpr const char* kHoldingRegister = "Holding Register";
inline constexpr const char* kInputRegister = "Input Register";
inline constexpr std::array<const char*, 4> kReadTypes{kCoilStatus, kInputStatus, kHoldingRegister,
                                                       kInputRegister};
inline constexpr std::array<const char*, 2> kWriteTypes{kCoilStatus, kHoldingRegister};
inline constexpr std::array<const char*, 2> kEndians{"Little", "Big"};
// Operation k (0..8) is the operation code k of the configuration image.
inline constexpr std::array<const char*, 9> kOperations{"None", ": 10",  ": 100",  ": 1000", ": 10000",
                                                        "x 10", "x 100", "x 1000", "x 10000"};
inline constexpr std::array<const char*, 8> kStartBits{"0", "1", "2", "3", "4", "5", "6", "7"};

// A grid colour.
struct Rgb {
    std::uint8_t red, green, blue;
};

// Where a list's grid shows a field.
struct AccessColumnLook {
    int header_slot; // 0: the list has no such column
    int width;
};

struct AccessFieldInfo {
    AccessField field;
    const char* name;     // the XML attribute name
    const char* fallback; // the value of a missing optional attribute; nullptr: the attribute is required
    EditorKind editor;
    // The choices of a list editor by list (read, write). The Position choices are "0" up to the
    // data area size less one, built by access_choices().
    std::array<std::span<const char* const>, 2> choices;
    std::array<AccessColumnLook, 2> look; // read grid, write grid
    Rgb tint;
};

// The table, in file order: access_fields()[f] describes AccessField f.
std::span<const AccessFieldInfo, kAccessFieldCount> access_fields();
inline const AccessFieldInfo& access_field(AccessField field) {
    return access_fields()[static_cast<std::size_t>(field)];
}

// Column 0 of both grids: the row number.
inline constexpr int kAccessRowNumberWidth = 40;

// Whether `list` has the field (every field but OnChange is in both).
inline bool access_list_has(AccessList list, AccessField field) {
    return access_field(field).look[static_cast<std::size_t>(list)].header_slot != 0;
}
// Number of value columns of a list's grid: 17 for the read list, 18 for the write list.
int access_column_count(AccessList list);
// The grid column holding `field` in `list`, counted from 1 in field order; 0 when the list has none.
int access_column(AccessList list, AccessField field);
// The field a value column (1..access_column_count) of `list` holds.
AccessField access_column_field(AccessList list, int column);
// "Modbus_Read" or "Modbus_Write".
const char* access_list_element(AccessList list);
// The attribute name of a field.
inline const char* access_field_name(AccessField field) {
    return access_field(field).name;
}

// The field whose attribute is named `name`, or -1 for a name that is no field. Rows list their
// attributes in field order, so a reader passes the field after the last one found as `expected`:
// the fields from there on are tried first.
int access_field_index(const char* name, int expected = 0);

// The choices a list editor offers: the field's fixed choices, or for Position "0" up to
// `area_size` - 1. Empty for the other editors.
std::vector<std::string> access_choices(AccessList list, AccessField field,
                                        int area_size = kAccessDataAreaSize);

// The text a flag cell (a check box column) stores for a text typed, pasted or imported: "Y" or "N",
// or the empty text of a box never touched. Besides "Y" and "N" in either case, the spellings
// spreadsheets use are taken in any case: "1", "true", "yes" and "x" give "Y"; "0", "false" and "no"
// give "N". Blanks around the text do not count. Any other text is no flag value: nothing.
std::optional<std::string> flag_cell_text(std::string_view text);
// The choices a cell of the field must hold when it holds anything: those of Type, Endian and
// Operation. The image compiler gives any other text of these no Modbus function (Type), big endian
// (Endian) or no operation (Operation), so a grid or an import refuses it rather than let a wrong
// byte reach the device. Empty for every other field: Bit and Position go into the image as the
// numbers they hold, and the save checks and the compiler refuse what is no number in range.
std::span<const char* const> access_required_choices(AccessList list, AccessField field);

// Whether `text` is one of `choices`, compared after upper-casing as the image compiler compares:
// blanks around the text count, so " Coil Status" is none.
bool is_choice(std::span<const char* const> choices, std::string_view text);

// Why a cell refuses `text`: "\"Holding Registers\" is not one of Coil Status, Input Status,
// Holding Register, Input Register".
std::string not_a_choice_text(std::span<const char* const> choices, std::string_view text);

// What a flag cell takes, for the messages that refuse another text.
inline constexpr const char* kFlagValuesText = "Y or N (also 1, 0, true, false, yes, no, x) or nothing";

} // namespace qx
