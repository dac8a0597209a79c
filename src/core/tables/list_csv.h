#pragma once
// A table list as CSV: a header row of the file's attribute names, then one record per row of the
// list. What a spreadsheet user exports, edits and imports again; the cells travel unchanged.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_io.h"
#include "core/tables/row_table.h"

namespace qx {

enum class TableList { Read, Write, Diagnosis };

// One column of a list as its file names it.
struct ListColumn {
    const char* name;          // the XML attribute name, also the CSV header
    const char* default_value; // what a file without the attribute gives; nullptr when required
    int column;                // the grid column holding it
    bool flag = false;         // a check box column: see flag_cell_text
    // The texts a cell holds when it holds anything (see access_required_choices); empty: any text.
    std::span<const char* const> choices = {};
};

// The list's columns in file order.
std::vector<ListColumn> list_columns(TableList list);

// "read list", "write list" or "diagnosis list", for messages.
const char* table_list_name(TableList list);

// The rows of the list's grid: 2000 for the access table's lists, 64 for the diagnosis list.
int table_list_rows(TableList list);

// The name an export proposes for a list of a configuration: "Line 1 - Modbus Read.csv". The list
// names are fixed, like the files' own names, whatever the language: "Modbus Read", "Modbus Write",
// "Diagnosis".
std::string list_csv_file_name(std::string_view configuration, TableList list);

// The header row and rows 1 up to the list end, CRLF-terminated, no byte order mark.
std::string export_list_csv(const RowTable& rows, TableList list);

// Reads CSV text into `rows`, a table of the list's shape. The separator is the comma or, as
// spreadsheets write it under many languages, the semicolon, whichever the header line uses (see
// csv_separator). The header names the columns in any order; data record k fills row k, a column the
// header lacks taking the file's default; the rows after the last record are emptied. Cells are
// stored exactly as they stand in the CSV, except flags, stored as flag_cell_text gives them. Refused,
// with the line number, and `rows` left as it was: text that is not CSV, a header naming an unknown
// or repeated column or lacking a required one, a record wider or narrower than the header, more
// records than the list has rows, a flag cell holding no flag value or a cell of Type, Endian or
// Operation holding text that is none of the column's choices (these two also naming row and column).
Status import_list_csv(std::string_view text, TableList list, RowTable& rows);

} // namespace qx
