/*
 * Tests the CSV layer of the table lists: the record writer, the parser and header-based separator
 * detection, then export and import of the read, write and diagnosis lists. The writer tests pin
 * exact output bytes, while the round-trip tests feed writer output straight back into the parser,
 * so both sides must agree on quoting and on line counting. The import tests start each time from
 * a table holding preset cells. They check that a refused import leaves the table untouched and
 * that an accepted one keeps column 0 and replaces every list cell. Fixtures come from
 * awkward_access_table and the local helpers empty_rows and many_rows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/tables/access_table.h"
#include "core/tables/csv.h"
#include "core/tables/diagnosis_list.h"
#include "core/tables/list_csv.h"
#include "testkit/table_samples.h"

using qx::TableList;

namespace {

// Cells a spreadsheet user might type; each must come back exactly as it went out.
const std::vector<std::string> kAwkwardCells{
    "",
    " ",
    "plain",
    "a,b",
    "say \"hi\"",
    "\"",
    "\"\"",
    "tab\there",
    "two\nlines",
    "two\r\nlines",
    "cr\rinside",
    "\n",
    " lead and trail ",
    "Pumpe Förderband Ω ✓ 泵",
    "😀,\"\n",
    "=1+2",
    "\t",
};

// The views point into the strings of fields, so that vector must outlive the result; every call
// here passes a named object that lives through the whole call.
std::vector<std::string_view> views(const std::vector<std::string>& fields) {
    return {fields.begin(), fields.end()};
}

// The expected lines pin the writer's output. Every record ends in CRLF, and three empty fields
// give two bare separators. A field holding the separator, a quote, or a CR, LF or CRLF is quoted,
// with inner quotes doubled. Tabs, edge blanks and non-ASCII text go out unquoted.
TEST(Csv, WriterQuotesOnlyWhatItMust) {
    struct Case {
        std::vector<std::string> fields;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"a", "b", "c"}, "a,b,c\r\n"},
        {{"", "", ""}, ",,\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"x\ny", "x\r\ny", "x\ry"}, "\"x\ny\",\"x\r\ny\",\"x\ry\"\r\n"},
        {{"tab\there", " blank "}, "tab\there, blank \r\n"},
        {{"Förderband", "泵"}, "Förderband,泵\r\n"},
    };
    // A fresh out per case, so each expectation sees exactly one record.
    for (const Case& c : cases) {
        std::string out;
        qx::append_csv_record(out, views(c.fields));
        EXPECT_EQ(out, c.line) << c.line;
    }
}

TEST(Csv, AwkwardCellsRoundTrip) {
    // Every awkward cell alone, beside each other one, and first and last in a record.
    std::vector<std::vector<std::string>> records;
    // With 17 awkward cells this yields 17 × 17 three-field records plus 17 two-field ones, 306 in
    // all. Every cell thus appears first, second beside every other cell, and last.
    for (const std::string& a : kAwkwardCells) {
        for (const std::string& b : kAwkwardCells)
            records.push_back({a, b, "end"});
        records.push_back({"start", a});
    }
    std::string text;
    for (const auto& r : records)
        qx::append_csv_record(text, views(r));
    std::vector<qx::CsvRecord> parsed;
    ASSERT_TRUE(qx::parse_csv(text, parsed));
    ASSERT_EQ(parsed.size(), records.size());
    // line follows the physical line each record should start on, as the parser reports it. Only
    // '\n' is counted, so "two\r\nlines" adds one line and "cr\rinside" adds none. Example: a
    // record {"two\nlines", "\n", "end"} starting on line L puts the next record on L + 3.
    int line = 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(parsed[i].fields, records[i]) << "record " << i;
        EXPECT_EQ(parsed[i].line, line) << "record " << i;
        for (const std::string& f : records[i])
            for (const char c : f)
                line += c == '\n' ? 1 : 0;
        // The CRLF that ends the record itself.
        ++line;
    }
}

// Each case is either accepted, with its records and start lines, or refused, and then only the
// start of the message is compared, so the parser may add detail after it.
TEST(Csv, ReaderCases) {
    struct Case {
        std::string text;
        std::vector<std::vector<std::string>> records; // expected when accepted
        std::vector<int> lines;                        // the line each record starts on
        std::string error;                             // expected start of the message when refused
    };
    const std::vector<Case> cases{
        {"", {}, {}, ""},
        {"a,b", {{"a", "b"}}, {1}, ""},
        {"a,b\n", {{"a", "b"}}, {1}, ""},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}, ""},
        {"a,b\nc,d\r\ne,f", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, {1, 2, 3}, ""},
        {"\xEF\xBB\xBFIP_Address,x\r\n", {{"IP_Address", "x"}}, {1}, ""},
        {"a,\r\n,b\r\n,\r\n", {{"a", ""}, {"", "b"}, {"", ""}}, {1, 2, 3}, ""},
        {"a,b,", {{"a", "b", ""}}, {1}, ""},
        {"\"x\ny\nz\",1\r\nnext,2\r\n", {{"x\ny\nz", "1"}, {"next", "2"}}, {1, 4}, ""},
        {"\"\",\"\"\"\"\n", {{"", "\""}}, {1}, ""},
        {" a , b \n", {{" a ", " b "}}, {1}, ""},
        {"a,b\r\n\r\n\n", {{"a", "b"}}, {1}, ""},
        {"a\tb,c\n", {{"a\tb", "c"}}, {1}, ""},
        {"a,b\n\"open,c\nd,e\n", {}, {}, "line 2: a quoted field is not closed"},
        {"a,b\nc,d\"e\n", {}, {}, "line 2: a quote inside a field"},
        {"a,b\n\"c\"d,e\n", {}, {}, "line 2: text after the closing quote"},
        {"a,b\n\"c\" ,e\n", {}, {}, "line 2: text after the closing quote"},
        {"a,b\rc,d\n", {}, {}, "line 1: a carriage return outside quotes"},
        {"a,b\nc,d\ne,\xE9t\xE9\n", {}, {}, "line 3: the text is not UTF-8"},
        {"a,b\nc,\xC0\xAF\n", {}, {}, "line 2: the text is not UTF-8"},
        {"a,b\nc,\xED\xA0\x80\n", {}, {}, "line 2: the text is not UTF-8"},
        {"a,b\nc,\xE2\x82\n", {}, {}, "line 2: the text is not UTF-8"},
        {std::string("a,b\n\"x\ny\",c\nd,e\0f\n", 17),
         {},
         {},
         "line 4: the text is not UTF-8 (or holds a zero byte)"},
    };
    for (const Case& c : cases) {
        // A fresh vector per case, so no records of an earlier case are compared.
        std::vector<qx::CsvRecord> records;
        const qx::Status s = qx::parse_csv(c.text, records);
        // Refused cases check only the Status and the message prefix.
        if (!c.error.empty()) {
            EXPECT_FALSE(s) << c.text;
            EXPECT_EQ(s.error.substr(0, c.error.size()), c.error) << c.text << " gave: " << s.error;
            continue;
        }
        // ASSERT_EQ on the count stops the test before c.lines[i] or c.records[i] could be indexed
        // out of range.
        ASSERT_TRUE(s) << c.text << ": " << s.error;
        ASSERT_EQ(records.size(), c.records.size()) << c.text;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].fields, c.records[i]) << c.text;
            EXPECT_EQ(records[i].line, c.lines[i]) << c.text;
        }
    }
}

// The expectations show that the separator is chosen from the header record alone. Comma is the
// default, for empty text or a single column. Otherwise the separator occurring more often outside
// quotes wins: "a;b;c,d" gives ';' and "a;b,c,d" gives ','. A doubled quote keeps the field
// quoted, and a quoted line break keeps the header record going onto the next physical line. A
// leading BOM does not hide the separator.
TEST(Csv, SeparatorFromTheHeaderLine) {
    const std::vector<std::pair<std::string, char>> cases{
        {"", ','},
        {"IP_Address,Mnemonic\r\n", ','},
        {"IP_Address;Mnemonic\r\n", ';'},
        {"\xEF\xBB\xBFIP_Address;Mnemonic\n", ';'},
        {"IP_Address\n", ','},
        // Only the header line counts, and only outside quotes.
        {"IP_Address,Mnemonic\n1;2;3;4\n", ','},
        {"IP_Address;Mnemonic\n1,2,3,4\n", ';'},
        {"\"a,b,c\";d\n", ';'},
        {"\"a;b;c\",d\n", ','},
        {"\"x\"\"y,z\";d\n", ';'},
        {"\"line\nbreak;;\",d\n", ','},
        {"a;b;c,d\n", ';'},
        {"a;b,c,d\n", ','},
    };
    for (const auto& [text, separator] : cases)
        EXPECT_EQ(qx::csv_separator(text), separator) << text;
    // The reader splits at the separator it is given; the other one is text.
    std::vector<qx::CsvRecord> records;
    // With ';' given, the comma in d,e is plain text, and a line holding only ';' yields two empty
    // fields.
    ASSERT_TRUE(qx::parse_csv("a;\"b;c\";d,e\r\n;\r\n", records, ';'));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b;c", "d,e"}));
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"", ""}));
    // Under ';' a comma right after a closing quote is text after the quote, so the record is
    // refused. Only the first 40 characters are compared because the message goes on after them.
    EXPECT_EQ(qx::parse_csv("a;\"b\",c\n", records, ';').error.substr(0, 40),
              "line 1: text after the closing quote of ");
}

// The name is the given list name, " - ", the list's label and ".csv"; non-ASCII names pass
// through unchanged.
TEST(ListCsv, FileNameOfAnExport) {
    EXPECT_EQ(qx::list_csv_file_name("Line 1", TableList::Read), "Line 1 - Modbus Read.csv");
    EXPECT_EQ(qx::list_csv_file_name("Line 1", TableList::Write), "Line 1 - Modbus Write.csv");
    EXPECT_EQ(qx::list_csv_file_name("Förderband", TableList::Diagnosis), "Förderband - Diagnosis.csv");
}

TEST(ListCsv, ExportWritesHeaderAndRowsUpToTheListEnd) {
    auto table = qx::test::awkward_access_table();
    // Row 4 lies after the empty key of row 3: not part of the list.
    table->read.set_cell(4, 1, "10.0.0.9");
    EXPECT_EQ(
        qx::export_list_csv(table->read, TableList::Read),
        "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Float_Conv,Endian,"
        "Operation,Signed,Swap_W,Swap,Mnemonic\r\n"
        "192.168.1.10,502,1,Holding Register,0,10,1000,3,0,,Y,Little,x 10,N,N,,\"Pump, \"\"main\"\"\r\nline "
        "2\"\r\n"
        " 10.0.0.2,502,2,Coil Status,$10,8,500,0,4,7,,,,,,,Förderband\tΩ 泵 😀\r\n");
    EXPECT_EQ(
        qx::export_list_csv(table->write, TableList::Write),
        "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,Float_Conv,"
        "Endian,Operation,Signed,Swap_W,Swap,Mnemonic\r\n"
        "10.0.0.3,503,3,Coil Status,7,16,0,Y,1,2,0,N,Big,None,N,Y,N,\"=1+2,\n\"\"\"\r\n");
    // A default DiagnosisList exports only its header. After one row is filled, the CRLF inside
    // its mnemonic comes out quoted and intact.
    qx::DiagnosisList diagnosis;
    EXPECT_EQ(qx::export_list_csv(diagnosis.rows, TableList::Diagnosis), "IP_Address,Mnemonic\r\n");
    diagnosis.rows.set_cell(1, 1, "10.0.0.1");
    diagnosis.rows.set_cell(1, 2, "a\r\nb");
    EXPECT_EQ(qx::export_list_csv(diagnosis.rows, TableList::Diagnosis),
              "IP_Address,Mnemonic\r\n10.0.0.1,\"a\r\nb\"\r\n");
}

TEST(ListCsv, ExportThenImportGivesTheSameRows) {
    // The sample table supplies the write list unchanged, while its read list is overwritten below
    // in every row.
    auto table = qx::test::awkward_access_table();
    // A full read list of awkward cells in every column but the flags and the drop-downs of fixed
    // choices, which hold what those hold (a choice in any case, or nothing).
    const std::vector<qx::ListColumn> columns = qx::list_columns(TableList::Read);
    // The three values a flag cell may hold; k picks among them so neighbouring rows and columns
    // differ.
    const std::vector<std::string> flags{"Y", "N", ""};
    // k modulo (choices + 1) picks either nothing (0) or choice k - 1, and an even k upper-cases
    // it, so import must accept any case and keep the text as typed. Example with two choices
    // Little and Big: k = 3 gives "", k = 4 gives "LITTLE", and k = 5 gives "Big".
    const auto choice = [](const qx::ListColumn& column, std::size_t k) {
        if (k % (column.choices.size() + 1) == 0)
            return std::string();
        std::string text = column.choices[k % (column.choices.size() + 1) - 1];
        if (k % 2 == 0)
            for (char& ch : text)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return text;
    };
    // Column 1 always starts with "10.0.0.", so no key is empty and every row belongs to the
    // exported list. The awkward cell after it tests keys that need quoting.
    for (int r = 1; r <= qx::kAccessListRows; ++r)
        for (const qx::ListColumn& column : columns) {
            const int c = column.column;
            const auto k = static_cast<std::size_t>(r + c);
            table->read.set_cell(r, c,
                                 c == 1 ? "10.0.0." + std::to_string(r % 250) +
                                              kAwkwardCells[r % kAwkwardCells.size()]
                                 : column.flag             ? flags[k % flags.size()]
                                 : !column.choices.empty() ? choice(column, k)
                                                           : kAwkwardCells[k % kAwkwardCells.size()]);
        }
    for (const TableList list : {TableList::Read, TableList::Write}) {
        qx::RowTable& rows = list == TableList::Read ? table->read : table->write;
        const std::string csv = qx::export_list_csv(rows, list);
        auto imported = std::make_unique<qx::AccessTable>();
        // target points into the fresh table. The "old" cells written every seventh row up to row
        // 3000 must be gone after import, since the whole table is compared.
        qx::RowTable& target = list == TableList::Read ? imported->read : imported->write;
        // Leftovers of an earlier content are emptied.
        for (int r = 1; r <= 3000 && r <= target.row_count(); r += 7)
            target.set_cell(r, 2, "old");
        // The streamed message repeats the import only when the assertion fails, to show its
        // error.
        ASSERT_TRUE(qx::import_list_csv(csv, list, target)) << qx::import_list_csv(csv, list, target).error;
        // Comparing the whole tables also covers the rows past the exported list.
        EXPECT_TRUE(target == rows);
    }
}

// rows holds the expected list cells from column 1 onward; rows beyond its size are expected
// empty.
struct ImportCase {
    TableList list;
    std::string csv;
    // Expected rows: each the list's cells in column order; ignored when refused.
    std::vector<std::vector<std::string>> rows;
    std::string error; // expected start of the message when refused
};

// The column counts, 17 for read, 18 for write and 2 for diagnosis, match the number of names in
// each list's header. Diagnosis leaves the switch and is built after it.
qx::RowTable empty_rows(TableList list) {
    switch (list) {
    case TableList::Read:
        return qx::RowTable(qx::kAccessListRows, 17);
    case TableList::Write:
        return qx::RowTable(qx::kAccessListRows, 18);
    case TableList::Diagnosis:
        break;
    }
    return qx::RowTable(qx::kDiagnosisRows, 2);
}

std::string many_rows(int n) {
    std::string csv = "Mnemonic,IP_Address\n";
    for (int i = 1; i <= n; ++i)
        csv += "m" + std::to_string(i) + ",10.0.0." + std::to_string(i) + "\n";
    return csv;
}

TEST(ListCsv, ImportCases) {
    const std::string write_header =
        "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,"
        "Position,Bit,Float_Conv,Endian,Operation,Signed,Swap_W,Swap,Mnemonic\n";
    // A missing optional read column takes its default: Port 502, Endian Little, Operation None,
    // and N in each flag column. A flag accepts spellings such as yes, TRUE, x, 1, X or " y " as
    // Y, and No, false, 0 or n as N, while an empty flag stays empty. Choices match in any case
    // but keep the text as typed. Header names must match exactly, case and blanks included. A
    // blank line between rows counts as a record with one field, and errors name the line on which
    // the record starts.
    const std::vector<ImportCase> cases{
        // Columns in any order; cells as typed (blanks, tabs, quotes, line breaks, non-ASCII).
        {TableList::Diagnosis,
         "Mnemonic,IP_Address\r\n\" Pump \"\"A\"\"\",10.0.0.1 \r\n\"x\ny\", 10.0.0.2\r\nΩ\t泵,10.0.0.3",
         {{"10.0.0.1 ", " Pump \"A\""}, {" 10.0.0.2", "x\ny"}, {"10.0.0.3", "Ω\t泵"}},
         ""},
        {TableList::Diagnosis, "IP_Address,Mnemonic\n", {}, ""},
        {TableList::Diagnosis, "\xEF\xBB\xBFIP_Address,Mnemonic\n10.0.0.1,\n", {{"10.0.0.1", ""}}, ""},
        // Missing optional columns take the file's defaults; present empty cells stay empty.
        {TableList::Read,
         "Mnemonic,Bit,Position,MaxError,PollTime,NPoint,Address,Type,Slave_ID,IP_Address\n"
         "m,,0,3,1000,10,0,Holding Register,1,10.0.0.1\n",
         {{"10.0.0.1", "502", "1", "Holding Register", "0", "10", "1000", "3", "0", "", "N", "Little", "None",
           "N", "N", "N", "m"}},
         ""},
        {TableList::Write,
         write_header + "10.0.0.1,,1,Coil Status,0,1,0,,0,0,0,,,,,,,\n",
         {{"10.0.0.1", "", "1", "Coil Status", "0", "1", "0", "", "0", "0", "0", "", "", "", "", "", "", ""}},
         ""},
        // Rows after an empty key cell are imported as they are: the caller decides about them.
        {TableList::Diagnosis,
         "IP_Address,Mnemonic\n10.0.0.1,a\n,b\n10.0.0.3,c\n",
         {{"10.0.0.1", "a"}, {"", "b"}, {"10.0.0.3", "c"}},
         ""},
        {TableList::Diagnosis, many_rows(64), {}, ""},
        // Semicolons, as spreadsheets save CSV in German, Italian or French settings.
        {TableList::Diagnosis,
         "\xEF\xBB\xBFIP_Address;Mnemonic\r\n10.0.0.1;\"a;b\"\r\n10.0.0.2;x,y\r\n10.0.0.3;\r\n",
         {{"10.0.0.1", "a;b"}, {"10.0.0.2", "x,y"}, {"10.0.0.3", ""}},
         ""},
        {TableList::Diagnosis,
         "IP_Address;Mnemonic\n10.0.0.1;a;b\n",
         {},
         "line 2: 3 fields, but the header names 2 columns"},
        // Flags: the spreadsheet spellings stored as Y and N, in every flag column.
        {TableList::Write,
         write_header + "10.0.0.1,502,1,Coil Status,0,1,0,yes,0,0,0,1,Big,None,x,TRUE,n,m\n" +
             "10.0.0.2,502,1,Coil Status,0,1,0,0,0,0,0,false,Big,None,No, y ,,m\n",
         {{"10.0.0.1", "502", "1", "Coil Status", "0", "1", "0", "Y", "0", "0", "0", "Y", "Big", "None", "Y",
           "Y", "N", "m"},
          {"10.0.0.2", "502", "1", "Coil Status", "0", "1", "0", "N", "0", "0", "0", "N", "Big", "None", "N",
           "Y", "", "m"}},
         ""},
        {TableList::Read,
         "IP_Address;Slave_ID;Type;Address;NPoint;PollTime;MaxError;Position;Bit;Mnemonic;Signed\n"
         "10.0.0.1;1;Coil Status;0;1;1;0;0;0;m;X\n",
         {{"10.0.0.1", "502", "1", "Coil Status", "0", "1", "1", "0", "0", "0", "N", "Little", "None", "Y",
           "N", "N", "m"}},
         ""},
        // Other texts in a flag column refuse the whole import, naming line, row and column.
        {TableList::Write,
         write_header + "10.0.0.1,502,1,Coil Status,0,1,0,Y,0,0,0,N,Big,None,N,N,N,m\n" +
             "10.0.0.2,502,1,Coil Status,0,1,0,Y,0,0,0,N,Big,None,N,maybe,N,m\n",
         {},
         "line 3: row 2, column Swap_W: \"maybe\" is no flag; a flag takes Y or N"},
        {TableList::Read,
         "IP_Address;Slave_ID;Type;Address;NPoint;PollTime;MaxError;Position;Bit;Mnemonic;Float_Conv\n"
         "10.0.0.1;1;Coil Status;0;1;1;0;0;0;\"two\nlines\";on\n",
         {},
         "line 2: row 1, column Float_Conv: \"on\" is no flag"},
        // Type, Endian and Operation hold one of their choices in any case, or nothing; any other
        // text, blanks around a choice included, refuses the import, naming line, row and column.
        {TableList::Write,
         write_header + "10.0.0.1,502,1,coil status,0,1,0,Y,0,0,0,N,BIG,x 1000,N,N,N,m\n" +
             "10.0.0.2,502,1,,0,1,0,Y,0,0,0,N,,,N,N,N,m\n",
         {{"10.0.0.1", "502", "1", "coil status", "0", "1", "0", "Y", "0", "0", "0", "N", "BIG", "x 1000",
           "N", "N", "N", "m"},
          {"10.0.0.2", "502", "1", "", "0", "1", "0", "Y", "0", "0", "0", "N", "", "", "N", "N", "N", "m"}},
         ""},
        {TableList::Write,
         write_header + "10.0.0.1,502,1,Coil Status,0,1,0,Y,0,0,0,N,Big,None,N,N,N,m\n" +
             "10.0.0.2,502,1,Input Register,0,1,0,Y,0,0,0,N,Big,None,N,N,N,m\n",
         {},
         "line 3: row 2, column Type: \"Input Register\" is not one of Coil Status, Holding Register"},
        {TableList::Read,
         "IP_Address,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic\n"
         "10.0.0.1,1,Holding Registers,0,1,1,0,0,0,m\n",
         {},
         "line 2: row 1, column Type: \"Holding Registers\" is not one of Coil Status, Input Status, "
         "Holding Register, Input Register"},
        {TableList::Read,
         "IP_Address,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic\n"
         "10.0.0.1,1,\" Coil Status\",0,1,1,0,0,0,m\n",
         {},
         "line 2: row 1, column Type: \" Coil Status\" is not one of"},
        {TableList::Read,
         "IP_Address,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic,Endian\n"
         "10.0.0.1,1,Coil Status,0,1,1,0,0,0,m,LE\n",
         {},
         "line 2: row 1, column Endian: \"LE\" is not one of Little, Big"},
        {TableList::Read,
         "IP_Address,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic,Operation\n"
         "10.0.0.1,1,Coil Status,0,1,1,0,0,0,m,/10\n",
         {},
         "line 2: row 1, column Operation: \"/10\" is not one of None, : 10, : 100"},
        // Refused, with the line.
        {TableList::Diagnosis, "", {}, "line 1: the file is empty"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic,Comment\n",
         {},
         "line 1: unknown column \"Comment\"; the columns of the diagnosis list are IP_Address, Mnemonic"},
        {TableList::Diagnosis, "IP_Address,mnemonic\n", {}, "line 1: unknown column \"mnemonic\""},
        {TableList::Diagnosis, "IP_Address, Mnemonic\n", {}, "line 1: unknown column \" Mnemonic\""},
        {TableList::Read,
         write_header,
         {},
         "line 1: unknown column \"OnChange\"; the columns of the read list are"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic,IP_Address\n",
         {},
         "line 1: the column \"IP_Address\" appears twice"},
        {TableList::Diagnosis,
         "IP_Address\n10.0.0.1\n",
         {},
         "line 1: the required column \"Mnemonic\" is missing"},
        {TableList::Read,
         "IP_Address,Port,Slave_ID,Type,Address,PollTime,MaxError,Position,Bit,Mnemonic\n",
         {},
         "line 1: the required column \"NPoint\" is missing"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic\n10.0.0.1,a\n10.0.0.2,b,c\n",
         {},
         "line 3: 3 fields, but the header names 2 columns"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic\n\"10.0.0.1\",\"a\nb\"\n10.0.0.2,b,\n",
         {},
         "line 4: 3 fields, but the header names 2 columns"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic\n10.0.0.1\n",
         {},
         "line 2: 1 fields, but the header names 2 columns"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic\n10.0.0.1,a\n\n10.0.0.2,b\n",
         {},
         "line 3: 1 fields, but the header names 2 columns"},
        {TableList::Diagnosis,
         many_rows(65),
         {},
         "line 66: more than 64 rows; the diagnosis list holds at most 64"},
        {TableList::Diagnosis,
         "IP_Address,Mnemonic\n10.0.0.1,\"a\n",
         {},
         "line 2: a quoted field is not closed"},
    };
    // Each case starts from an empty table with a label in column 0 of row 1 and "before" in list
    // column 1 of row 5. A refused import must leave both, while an accepted one must keep the
    // label and replace row 5 with whatever the CSV gives it, or nothing.
    for (const ImportCase& c : cases) {
        qx::RowTable rows = empty_rows(c.list);
        rows.set_cell(1, 0, "label");
        rows.set_cell(5, 1, "before");
        const qx::RowTable before = rows;
        const qx::Status s = qx::import_list_csv(c.csv, c.list, rows);
        if (!c.error.empty()) {
            EXPECT_FALSE(s) << c.csv;
            EXPECT_EQ(s.error.substr(0, c.error.size()), c.error) << c.csv << " gave: " << s.error;
            EXPECT_TRUE(rows == before) << "a refused import changed the rows: " << c.csv;
            continue;
        }
        ASSERT_TRUE(s) << c.csv << ": " << s.error;
        EXPECT_EQ(rows.cell(1, 0), "label") << "labels stay";
        // That case lists no rows, so only row 64 is checked: it shows all 64 rows were stored and
        // the reversed header was mapped to column 1 for IP_Address and column 2 for Mnemonic.
        if (c.csv == many_rows(64)) {
            EXPECT_EQ(rows.cell(64, 1), "10.0.0.64");
            EXPECT_EQ(rows.cell(64, 2), "m64");
            continue;
        }
        // Every list cell is compared, with list column col taken from index col - 1 of the
        // expected row and rows past the expected ones required to be empty.
        for (int r = 1; r <= rows.row_count(); ++r) {
            for (int col = 1; col <= rows.column_count(); ++col) {
                // Table rows are counted from 1 and expected rows from 0.
                const std::size_t i = static_cast<std::size_t>(r - 1);
                const std::string expected =
                    i < c.rows.size() ? c.rows[i][static_cast<std::size_t>(col - 1)] : std::string();
                ASSERT_EQ(rows.cell(r, col), expected) << c.csv << " row " << r << " column " << col;
            }
        }
    }
}

} // namespace
