/*
 * Writes and reads CSV text. append_csv_record quotes and escapes fields on output, and
 * csv_separator guesses the separator from the header line. parse_csv first refuses the whole text
 * if any byte breaks UTF-8, then walks it once, building records field by field and counting lines
 * so that each fault names the line where it starts. The guesser and the parser both strip a
 * leading byte order mark, so line numbers count from after it.
 */
#include "core/tables/csv.h"

namespace qx {

namespace {

bool needs_quotes(std::string_view field) {
    // A comma, a quote, a CR or an LF forces quoting; any other field is written as it stands.
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

std::string_view without_bom(std::string_view text) {
    // Only one leading mark is removed.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

// The line of the first byte that is not part of well-formed UTF-8 or is a zero byte; 0 when none.
// A zero byte would cut a cell short where the rows keep their texts zero-terminated.
int first_bad_line(std::string_view text) {
    // Lines advance only on LF, so CRLF and LF texts number their lines alike.
    int line = 1;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n')
            ++line;
        if (b == 0)
            return line;
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t more = 0;
        unsigned int code = 0;
        // Lead bytes C0 and C1 fall to the else branch because they could only start overlong
        // two-byte forms; F5 and above would pass U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            code = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            code = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            code = b & 0x07u;
        } else {
            return line;
        }
        // The sequence needs `more` bytes after i: with n = 5, i = 3 and more = 2, index 5 does
        // not exist and the text is refused.
        if (i + more >= n)
            return line;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0u) != 0x80u)
                return line;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2 << 12 | 0x2 << 6 | 0x2C =
            // 0x20AC.
            code = (code << 6) | (c & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return line;
        i += more + 1;
    }
    return 0;
}

} // namespace

Status csv_line_fault(int line, const std::string& fault) {
    return Status::failure("line " + std::to_string(line) + ": " + fault);
}

void append_csv_record(std::string& out, const std::vector<std::string_view>& fields) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0)
            out += ',';
        const std::string_view field = fields[f];
        if (!needs_quotes(field)) {
            out += field;
            continue;
        }
        // Inner quotes are doubled: a"b is written as "a""b".
        out += '"';
        for (const char c : field) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    // Every record, the last one too, ends with CRLF.
    out += "\r\n";
}

char csv_separator(std::string_view text) {
    text = without_bom(text);
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    // Only the first line counts; a line break inside quotes belongs to a field and does not end
    // it.
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted; // a doubled quote toggles twice
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r')
            break;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
    }
    // A tie, a line with neither sign included, gives ','. For example a;b,c;d counts 2 semicolons
    // against 1 comma and gives ';'.
    return semicolons > commas ? ';' : ',';
}

Status parse_csv(std::string_view text, std::vector<CsvRecord>& records, char separator) {
    // Cleared first; a fault returns with the records completed before it still in `records`.
    records.clear();
    text = without_bom(text);
    // The whole text is checked before any splitting, so an encoding fault is reported even when a
    // syntax fault comes earlier in the text.
    if (const int bad = first_bad_line(text); bad != 0)
        return csv_line_fault(bad,
                              "the text is not UTF-8 (or holds a zero byte); save the file as UTF-8 CSV");

    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    // Each pass reads one record. A record always gets at least one field, so a blank line gives
    // one empty field.
    while (i < n) {
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            // Only a quote at the very start of a field opens a quoted field.
            if (text[i] == '"') {
                // A quoted field may span lines; when it is never closed, the fault names the line
                // it opened on.
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n)
                        return csv_line_fault(opened, "a quoted field is not closed");
                    const char c = text[i];
                    if (c == '"') {
                        // A doubled quote is a literal quote; a single one closes the field.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    field += c;
                    ++i;
                }
                // For example "ab"c is refused: after the closing quote only a separator or a line
                // end may follow.
                if (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r')
                    return csv_line_fault(line, "text after the closing quote of a field");
            } else {
                const std::size_t start = i;
                // An unquoted field runs to the separator, a CR, an LF or the end of the text.
                while (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"')
                        return csv_line_fault(line, "a quote inside a field that does not start with one; "
                                                    "enclose the field in quotes and double its quotes");
                    ++i;
                }
                field.assign(text.substr(start, i - start));
            }
            record.fields.push_back(std::move(field));
            if (i >= n)
                break;
            if (text[i] == separator) {
                ++i;
                // A separator at the very end leaves one more, empty field.
                if (i >= n) {
                    record.fields.emplace_back();
                    break;
                }
                continue;
            }
            // Only CRLF is accepted; a lone CR outside quotes is refused.
            if (text[i] == '\r') {
                if (i + 1 >= n || text[i + 1] != '\n')
                    return csv_line_fault(line,
                                          "a carriage return outside quotes that does not end the line");
                ++i;
            }
            ++i; // the line feed
            ++line;
            break;
        }
        records.push_back(std::move(record));
    }
    // A file saved with blank lines after its last row: those lines carry nothing.
    while (!records.empty() && records.back().fields.size() == 1 && records.back().fields[0].empty())
        records.pop_back();
    return Status::success();
}

} // namespace qx
