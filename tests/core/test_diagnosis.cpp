/*
 * Tests for the diagnosis list, a table of up to 64 rows that each hold an IP address and a
 * mnemonic under a label column. make fills rows from 1 upward, and the tests then run those lists
 * through labelling, writing, reading and Controllo_dati. The reader and writer both stop at the
 * list end, which the first row with a blank IP marks. The checks cover the exact XML text, the
 * errors reported for each kind of unreadable file, the count of entries past 64, and exact
 * save-and-load round trips.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/tables/diagnosis_list.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;
using qx::DiagnosisList;

namespace {

// Fixture XML files are read from the files folder under QX_TEST_DATA.
const fs::path kDataDir = fs::path(QX_TEST_DATA) / "files";

// Rows are numbered from 1 because r is incremented before its first use, so entry k lands in row
// k. No labels are set, so column 0 stays empty unless a test calls set_labels.
DiagnosisList make(const std::vector<std::pair<std::string, std::string>>& entries) {
    DiagnosisList list;
    int r = 0;
    for (const auto& [ip, mnemonic] : entries) {
        ++r;
        list.rows.set_cell(r, qx::kDiagnosisIPColumn, ip);
        list.rows.set_cell(r, qx::kDiagnosisMnemonicColumn, mnemonic);
    }
    return list;
}

// Each label in column 0 reads "n / Byte : (n-1)/8, Bit : (n-1)%8". For example, row 9 gives byte
// 1, bit 0, and row 10 gives byte 1, bit 1. String ids 1507 and 1508 supply the words used for
// Byte and Bit.
TEST(Diagnosis, IndexTexts) {
    const qx::StringTable strings;
    DiagnosisList list;
    list.set_labels(strings);
    EXPECT_EQ(list.rows.cell(1, 0), "1 / Byte : 0, Bit : 0");
    EXPECT_EQ(list.rows.cell(8, 0), "8 / Byte : 0, Bit : 7");
    EXPECT_EQ(list.rows.cell(9, 0), "9 / Byte : 1, Bit : 0");
    EXPECT_EQ(list.rows.cell(64, 0), "64 / Byte : 7, Bit : 7");
    qx::StringTable italian;
    italian.set(1507, "Byte");
    italian.set(1508, "Bit n.");
    EXPECT_EQ(qx::diagnosis_index_text(10, italian), "10 / Byte : 1, Bit n. : 1");
}

// An empty list still writes the root, a self-closed IP_Address_List and the trailing version
// comment, with no whitespace between them.
TEST(Diagnosis, WriterProducesExactLayout) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "Diagnosis.xml";
    ASSERT_TRUE(qx::Write_Diagnosis_List(file, DiagnosisList()));
    EXPECT_EQ(qx::test::read_all(file), "<Diagnosis><IP_Address_List/></Diagnosis><!--SW_VERSION = 2.001-->");

    // Saved as typed up to the list end; the blank row 3 hides row 4.
    DiagnosisList list =
        make({{" 192.168.001.010", "Pump & \"valve\""}, {"10.0.0.2", ""}, {" ", "x"}, {"10.0.0.4", "y"}});
    // The leading space in the first IP is kept, and & and " are escaped as &amp; and &quot;. Row
    // 2 is written although its mnemonic is empty. Row 3's IP is only a space, so it ends the list
    // and neither it nor row 4 is written.
    ASSERT_TRUE(qx::Write_Diagnosis_List(file, list));
    EXPECT_EQ(qx::test::read_all(file),
              "<Diagnosis><IP_Address_List><row IP_Address=\" 192.168.001.010\" Mnemonic=\"Pump &amp; "
              "&quot;valve&quot;\"/>"
              "<row IP_Address=\"10.0.0.2\" Mnemonic=\"\"/></IP_Address_List></Diagnosis><!--SW_VERSION = "
              "2.001-->");
}

// The list starts with five filled, labelled rows, which shows that a read overwrites every row's
// content but leaves the labels in column 0 alone.
TEST(Diagnosis, ReadingRules) {
    DiagnosisList list =
        make({{"1.1.1.1", "a"}, {"2.2.2.2", "b"}, {"3.3.3.3", "c"}, {"4.4.4.4", "d"}, {"5.5.5.5", "e"}});
    list.set_labels(qx::StringTable());
    // It starts at a nonzero value so that a reader which never wrote it would fail the check
    // against 0.
    int left_out = 9;
    const qx::Status s = qx::Read_Diagnosis_List(kDataDir / "diagnosis_reading_rules.xml", list, &left_out);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(left_out, 0);
    const std::vector<std::pair<std::string, std::string>> expected{{"192.168.001.010", "first"},
                                                                    {" 10.0.0.2", ""},
                                                                    {"  ", "ends the list"},
                                                                    {"10.0.0.4", "after the end"},
                                                                    {"", ""}};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(list.rows.cell(r, 1), expected[static_cast<std::size_t>(r - 1)].first) << r;
        EXPECT_EQ(list.rows.cell(r, 2), expected[static_cast<std::size_t>(r - 1)].second) << r;
    }
    // The end is 2 because row 3's IP is only spaces. Rows 3 and 4 are still loaded as the file
    // holds them, and row 5, absent from the file, is emptied.
    EXPECT_EQ(list.rows.list_end(), 2);
    EXPECT_EQ(list.rows.cell(1, 0), "1 / Byte : 0, Bit : 0"); // labels stay

    qx::test::TempDir dir;
    // No file exists in the fresh directory. The read still succeeds and empties the whole list,
    // which is why the end is 0 and row 4, filled before, becomes empty.
    ASSERT_TRUE(qx::Read_Diagnosis_List(dir.path() / "Diagnosis.xml", list));
    EXPECT_EQ(list.rows.list_end(), 0);
    EXPECT_EQ(list.rows.cell(4, 1), "");
}

TEST(Diagnosis, UnreadableFilesNameFileAndFault) {
    qx::test::TempDir dir;
    const fs::path malformed = dir.path() / "Diagnosis.xml";
    qx::test::write_all(
        malformed, "<Diagnosis><IP_Address_List>\n<row IP_Address=\"1.1.1.1\" Mnemonic=\"a\">\n</Diagnosis>");
    const fs::path declared = dir.path() / "declared.xml";
    qx::test::write_all(declared, "<?xml version=\"1.0\"?><Diagnosis><IP_Address_List/></Diagnosis>");
    const fs::path commented = dir.path() / "commented.xml";
    qx::test::write_all(commented,
                        "<Diagnosis><IP_Address_List><row IP_Address=\"1.1.1.1\" Mnemonic=\"a\"/>"
                        "<!--x--><row IP_Address=\"2.2.2.2\" Mnemonic=\"b\"/></IP_Address_List></Diagnosis>");
    struct Case {
        fs::path file;
        std::string fault;
        // This is the list end expected after the failed read: rows parsed before the faulty row
        // stay loaded, so a fault in row 2 leaves 1.
        int kept;
    };
    // For the directory case the fault is empty, and find("") always matches, so only the path in
    // the message is checked.
    const std::vector<Case> cases{
        {malformed, "is not a valid XML document: Start-end tags mismatch at line 3", 0},
        {kDataDir / "diagnosis_without_list.xml", "the element IP_Address_List is missing", 0},
        {declared, "It begins with an XML declaration instead of its root element.", 0},
        {commented, "row 2 of IP_Address_List is a comment, not a row element", 1},
        {kDataDir / "diagnosis_row_without_mnemonic.xml",
         "row 2 of IP_Address_List has no attribute Mnemonic", 1},
        {dir.path(), "", 0},
    };
    for (const Case& c : cases) {
        DiagnosisList list;
        const qx::Status s = qx::Read_Diagnosis_List(c.file, list);
        EXPECT_FALSE(s.ok) << c.file;
        EXPECT_NE(s.error.find(qx::path_text(c.file)), std::string::npos) << s.error;
        EXPECT_NE(s.error.find(c.fault), std::string::npos) << s.error;
        EXPECT_EQ(list.rows.list_end(), c.kept) << c.file;
    }
}

// Seventy rows are written. Rows 1 to 64 are loaded, the remaining 6 are only counted in left_out,
// and the full 64-row list passes the check.
TEST(Diagnosis, EntriesBeyond64AreCountedNotLoaded) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "Diagnosis.xml";
    std::string text = "<Diagnosis><IP_Address_List>";
    for (int n = 1; n <= 70; ++n)
        text +=
            "<row IP_Address=\"10.0.0." + std::to_string(n) + "\" Mnemonic=\"m" + std::to_string(n) + "\"/>";
    text += "</IP_Address_List></Diagnosis>";
    qx::test::write_all(file, text);
    DiagnosisList list;
    int left_out = 0;
    ASSERT_TRUE(qx::Read_Diagnosis_List(file, list, &left_out));
    EXPECT_EQ(left_out, 6);
    EXPECT_EQ(list.rows.list_end(), 64);
    EXPECT_EQ(list.rows.cell(64, 2), "m64");
    EXPECT_TRUE(qx::Controllo_dati(list, qx::StringTable()).ok);
}

// Every field must read back exactly as written. The cases cover a lone CR, leading and trailing
// spaces, tabs and newlines, XML specials including ]]> and a text that already reads &amp;,
// non-ASCII bytes and a 0x01 control byte. Row 4's IP "x" is not an address, but writing and
// reading do not validate it.
TEST(Diagnosis, AwkwardTextsSurviveSaveAndLoad) {
    DiagnosisList list = make({{"\r10.0.0.1", "\r"},
                               {"10.0.0.2 ", " "},
                               {"\t10.0.0.3\n", "a\r\nb\tc"},
                               {"x", "\"'<>&]]>&amp;"},
                               {"10.0.0.5", "\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80 \x01"}});
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "Diagnosis.xml";
    ASSERT_TRUE(qx::Write_Diagnosis_List(file, list));
    DiagnosisList back;
    ASSERT_TRUE(qx::Read_Diagnosis_List(file, back));
    EXPECT_EQ(back, list);
}

// The check stops at the first bad row before the list end. It reports that row with field 1, the
// IP column, and passing cases give row 0 and field 0.
TEST(Diagnosis, Check) {
    struct Case {
        std::vector<std::string> addresses;
        std::string message; // empty: passes
        int row;
    };
    // The message is "Error row N" directly followed by this text, with no separator.
    const std::string bad = "!! Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)";
    // Leading zeros, a leading space and a space after a dot are accepted. A space before a dot, a
    // trailing space, an octet of 256, and three or five parts are all rejected.
    const std::vector<Case> cases{
        {{}, "", 0},
        {{"192.168.1.125", "192.168.001.010", " 10.0.0.1", "10. 0.0.1"}, "", 0},
        {{"192.168.1.125", "192.168.1.256"}, "Error row 2" + bad, 2},
        {{"1.1.1.1", "2.2.2.2", "10.0.0.1 "}, "Error row 3" + bad, 3},
        {{"10 .0.0.1"}, "Error row 1" + bad, 1},
        {{"192.168.1"}, "Error row 1" + bad, 1},
        {{"192.168.1.1.1"}, "Error row 1" + bad, 1},
        {{"1.1.1.1", "bad", "x"}, "Error row 2" + bad, 2},
        {{"1.1.1.1", "   ", "bad"}, "", 0}, // rows after the end are not checked
    };
    const qx::StringTable strings;
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& a : c.addresses)
            entries.emplace_back(a, "m");
        // Every entry gets the mnemonic "m", so only the address decides the outcome.
        const qx::CheckResult r = qx::Controllo_dati(make(entries), strings);
        EXPECT_EQ(r.ok, c.message.empty()) << c.message;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.field, c.row == 0 ? 0 : 1);
    }
    // 64 entries fill the list; every one is checked.
    std::vector<std::pair<std::string, std::string>> full;
    for (int n = 1; n <= 64; ++n)
        full.emplace_back("10.0.0." + std::to_string(n), "");
    // Row 64, the last allowed row, gets an octet of 300, which shows the final row is still
    // checked.
    full.back().first = "10.0.0.300";
    EXPECT_EQ(qx::Controllo_dati(make(full), strings).message, "Error row 64" + bad);
}

} // namespace
