/*
 * Tests the access table's column mapping, bit-type matching, exact XML output, the reader's
 * defaults, errors and 2000-row limit, round trips of awkward and UTF-16 texts, and the row and
 * capacity checks of Controllo_dati. set_valid and valid_table build rows that pass every check,
 * so each case changes only the fields it is about. Several tests fill the table before reading to
 * show that a read replaces what the table held.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/common/xml.h"
#include "core/tables/access_table.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;
using qx::AccessField;
using qx::AccessList;
using qx::AccessTable;

namespace {

// The QX_TEST_DATA macro names the test data directory; its "files" folder holds the fixture XML
// documents read below.
const fs::path kDataDir = fs::path(QX_TEST_DATA) / "files";

// A request that passes every check of its list.
void set_valid(AccessTable& t, AccessList list, int row) {
    using F = AccessField;
    // There is one value for every field. Fields a list does not have, such as OnChange in the
    // read list, are skipped by the column check below.
    const std::vector<std::pair<F, std::string>> values{{F::IP_Address, "192.168.1.125"},
                                                        {F::Port, "502"},
                                                        {F::Slave_ID, "1"},
                                                        {F::Type, "Holding Register"},
                                                        {F::Address, "0"},
                                                        {F::NPoint, "10"},
                                                        {F::PollTime, "100"},
                                                        {F::OnChange, "N"},
                                                        {F::MaxError, "3"},
                                                        {F::Position, "0"},
                                                        {F::Bit, "0"},
                                                        {F::Float_Conv, "N"},
                                                        {F::Endian, "Little"},
                                                        {F::Operation, "None"},
                                                        {F::Signed, "N"},
                                                        {F::Swap_W, "N"},
                                                        {F::Swap, "N"},
                                                        {F::Mnemonic, "m"}};
    // access_column returns 0 for a field the list lacks, so the if leaves that cell alone.
    for (const auto& [f, v] : values)
        if (const int c = qx::access_column(list, f))
            t.list(list).set_cell(row, c, v);
}

// This expects a field the list has; it passes the column straight to set_cell.
void set(AccessTable& t, AccessList list, int row, AccessField f, const std::string& v) {
    t.list(list).set_cell(row, qx::access_column(list, f), v);
}

// Filling rows 1..n of each list makes list_end n and leaves later rows blank.
AccessTable valid_table(int read_rows, int write_rows) {
    AccessTable t;
    for (int r = 1; r <= read_rows; ++r)
        set_valid(t, AccessList::Read, r);
    for (int r = 1; r <= write_rows; ++r)
        set_valid(t, AccessList::Write, r);
    return t;
}

// The read list has no OnChange column, so every column after PollTime sits one lower than in the
// write list: MaxError is 8 in the read list while OnChange is 8 in the write list, and Mnemonic
// is 17 versus 18. Column 0 holds the row number as text, for example "2000" in row 2000.
TEST(AccessTable, Columns) {
    EXPECT_EQ(qx::access_column(AccessList::Read, AccessField::IP_Address), 1);
    EXPECT_EQ(qx::access_column(AccessList::Read, AccessField::PollTime), 7);
    EXPECT_EQ(qx::access_column(AccessList::Read, AccessField::OnChange), 0);
    EXPECT_EQ(qx::access_column(AccessList::Read, AccessField::MaxError), 8);
    EXPECT_EQ(qx::access_column(AccessList::Read, AccessField::Mnemonic), 17);
    EXPECT_EQ(qx::access_column(AccessList::Write, AccessField::OnChange), 8);
    EXPECT_EQ(qx::access_column(AccessList::Write, AccessField::Mnemonic), 18);
    const AccessTable t;
    EXPECT_EQ(t.read.column_count(), 17);
    EXPECT_EQ(t.write.column_count(), 18);
    EXPECT_EQ(t.read.row_count(), 2000);
    EXPECT_EQ(t.write.cell(2000, 0), "2000");
    EXPECT_EQ(t.read.cell(1, 0), "1");
}

// Matching ignores case and surrounding blanks but not a doubled inner space. In the write list,
// only Coil Status counts as a bit type.
TEST(AccessTable, BitTypes) {
    struct Case {
        AccessList list;
        const char* type;
        bool bit;
    };
    const std::vector<Case> cases{
        {AccessList::Read, "Coil Status", true},
        {AccessList::Read, "Input Status", true},
        {AccessList::Read, "coil status ", true},
        {AccessList::Read, " INPUT STATUS", true},
        {AccessList::Read, "Holding Register", false},
        {AccessList::Read, "Coil  Status", false},
        {AccessList::Read, "", false},
        {AccessList::Write, "Coil Status", true},
        {AccessList::Write, "Input Status", false},
        {AccessList::Write, "holding register", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::access_is_bit_type(c.list, c.type), c.bit) << c.type;
}

// An empty table still writes both list elements and the version comment, with no declaration
// before the root.
TEST(AccessTable, WriterProducesExactLayout) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ModbusTCPM_SetAccess.xml";
    ASSERT_TRUE(qx::Write_Access_Table(file, AccessTable()));
    EXPECT_EQ(qx::test::read_all(file),
              "<BACnet_to_Modbus><Modbus_Read/><Modbus_Write/></BACnet_to_Modbus><!--SW_VERSION = 2.001-->");

    // Read rows 1 and 2 are written; row 3's blank address ends the list, so row 4 is not. A write
    // row whose check boxes were never touched keeps their empty values.
    AccessTable t = valid_table(2, 1);
    set(t, AccessList::Read, 2, AccessField::Type, "Coil Status");
    set(t, AccessList::Read, 2, AccessField::Mnemonic, "a\"b<c>&d");
    set(t, AccessList::Read, 3, AccessField::IP_Address, "  ");
    set_valid(t, AccessList::Read, 4);
    for (const AccessField f : {AccessField::OnChange, AccessField::Float_Conv, AccessField::Signed,
                                AccessField::Swap_W, AccessField::Swap})
        set(t, AccessList::Write, 1, f, "");
    ASSERT_TRUE(qx::Write_Access_Table(file, t));
    // Read rows carry no OnChange attribute, and attributes appear in field order.
    const std::string read_row =
        "IP_Address=\"192.168.1.125\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
        "NPoint=\"10\" PollTime=\"100\" MaxError=\"3\" Position=\"0\" Bit=\"0\" Float_Conv=\"N\" "
        "Endian=\"Little\" Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" Mnemonic=\"m\"";
    // In attribute values, the quote, the less-than sign and the ampersand are escaped while the
    // greater-than sign is left as it is.
    EXPECT_EQ(
        qx::test::read_all(file),
        "<BACnet_to_Modbus><Modbus_Read><row " + read_row +
            "/><row IP_Address=\"192.168.1.125\" Port=\"502\" Slave_ID=\"1\" Type=\"Coil Status\" "
            "Address=\"0\" NPoint=\"10\" PollTime=\"100\" MaxError=\"3\" Position=\"0\" Bit=\"0\" "
            "Float_Conv=\"N\" Endian=\"Little\" Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" "
            "Mnemonic=\"a&quot;b&lt;c>&amp;d\"/></Modbus_Read><Modbus_Write><row "
            "IP_Address=\"192.168.1.125\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
            "Address=\"0\" NPoint=\"10\" PollTime=\"100\" OnChange=\"\" MaxError=\"3\" Position=\"0\" "
            "Bit=\"0\" Float_Conv=\"\" Endian=\"Little\" Operation=\"None\" Signed=\"\" Swap_W=\"\" "
            "Swap=\"\" Mnemonic=\"m\"/></Modbus_Write></BACnet_to_Modbus><!--SW_VERSION = 2.001-->");
}

TEST(AccessTable, ReadingRules) {
    AccessTable t = valid_table(5, 5); // reading empties what was there
    // The overflow counts start at 7 so the test shows that the reader resets them to 0.
    qx::AccessTableOverflow overflow{7, 7};
    const qx::Status s = qx::Read_Access_Table(kDataDir / "access_reading_rules.xml", t, &overflow);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(overflow.read_left_out, 0);
    EXPECT_EQ(overflow.write_left_out, 0);
    EXPECT_EQ(t.read.list_end(), 2);
    EXPECT_EQ(t.write.list_end(), 1);
    // Rows beyond the loaded ones are blank again, even though valid_table filled five of them.
    EXPECT_EQ(t.read.cell(3, 1), "");
    EXPECT_EQ(t.read.cell(1, 0), "1");

    using F = AccessField;
    // This collects every field of one row in field order, including OnChange for the read list,
    // which reads as empty there.
    auto row = [&](AccessList list, int r) {
        std::vector<std::string> out;
        for (int f = 0; f < qx::kAccessFieldCount; ++f)
            out.emplace_back(t.value(list, r, static_cast<F>(f)));
        return out;
    };
    // Missing optional attributes take their defaults.
    EXPECT_EQ(
        row(AccessList::Read, 1),
        (std::vector<std::string>{"10.0.0.1", "502", "1", "Coil Status", "0", "8", "100", "", "3", "0", "0",
                                  "N", "Little", "None", "N", "N", "N", "no optional attributes"}));
    // Another element name is a request; present but empty attributes stay empty; OnChange is not
    // part of the read list.
    EXPECT_EQ(row(AccessList::Read, 2),
              (std::vector<std::string>{"10.0.0.2", "", "2", "holding register", "1", "2", "50", "", "0", "4",
                                        "", "", "", "", "y", "N", "Y", ""}));
    EXPECT_EQ(row(AccessList::Write, 1),
              (std::vector<std::string>{"10.0.0.3", "503", "3", "Coil Status", "7", "1", "0", "Y", "1", "454",
                                        "7", "N", "Little", "None", "N", "N", "N", "w"}));
}

// A missing file is not an error; it leaves the table equal to a fresh one.
TEST(AccessTable, MissingFileGivesEmptyLists) {
    qx::test::TempDir dir;
    AccessTable t = valid_table(3, 3);
    ASSERT_TRUE(qx::Read_Access_Table(dir.path() / "ModbusTCPM_SetAccess.xml", t));
    EXPECT_EQ(t, AccessTable());
}

TEST(AccessTable, UnreadableFilesNameFileAndFault) {
    struct Case {
        const char* file;
        std::vector<std::string> expected; // parts of the error
        // This counts the read rows loaded before the fault, for example row 1 when row 2 lacks
        // NPoint.
        int read_rows_kept;
    };
    const std::vector<Case> cases{
        {"access_not_well_formed.xml", {"is not a valid XML document: Start-end tags mismatch at line 4"}, 0},
        {"access_without_write_list.xml", {"the element Modbus_Write is missing"}, 0},
        {"access_row_without_npoint.xml", {"row 2 of Modbus_Read has no attribute NPoint"}, 1},
        {"access_write_row_without_onchange.xml", {"row 1 of Modbus_Write has no attribute OnChange"}, 0},
    };
    for (const Case& c : cases) {
        AccessTable t;
        const fs::path file = kDataDir / c.file;
        const qx::Status s = qx::Read_Access_Table(file, t);
        EXPECT_FALSE(s.ok) << c.file;
        // Every error names the file, in the form path_text gives.
        EXPECT_NE(s.error.find(qx::path_text(file)), std::string::npos) << s.error;
        for (const std::string& part : c.expected)
            EXPECT_NE(s.error.find(part), std::string::npos) << s.error;
        EXPECT_EQ(t.read.list_end(), c.read_rows_kept) << c.file;
    }

    // Texts that hide the lists: no Modbus_Read under the root, or a first node that is not the root;
    // and rows that are no elements, refused as the compiler refuses them.
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    // Each pair is a document and the part of the error its reading must give.
    const std::pair<const char*, const char*> texts[] = {
        {"<BACnet_to_Modbus><Modbus_Write/></BACnet_to_Modbus>", "the element Modbus_Read is missing"},
        {"<?xml version=\"1.0\"?><BACnet_to_Modbus><Modbus_Read/><Modbus_Write/></BACnet_to_Modbus>",
         "It begins with an XML declaration instead of its root element."},
        {"<!--x--><BACnet_to_Modbus><Modbus_Read/><Modbus_Write/></BACnet_to_Modbus>",
         "It begins with a comment instead of its root element."},
        {"<BACnet_to_Modbus><x><Modbus_Read/></x><Modbus_Write/></BACnet_to_Modbus>",
         "the element Modbus_Read is missing"},
        {"<BACnet_to_Modbus><Modbus_Read><?pi?></Modbus_Read><Modbus_Write/></BACnet_to_Modbus>",
         "row 1 of Modbus_Read is a processing instruction, not a row element"},
        {"<BACnet_to_Modbus><Modbus_Read/><Modbus_Write> x </Modbus_Write></BACnet_to_Modbus>",
         "row 1 of Modbus_Write is text, not a row element"},
    };
    for (const auto& [text, fault] : texts) {
        qx::test::write_all(file, text);
        AccessTable t;
        const qx::Status s = qx::Read_Access_Table(file, t);
        EXPECT_FALSE(s.ok) << text;
        EXPECT_NE(s.error.find(fault), std::string::npos) << s.error;
    }
}

// 2003 read rows are written; 2000 are loaded and the 3 extra ones are only counted in
// read_left_out.
TEST(AccessTable, RowsBeyond2000AreCountedNotLoaded) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    std::string text = "<BACnet_to_Modbus><Modbus_Read>";
    for (int r = 1; r <= 2003; ++r)
        text +=
            "<row IP_Address=\"10.0.0." + std::to_string(r % 250) + "\" Slave_ID=\"" + std::to_string(r) +
            "\" Type=\"T\" Address=\"0\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
            "Mnemonic=\"\"/>";
    // The write list holds an attribute-less row followed by a comment; the test removes them in
    // turn.
    text += "</Modbus_Read><Modbus_Write><row/><!--c--></Modbus_Write></BACnet_to_Modbus>";
    qx::test::write_all(file, text);
    AccessTable t;
    qx::AccessTableOverflow overflow;
    // The write list's row lacks its attributes: the read list is complete before that fault.
    qx::Status s = qx::Read_Access_Table(file, t, &overflow);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("row 1 of Modbus_Write has no attribute IP_Address"), std::string::npos)
        << s.error;
    EXPECT_EQ(overflow.read_left_out, 3);
    EXPECT_EQ(t.read.cell(2000, 3), "2000");

    // A comment is a row too, refused as such.
    text.replace(text.find("<row/>"), 6, "");
    qx::test::write_all(file, text);
    s = qx::Read_Access_Table(file, t, &overflow);
    EXPECT_NE(s.error.find("row 1 of Modbus_Write is a comment, not a row element"), std::string::npos)
        << s.error;

    // With the comment removed, the write list is empty and the read succeeds.
    text.replace(text.find("<!--c-->"), 8, "");
    qx::test::write_all(file, text);
    s = qx::Read_Access_Table(file, t, &overflow);
    ASSERT_TRUE(s.ok) << s.error;
    // The read list's overflow is counted again on the successful read.
    EXPECT_EQ(overflow.read_left_out, 3);
    EXPECT_EQ(overflow.write_left_out, 0);
    EXPECT_EQ(t.read.list_end(), 2000);
    EXPECT_EQ(t.write.list_end(), 0);
}

// Rows as this program writes them are read by position; any other order, repeated names, unknown
// names and missing ones must give what matching each name would.
TEST(AccessTable, AttributesInAnyOrderTheFirstOfTwoCounts) {
    using F = AccessField;
    // Every field in field order, each holding its name in lower case.
    auto attribute = [](int f) {
        // For example, the Port field yields the text Port="port" with a trailing space.
        const std::string name = qx::access_field_name(static_cast<F>(f));
        std::string value = name;
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name + "=\"" + value + "\" ";
    };
    std::string in_order;
    for (int f = 0; f < qx::kAccessFieldCount; ++f)
        in_order += attribute(f);
    // This removes the attribute's exact text, including its trailing space, so the remaining
    // attributes stay separated.
    auto without = [&](F f) {
        std::string text = in_order;
        const std::string a = attribute(static_cast<int>(f));
        text.erase(text.find(a), a.size());
        return text;
    };
    // This inserts the text in front of the named attribute, so it precedes the in-order
    // occurrence.
    auto before = [&](F f, const std::string& inserted) {
        std::string text = in_order;
        text.insert(text.find(attribute(static_cast<int>(f))), inserted);
        return text;
    };
    struct Case {
        std::string attributes;                         // of the one row of each list
        std::vector<std::pair<F, std::string>> changed; // from the lower-case names
        std::string error;                              // part of the error; empty: reads
        bool read_list_fails;
    };
    // When a name occurs twice, the first occurrence wins, and unknown or near-miss names are
    // ignored. A missing Endian or Swap takes its default. A missing Mnemonic fails the read list,
    // so no read row is kept; a missing OnChange fails only the write list, so the read row is
    // kept.
    const std::vector<Case> cases{
        {in_order, {}, "", false},
        {in_order + "IP_Address=\"again\" Extra=\"x\" Mnemonic=\"again\"", {}, "", false},
        {before(F::Port, "IP_Address=\"again\" "), {}, "", false},
        {before(F::Port, "Extra=\"x\" IP_Address_2=\"x\" Por=\"x\" "), {}, "", false},
        {"Mnemonic=\"first\" " + in_order, {{F::Mnemonic, "first"}}, "", false},
        {"Swap=\"s\" Port=\"p\" " + in_order + "Swap=\"late\"", {{F::Swap, "s"}, {F::Port, "p"}}, "", false},
        {without(F::Endian), {{F::Endian, "Little"}}, "", false},
        {without(F::Port) + "Port=\"last\"", {{F::Port, "last"}}, "", false},
        {without(F::Swap), {{F::Swap, "N"}}, "", false},
        {without(F::Mnemonic), {}, "row 1 of Modbus_Read has no attribute Mnemonic", true},
        {without(F::OnChange), {}, "row 1 of Modbus_Write has no attribute OnChange", false},
        {without(F::Mnemonic) + "Mnemonic=\"\"", {{F::Mnemonic, ""}}, "", false},
    };
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    for (const Case& c : cases) {
        qx::test::write_all(file, "<BACnet_to_Modbus><Modbus_Read><row " + c.attributes +
                                      "/></Modbus_Read><Modbus_Write><row " + c.attributes +
                                      "/></Modbus_Write></BACnet_to_Modbus>");
        // The table starts with three rows in each list to show that a read replaces them.
        AccessTable t = valid_table(3, 3);
        const qx::Status s = qx::Read_Access_Table(file, t);
        if (!c.error.empty()) {
            EXPECT_FALSE(s.ok) << c.attributes;
            EXPECT_NE(s.error.find(c.error), std::string::npos) << s.error;
            EXPECT_EQ(t.read.list_end(), c.read_list_fails ? 0 : 1) << c.attributes;
            // On any fault, the write list ends up empty.
            EXPECT_EQ(t.write.list_end(), 0) << c.attributes;
            continue;
        }
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(t.read.list_end(), 1);
        EXPECT_EQ(t.write.list_end(), 1);
        for (int f = 0; f < qx::kAccessFieldCount; ++f) {
            const auto field = static_cast<F>(f);
            std::string expected = attribute(f);
            // This extracts the lower-case value between the quotes of the attribute text.
            expected = expected.substr(expected.find('"') + 1);
            expected.erase(expected.find('"'));
            for (const auto& [changed, value] : c.changed)
                if (changed == field)
                    expected = value;
            EXPECT_EQ(t.value(AccessList::Write, 1, field), expected) << c.attributes << " / " << f;
            // The read list never holds OnChange, so that field reads as empty there.
            EXPECT_EQ(t.value(AccessList::Read, 1, field), field == F::OnChange ? "" : expected)
                << c.attributes << " / " << f;
        }
    }
}

TEST(AccessTable, AwkwardTextsSurviveSaveAndLoad) {
    // The 18 texts match the 18 fields, so the index (f + r) % kAccessFieldCount stays in range.
    // They mix line breaks, lone blanks, markup characters, a CDATA end, an escaped entity, UTF-8,
    // control bytes and values that resemble numbers, types or flags.
    const std::vector<std::string> texts{"\r",
                                         " ",
                                         "\t",
                                         "\n",
                                         " lead",
                                         "trail ",
                                         "a\r\nb",
                                         "\"'<>&",
                                         "]]>",
                                         "&amp;",
                                         "\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80",
                                         "x\ry",
                                         "  \t  ",
                                         "\x01\x1F",
                                         "$FF",
                                         "-0",
                                         "Coil Status",
                                         "y"};
    AccessTable t;
    for (const AccessList list : {AccessList::Read, AccessList::Write}) {
        for (int r = 1; r <= 3; ++r) {
            for (int f = 0; f < qx::kAccessFieldCount; ++f) {
                const int c = qx::access_column(list, static_cast<AccessField>(f));
                if (c > 0)
                    t.list(list).set_cell(r, c,
                                          texts[static_cast<std::size_t>((f + r) % qx::kAccessFieldCount)]);
            }
            // Keep the key non-blank so the row belongs to the list.
            t.list(list).set_cell(
                r, 1, " 10.0.0." + std::to_string(r) + "\r\n" + texts[static_cast<std::size_t>(r)]);
        }
    }
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ModbusTCPM_SetAccess.xml";
    ASSERT_TRUE(qx::Write_Access_Table(file, t));
    AccessTable back;
    const qx::Status s = qx::Read_Access_Table(file, back);
    ASSERT_TRUE(s.ok) << s.error;
    // The comparison covers the whole table, including blanks, CR and control bytes, after the
    // save and the load.
    EXPECT_EQ(back, t);

    // Written as the settings and diagnosis files are, through an XML document: the same bytes.
    pugi::xml_document doc;
    // Rebuilding the same rows through a pugixml document must give exactly the bytes that
    // Write_Access_Table wrote.
    pugi::xml_node root = qx::append_versioned_root(doc, "BACnet_to_Modbus");
    for (const AccessList list : {AccessList::Read, AccessList::Write}) {
        pugi::xml_node element = root.append_child(list == AccessList::Read ? "Modbus_Read" : "Modbus_Write");
        for (int r = 1; r <= 3; ++r) {
            pugi::xml_node row = element.append_child("row");
            for (int f = 0; f < qx::kAccessFieldCount; ++f)
                if (const int c = qx::access_column(list, static_cast<AccessField>(f)); c > 0)
                    row.append_attribute(qx::access_fields()[static_cast<std::size_t>(f)].name)
                        .set_value(t.list(list).cell_c_str(r, c));
        }
    }
    EXPECT_EQ(qx::test::read_all(file), qx::xml_to_string(doc));
}

// Texts of every length around the reader's word size, a row longer than its row buffer, and the
// same document as UTF-16, which the parser converts into a buffer of its own.
TEST(AccessTable, TextsOfEveryLengthAndEncodingReadBack) {
    AccessTable t;
    for (const AccessList list : {AccessList::Read, AccessList::Write}) {
        for (int r = 1; r <= 40; ++r) {
            for (int f = 0; f < qx::kAccessFieldCount; ++f) {
                const int c = qx::access_column(list, static_cast<AccessField>(f));
                if (c > 0)
                    t.list(list).set_cell(
                        r, c, std::string(static_cast<std::size_t>((r + 3 * f) % 41), 'a' + f % 26));
            }
            t.list(list).set_cell(r, 1, "10.0.0." + std::to_string(r));
        }
        // A 3000-character Mnemonic in row 7 makes one row much longer than the others.
        t.list(list).set_cell(7, qx::access_column(list, AccessField::Mnemonic), std::string(3000, 'm'));
    }
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ModbusTCPM_SetAccess.xml";
    ASSERT_TRUE(qx::Write_Access_Table(file, t));
    AccessTable back;
    qx::Status s = qx::Read_Access_Table(file, back);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(back, t);

    // UTF-16LE with its byte order mark; every text above is ASCII.
    const std::string utf8 = qx::access_table_xml(t);
    std::string utf16 = "\xFF\xFE";
    // Following each ASCII byte with a zero byte gives its UTF-16LE code unit; FF FE in front is
    // the byte order mark.
    for (const char c : utf8) {
        utf16 += c;
        utf16 += '\0';
    }
    const fs::path wide = dir.path() / "wide.xml";
    qx::test::write_all(wide, utf16);
    AccessTable from_wide = valid_table(50, 50); // a reload replaces whatever the table held
    s = qx::Read_Access_Table(wide, from_wide);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(from_wide, t);
}

// This is one change set for row 4 and the message Controllo_dati must give for it.
struct CheckCase {
    AccessList list;
    std::vector<std::pair<AccessField, std::string>> changes; // applied to row 4 of that list
    std::string message;                                      // after "Error row 4"; empty: passes
};

TEST(AccessTable, RowChecks) {
    using F = AccessField;
    const AccessList R = AccessList::Read;
    const AccessList W = AccessList::Write;
    const std::string rd = "!! [Modbus Read] ";
    const std::string wr = "!! [Modbus Write] ";
    // Every case starts from five valid rows in each list. The default string table gives the
    // English texts, each prefixed by the list's tag. The cases record an inner blank in the
    // address passing while a trailing one fails, and the NPoint limits: 125 for read registers,
    // 2000 for read bits, 1968 for write coils and 123 for write registers.
    const std::vector<CheckCase> cases{
        {R, {}, ""},
        {W, {}, ""},
        {R,
         {{F::IP_Address, "192.168.1"}},
         rd + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {R,
         {{F::IP_Address, "192.168.1.125 "}},
         rd + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {R, {{F::IP_Address, " 192. 168.1.125"}}, ""},
        {W,
         {{F::IP_Address, "192.168.1.125.1"}},
         wr + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {R, {{F::Port, "65536"}}, rd + "Port must be between 0 and 65535"},
        {R, {{F::Port, "0"}, {F::Address, "65535"}}, ""},
        {W, {{F::Port, ""}}, wr + "Port must be between 0 and 65535"},
        {R, {{F::Slave_ID, "256"}}, rd + "Slave ID must be between 0 and 255"},
        {W, {{F::Slave_ID, "-1"}}, wr + "Slave ID must be between 0 and 255"},
        {R,
         {{F::Type, ""}},
         rd + "Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {W, {{F::Type, ""}}, wr + "Type must be Coil Status or Holding Register"},
        // Any other text, blanks around a type included, selects no Modbus function.
        {R,
         {{F::Type, "   "}},
         rd + "Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {R,
         {{F::Type, "Anything"}},
         rd + "Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {R,
         {{F::Type, "holding registers"}},
         rd + "Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {R,
         {{F::Type, " Coil Status"}},
         rd + "Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {R, {{F::Type, "INPUT REGISTER"}}, ""},
        {W, {{F::Type, "Input Register"}}, wr + "Type must be Coil Status or Holding Register"},
        {W, {{F::Type, "coil status"}, {F::NPoint, "1"}}, ""},
        {R, {{F::Address, "65536"}}, rd + "Address must be between 0 and 65535"},
        {W, {{F::Address, "x"}}, wr + "Address must be between 0 and 65535"},
        // NPoint limits by list and type, with the limit appended.
        {R, {{F::NPoint, "125"}}, ""},
        {R, {{F::NPoint, "126"}}, rd + "NPoint must be between 1 and 125"},
        {R, {{F::NPoint, "0"}}, rd + "NPoint must be between 1 and 125"},
        {R, {{F::Type, "Coil Status"}, {F::NPoint, "2000"}}, ""},
        {R, {{F::Type, "input status"}, {F::NPoint, "2001"}}, rd + "NPoint must be between 1 and 2000"},
        {R,
         {{F::Type, "Coil Status "}, {F::NPoint, "200"}},
         rd + "Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {R, {{F::Type, "holding register"}, {F::NPoint, "126"}}, rd + "NPoint must be between 1 and 125"},
        {W, {{F::Type, "Coil Status"}, {F::NPoint, "1968"}}, ""},
        {W, {{F::Type, "Coil Status"}, {F::NPoint, "1969"}}, wr + "NPoint must be between 1 and 1968"},
        {W,
         {{F::Type, "Input Status"}, {F::NPoint, "124"}},
         wr + "Type must be Coil Status or Holding Register"},
        {W, {{F::NPoint, "123"}}, ""},
        {W, {{F::NPoint, "124"}}, wr + "NPoint must be between 1 and 123"},
        // Poll time: 1.. in the read list, 0.. in the write list.
        {R, {{F::PollTime, "0"}}, rd + "Poll Time must be between 1 and 100000000"},
        {W, {{F::PollTime, "0"}}, ""},
        {R, {{F::PollTime, "100000000"}}, ""},
        {W, {{F::PollTime, "100000001"}}, wr + "Poll Time must be between 0 and 100000000"},
        {R, {{F::MaxError, "100000001"}}, rd + "Max Error must be between 0 and 100000000"},
        {W, {{F::MaxError, "-1"}}, wr + "Max Error must be between 0 and 100000000"},
        {W, {{F::MaxError, "0"}, {F::OnChange, "junk"}, {F::Signed, "?"}, {F::Mnemonic, ""}}, ""},
        {R, {{F::Position, "455"}}, rd + "Position must be between 0 and 454"},
        {W, {{F::Position, ""}}, wr + "Position must be between 0 and 454"},
        // Start bit: required for bit types only.
        {R, {{F::Type, "Coil Status"}, {F::Bit, ""}}, rd + "Bit must be between 0 and 7"},
        {R, {{F::Type, "Input Status"}, {F::Bit, ""}}, rd + "Bit must be between 0 and 7"},
        {R, {{F::Bit, ""}}, ""},
        {W, {{F::Type, "Coil Status"}, {F::Bit, ""}}, wr + "Bit must be between 0 and 7"},
        {W, {{F::Type, "Input Status"}, {F::Bit, ""}}, wr + "Type must be Coil Status or Holding Register"},
        {W, {{F::Type, "Holding Register"}, {F::Bit, ""}}, ""},
        // Byte span.
        {R, {{F::Type, "Coil Status"}, {F::Position, "454"}, {F::NPoint, "8"}, {F::Bit, "0"}}, ""},
        {R,
         {{F::Type, "Coil Status"}, {F::Position, "454"}, {F::NPoint, "8"}, {F::Bit, "1"}},
         rd + "Too many bytes to save starting from the Position indicate"},
        {R, {{F::Type, "Coil Status"}, {F::Position, "454"}, {F::NPoint, "8"}, {F::Bit, "x"}}, ""},
        {R,
         {{F::Type, "Coil Status"}, {F::Position, "454"}, {F::NPoint, "1"}, {F::Bit, "2147483647"}},
         rd + "Too many bytes to save starting from the Position indicate"},
        {R, {{F::Position, "453"}, {F::NPoint, "1"}}, ""},
        {R,
         {{F::Position, "453"}, {F::NPoint, "2"}},
         rd + "Too many bytes to save starting from the Position indicate"},
        {W, {{F::Position, "0"}, {F::NPoint, "123"}}, ""},
        {W,
         {{F::Position, "300"}, {F::NPoint, "100"}},
         wr + "Too many bytes to read starting from the Position indicate"},
        {W,
         {{F::Type, "Coil Status"}, {F::Position, "454"}, {F::NPoint, "9"}, {F::Bit, "0"}},
         wr + "Too many bytes to read starting from the Position indicate"},
        // Float conversion needs Endian and Operation, trimmed.
        {R, {{F::Float_Conv, "N"}, {F::Endian, ""}, {F::Operation, ""}}, ""},
        {R, {{F::Float_Conv, "Y"}, {F::Endian, ""}}, rd + "Endian must be Little or Big"},
        {R, {{F::Float_Conv, " y "}, {F::Endian, "  "}}, rd + "Endian must be Little or Big"},
        {R, {{F::Float_Conv, "Y"}, {F::Operation, " "}}, rd + "Operation must be selected"},
        {R, {{F::Float_Conv, "Yes"}, {F::Endian, ""}}, ""},
        {W, {{F::Float_Conv, "y"}, {F::Endian, ""}}, wr + "Endian must be Little or Big"},
        {W, {{F::Float_Conv, "Y"}, {F::Operation, ""}}, wr + "Operation must be selected"},
        {W, {{F::Float_Conv, "Y"}, {F::Endian, "Big"}, {F::Operation, "x 10"}}, ""},
        // Only the first failing check of the row counts.
        {R,
         {{F::Port, "x"}, {F::Slave_ID, "x"}, {F::Position, "x"}},
         rd + "Port must be between 0 and 65535"},
        {W, {{F::PollTime, "x"}, {F::MaxError, "x"}}, wr + "Poll Time must be between 0 and 100000000"},
        {R, {{F::Slave_ID, "x"}, {F::Type, "x"}}, rd + "Slave ID must be between 0 and 255"},
        {W, {{F::Type, "x"}, {F::Address, "x"}}, wr + "Type must be Coil Status or Holding Register"},
    };
    // A default string table supplies the English messages that the cases expect.
    const qx::StringTable strings;
    for (const CheckCase& c : cases) {
        AccessTable t = valid_table(5, 5);
        for (const auto& [f, v] : c.changes)
            set(t, c.list, 4, f, v);
        const qx::CheckResult result = qx::Controllo_dati(t, strings);
        const std::string expected = c.message.empty() ? "" : "Error row 4" + c.message;
        EXPECT_EQ(result.message, expected);
        EXPECT_EQ(result.ok, c.message.empty()) << expected;
        if (!result.ok) {
            // The list is reported as an int: 0 for the read list and 1 for the write list.
            EXPECT_EQ(result.list, static_cast<int>(c.list)) << expected;
            EXPECT_EQ(result.row, 4) << expected;
        }
    }
}

TEST(AccessTable, CheckOrderAndExtent) {
    const qx::StringTable strings;
    using F = AccessField;
    // The read list is checked before the write list, rows in order.
    AccessTable t = valid_table(5, 5);
    set(t, AccessList::Write, 1, F::Port, "x");
    set(t, AccessList::Read, 5, F::Slave_ID, "x");
    set(t, AccessList::Read, 3, F::NPoint, "0");
    qx::CheckResult r = qx::Controllo_dati(t, strings);
    EXPECT_EQ(r.message, "Error row 3!! [Modbus Read] NPoint must be between 1 and 125");
    EXPECT_EQ(r.list, 0);
    EXPECT_EQ(r.row, 3);
    // The field is the failing cell's column, so NPoint is column 6 of the read list.
    EXPECT_EQ(r.field, 6);
    set(t, AccessList::Read, 3, F::NPoint, "1");
    set(t, AccessList::Read, 5, F::Slave_ID, "1");
    r = qx::Controllo_dati(t, strings);
    EXPECT_EQ(r.message, "Error row 1!! [Modbus Write] Port must be between 0 and 65535");
    EXPECT_EQ(r.list, 1);
    EXPECT_EQ(r.field, 2);

    // Rows after the list end are not checked.
    t = valid_table(5, 5);
    set(t, AccessList::Read, 2, F::IP_Address, " ");
    set(t, AccessList::Read, 4, F::Port, "x");
    EXPECT_TRUE(qx::Controllo_dati(t, strings).ok);

    // The message follows the string table of the window's language.
    qx::StringTable italian;
    // Overriding these two slots replaces the row prefix and the NPoint wording; the limit 123 is
    // still appended to the end.
    italian.set(1443, "Errore riga ");
    italian.set(1462, " NPoint massimo ");
    t = valid_table(1, 1);
    set(t, AccessList::Write, 1, F::NPoint, "200");
    EXPECT_EQ(qx::Controllo_dati(t, italian).message, "Errore riga 1 NPoint massimo 123");
}

TEST(AccessTable, CapacityOfTheImage) {
    const qx::StringTable strings;
    const std::string capacity =
        "Error! The Modbus Read and Modbus Write lists together may hold at most 1024 requests; they hold ";
    // 1000 + 24 = 1024 requests is exactly the capacity, and the next case, with 1025, is refused.
    // The message ends with the total, and row 0 means that no row is at fault.
    EXPECT_TRUE(qx::Controllo_dati(valid_table(1000, 24), strings).ok);
    EXPECT_TRUE(qx::Controllo_dati(valid_table(0, 1024), strings).ok);
    qx::CheckResult r = qx::Controllo_dati(valid_table(1000, 25), strings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, capacity + "1025");
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(qx::Controllo_dati(valid_table(2000, 2000), strings).message, capacity + "4000");

    // A bad row anywhere is reported before the capacity.
    AccessTable t = valid_table(2000, 2000);
    set(t, AccessList::Write, 2000, AccessField::Port, "x");
    // The row checks run over all 4000 rows before the capacity is checked, so the last write
    // row's fault is what gets reported.
    EXPECT_EQ(qx::Controllo_dati(t, strings).message,
              "Error row 2000!! [Modbus Write] Port must be between 0 and 65535");
}

} // namespace

// The field table gives each list's columns in field order, and the choices its grid offers.
TEST(AccessFields, ColumnsAndChoices) {
    using F = AccessField;
    for (const AccessList list : {AccessList::Read, AccessList::Write}) {
        // access_column_field is the inverse of access_column for every column of either list.
        for (int c = 1; c <= qx::access_column_count(list); ++c)
            EXPECT_EQ(qx::access_column(list, qx::access_column_field(list, c)), c);
        EXPECT_EQ(qx::access_list_has(list, F::OnChange), list == AccessList::Write);
    }
    const std::vector<std::string> positions = qx::access_choices(AccessList::Write, F::Position);
    // Positions 0 through 454 give 455 choices.
    ASSERT_EQ(positions.size(), 455u);
    EXPECT_EQ(positions.front(), "0");
    EXPECT_EQ(positions.back(), "454");
    EXPECT_EQ(
        qx::access_choices(AccessList::Read, F::Type),
        (std::vector<std::string>{"Coil Status", "Input Status", "Holding Register", "Input Register"}));
    EXPECT_EQ(qx::access_choices(AccessList::Write, F::Type),
              (std::vector<std::string>{"Coil Status", "Holding Register"}));
    EXPECT_EQ(qx::access_choices(AccessList::Read, F::Operation).size(), 9u);
    EXPECT_EQ(qx::access_choices(AccessList::Read, F::Bit).back(), "7");
    EXPECT_TRUE(qx::access_choices(AccessList::Read, F::Mnemonic).empty());
    // Headers come from the string table: the read grid's from 1409, the write grid's from 1426.
    const qx::StringTable strings;
    // look[0] describes the read grid and look[1] the write grid; each names the string table slot
    // of its header.
    EXPECT_EQ(strings[qx::access_field(F::IP_Address).look[0].header_slot], "Slave IP Address");
    EXPECT_EQ(strings[qx::access_field(F::OnChange).look[1].header_slot], "On Change");
    EXPECT_EQ(strings[qx::access_field(F::Swap).look[1].header_slot], "Swap");
}

TEST(AccessFields, FlagCellTexts) {
    // The text stored for what was typed, pasted or imported; nullopt: refused.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Y", "Y"},
        {"y", "Y"},
        {"N", "N"},
        {"n", "N"},
        {"", ""},
        {"1", "Y"},
        {"0", "N"},
        {"true", "Y"},
        {"TRUE", "Y"},
        {"False", "N"},
        {"yes", "Y"},
        {"Yes", "Y"},
        {"no", "N"},
        {"NO", "N"},
        {"x", "Y"},
        {"X", "Y"},
        {" y ", "Y"},
        {"\tN", "N"},
        {"  ", ""},
        {"maybe", std::nullopt},
        {"2", std::nullopt},
        {"-1", std::nullopt},
        {"YY", std::nullopt},
        {"Y N", std::nullopt},
        {"o", std::nullopt},
        {"on", std::nullopt},
        {"\xC3\xBD", std::nullopt},
        {"01", std::nullopt},
    };
    for (const auto& [text, stored] : cases)
        EXPECT_EQ(qx::flag_cell_text(text), stored) << '"' << text << '"';
}
