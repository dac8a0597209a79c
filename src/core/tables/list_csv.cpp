/*
 * Converts one list's grid to and from CSV text. Both directions take their columns from
 * list_columns. Read and write columns come from the access field table in its order, and the
 * diagnosis list has two fixed columns. An import first maps each header field to a column, then
 * fills a fresh table record by record. The caller's table is replaced only after every record has
 * passed, so any refusal leaves it untouched.
 */
#include "core/tables/list_csv.h"

#include "core/common/text.h"

#include "core/tables/access_fields.h"
#include "core/tables/csv.h"
#include "core/tables/diagnosis_list.h"

namespace qx {

namespace {

// Builds the column list for the unknown-column message, for example "IP_Address, Mnemonic" for
// the diagnosis list.
std::string column_names(const std::vector<ListColumn>& columns) {
    std::string names;
    for (const ListColumn& c : columns) {
        if (!names.empty())
            names += ", ";
        names += c.name;
    }
    return names;
}

} // namespace

std::vector<ListColumn> list_columns(TableList list) {
    if (list == TableList::Diagnosis)
        return {{"IP_Address", nullptr, kDiagnosisIPColumn}, {"Mnemonic", nullptr, kDiagnosisMnemonicColumn}};
    const AccessList which = list == TableList::Read ? AccessList::Read : AccessList::Write;
    std::vector<ListColumn> columns;
    for (const AccessFieldInfo& info : access_fields()) {
        // Only fields the chosen list carries become columns; a check box editor makes the column
        // a flag.
        if (access_list_has(which, info.field))
            columns.push_back({info.name, info.fallback, access_column(which, info.field),
                               info.editor == EditorKind::CheckBox,
                               access_required_choices(which, info.field)});
    }
    return columns;
}

const char* table_list_name(TableList list) {
    switch (list) {
    case TableList::Read:
        return "read list";
    case TableList::Write:
        return "write list";
    case TableList::Diagnosis:
        // Diagnosis falls through to the shared return below, which also answers any other enum
        // value.
        break;
    }
    return "diagnosis list";
}

int table_list_rows(TableList list) {
    return list == TableList::Diagnosis ? kDiagnosisRows : kAccessListRows;
}

std::string list_csv_file_name(std::string_view configuration, TableList list) {
    const char* name = "Diagnosis";
    if (list == TableList::Read)
        name = "Modbus Read";
    else if (list == TableList::Write)
        name = "Modbus Write";
    return std::string(configuration) + " - " + name + ".csv";
}

std::string export_list_csv(const RowTable& rows, TableList list) {
    const std::vector<ListColumn> columns = list_columns(list);
    std::vector<std::string_view> fields;
    fields.reserve(columns.size());
    std::string out;
    for (const ListColumn& c : columns)
        fields.emplace_back(c.name);
    append_csv_record(out, fields);
    // list_end stops at the first row whose first value column is blank after trimming, so rows
    // holding data after such a gap are not exported.
    const int end = rows.list_end();
    for (int r = 1; r <= end; ++r) {
        fields.clear();
        for (const ListColumn& c : columns)
            fields.push_back(rows.cell(r, c.column));
        append_csv_record(out, fields);
    }
    return out;
}

Status import_list_csv(std::string_view text, TableList list, RowTable& rows) {
    std::vector<CsvRecord> records;
    // The separator is chosen from the text itself before parsing.
    if (Status s = parse_csv(text, records, csv_separator(text)); !s)
        return s;
    if (records.empty())
        return csv_line_fault(1, "the file is empty; its first line must name the columns");

    const std::vector<ListColumn> columns = list_columns(list);
    // For each CSV field, the list column it fills.
    const CsvRecord& header = records.front();
    // Every header field either finds its column or ends the import, so no entry is still nullptr
    // when records are read below.
    std::vector<const ListColumn*> source(header.fields.size(), nullptr);
    std::vector<bool> present(columns.size(), false);
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string& name = header.fields[f];
        std::size_t k = 0;
        while (k < columns.size() && name != columns[k].name)
            ++k;
        if (k == columns.size())
            return csv_line_fault(header.line, "unknown column \"" + shown_text(name) +
                                                   "\"; the columns of the " + table_list_name(list) +
                                                   " are " + column_names(columns));
        if (present[k])
            return csv_line_fault(header.line, "the column \"" + shown_text(name) + "\" appears twice");
        present[k] = true;
        source[f] = &columns[k];
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // A missing column with a default is allowed; each record gets that default below.
        if (!present[k] && columns[k].default_value == nullptr)
            return csv_line_fault(header.line,
                                  std::string("the required column \"") + columns[k].name + "\" is missing");
    }

    const int capacity = table_list_rows(list);
    // Column 0 is copied over from the current table, while value columns start empty, so rows
    // past the last record end up cleared.
    RowTable loaded(rows.row_count(), rows.column_count());
    for (int r = 1; r <= rows.row_count(); ++r)
        loaded.set_cell(r, 0, rows.cell(r, 0));
    for (std::size_t k = 1; k < records.size(); ++k) {
        const CsvRecord& record = records[k];
        // Record 0 is the header, so record k fills row k.
        const int row = static_cast<int>(k);
        // Checks both the list's capacity and the actual row count of the caller's table.
        if (row > capacity || row > rows.row_count())
            return csv_line_fault(record.line, "more than " + std::to_string(capacity) + " rows; the " +
                                                   table_list_name(list) + " holds at most " +
                                                   std::to_string(capacity));
        if (record.fields.size() != header.fields.size())
            return csv_line_fault(record.line, std::to_string(record.fields.size()) +
                                                   " fields, but the header names " +
                                                   std::to_string(header.fields.size()) + " columns");
        for (std::size_t k2 = 0; k2 < columns.size(); ++k2) {
            // Defaults are written again for every record, because the loaded table starts empty.
            if (!present[k2])
                loaded.set_cell(row, columns[k2].column, columns[k2].default_value);
        }
        for (std::size_t f = 0; f < record.fields.size(); ++f) {
            const ListColumn& column = *source[f];
            const std::string& value = record.fields[f];
            const auto refuse = [&](const std::string& why) {
                return csv_line_fault(record.line,
                                      "row " + std::to_string(row) + ", column " + column.name + ": " + why);
            };
            // An empty cell passes even in a column with choices.
            if (!column.choices.empty() && !value.empty() && !is_choice(column.choices, value))
                return refuse(not_a_choice_text(column.choices, value));
            if (!column.flag) {
                loaded.set_cell(row, column.column, value);
                continue;
            }
            // Flags are stored in their normalised text rather than as typed.
            const std::optional<std::string> flag = flag_cell_text(value);
            if (!flag)
                return refuse("\"" + shown_text(value) + "\" is no flag; a flag takes " + kFlagValuesText);
            loaded.set_cell(row, column.column, *flag);
        }
    }
    // This is reached only when every record has passed.
    rows = std::move(loaded);
    return Status::success();
}

} // namespace qx
