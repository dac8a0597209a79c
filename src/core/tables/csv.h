#pragma once
// Comma-separated values as spreadsheets exchange them (RFC 4180): fields separated by commas,
// records ended by CRLF; a field holding a comma, a quote or a line break is enclosed in quotes and
// its quotes doubled. Text is UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_io.h"

namespace qx {

// Appends one record to `out`: the fields, quoted where they must be, and CRLF.
void append_csv_record(std::string& out, const std::vector<std::string_view>& fields);

// "line N: " and the fault: how every refusal of a CSV text names its place.
Status csv_line_fault(int line, const std::string& fault);

struct CsvRecord {
    int line = 0; // the line of the text on which the record starts, 1-based
    std::vector<std::string> fields;
};

// The separator of a CSV text as its first line (the header) shows it: ';' when that line holds more
// semicolons than commas outside quotes, as spreadsheets write CSV where the comma is the decimal
// mark; ',' otherwise. A UTF-8 byte order mark at the start is skipped.
char csv_separator(std::string_view text);

// Splits `text` into records, fields separated by `separator` (',' or ';'), every field exactly as it
// stands between its delimiters (quotes removed, doubled quotes made single, nothing trimmed). A
// UTF-8 byte order mark at the start is skipped; records end with CRLF or LF; a line break inside quotes
// belongs to the field as written. Empty lines at the end of the text are no records. Fails with "line N:
// ..." on text that is not UTF-8, a zero byte, a quote inside an unquoted field, text after a closing quote,
// a carriage return outside quotes or a quoted field left open.
Status parse_csv(std::string_view text, std::vector<CsvRecord>& records, char separator = ',');

} // namespace qx
