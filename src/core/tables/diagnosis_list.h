#pragma once
// The diagnosis list: up to 64 slave addresses whose errors the converter reports, one bit each,
// its file Diagnosis.xml and the save check of the Error / Diagnosis dialog (Controllo_dati).
//
// The list is the RowTable its grid shows: 64 rows, column 0 the index text, column 1 the
// IP_Address, column 2 the Mnemonic.
#include <filesystem>
#include <string>

#include "core/common/file_io.h"
#include "core/strings/string_table.h"
#include "core/tables/row_table.h"

#include <vector>

namespace qx {

inline constexpr int kDiagnosisRows = 64;
inline constexpr int kDiagnosisIPColumn = 1;
inline constexpr int kDiagnosisMnemonicColumn = 2;

// The index text of entry n (1..64): "n / Byte : (n-1) div 8, Bit : (n-1) mod 8" with the words of
// slots 1507 and 1508.
std::string diagnosis_index_text(int n, const StringTable& strings);

struct DiagnosisList {
    RowTable rows{kDiagnosisRows, 2};

    // Writes the index texts into column 0 in the language of `strings`.
    void set_labels(const StringTable& strings);

    bool operator==(const DiagnosisList&) const = default;
};

// Empties the list and loads the file: the first node is the root whatever its name; its first child
// element IP_Address_List holds the entries, its k-th child element (whatever its name) being entry k,
// with the required attributes IP_Address and Mnemonic. A missing file gives an empty list and success.
// Fails, naming the file and the fault, when the file cannot be read, is not well-formed, lacks
// IP_Address_List or an entry lacks an attribute; the entries read before the fault stay loaded.
// Entries beyond the 64th are not loaded; `left_out` receives their number.
Status Read_Diagnosis_List(const std::filesystem::path& path, DiagnosisList& list, int* left_out = nullptr);

// The document as written: root Diagnosis, then the comment "SW_VERSION = 2.001"; under the root
// IP_Address_List with one `row` (IP_Address, Mnemonic) per entry up to the list end.
std::string diagnosis_list_xml(const DiagnosisList& list);

struct AccessTable;

// The slaves the access table polls (rows up to each list's end, read list first, in the order of
// their first request) that the diagnosis list (up to its end) does not name, as dotted addresses.
// Addresses compare as numbers; a row whose address is not one is skipped.
std::vector<std::string> polled_slaves_not_listed(const AccessTable& table, const DiagnosisList& list);

// Replaces the file through the atomic save.
Status Write_Diagnosis_List(const std::filesystem::path& path, const DiagnosisList& list);

// The save check: each entry up to the list end must pass the IPv4 text check, untrimmed; the first
// failure gives slot 1509, the row number and slot 1510.
CheckResult Controllo_dati(const DiagnosisList& list, const StringTable& strings);

} // namespace qx
