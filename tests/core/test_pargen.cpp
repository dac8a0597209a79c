/*
 * Checks the ParGen.xml communication settings from reading to validation. read_pargen fills a
 * ParGenRecord from a file, write_pargen and pargen_xml turn a record back into a fixed
 * single-line text, and Controllo_Dati checks the fields in a fixed order and reports the first
 * failure with a message from a StringTable. A missing file or element gives the values of a
 * default-constructed record. A file that cannot be parsed, or that begins with anything but its
 * root element, is reported and resets the record to those defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/par_gen.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;
using qx::ParGenField;
using qx::ParGenRecord;

namespace {

// The exact text write_pargen produces for a default-constructed record: one line with no XML
// declaration, all 21 fields in the order of the record's values, and a comment after the root
// element. Its values match the 21 defaults listed in MissingFileGivesDefaults.
const char* const kDefaultFile =
    "<Par_Gen><TCP_IP_1>192</TCP_IP_1><TCP_IP_2>168</TCP_IP_2><TCP_IP_3>0</TCP_IP_3><TCP_IP_4>10</TCP_IP_4>"
    "<TCP_SM_1>255</TCP_SM_1><TCP_SM_2>255</TCP_SM_2><TCP_SM_3>255</TCP_SM_3><TCP_SM_4>0</TCP_SM_4>"
    "<TCP_EN_GAT>0</TCP_EN_GAT><TCP_GA_1>192</TCP_GA_1><TCP_GA_2>168</TCP_GA_2><TCP_GA_3>0</TCP_GA_3>"
    "<TCP_GA_4>1</TCP_GA_4><TCP_TimeOut>1000</TCP_TimeOut><TCP_CyclicT>100</TCP_CyclicT><DNet_ID>1</DNet_ID>"
    "<DNet_Baud>2</DNet_Baud><DNet_NB_IN>455</DNet_NB_IN><DNet_NB_OUT>455</DNet_NB_OUT>"
    "<DNet_En_Mod_Error>0</DNet_En_Mod_Error><DNet_Start_Add>3</DNet_Start_Add></Par_Gen>"
    "<!--SW_VERSION = 2.001-->";

// Writes xml into a new ParGen.xml in a temporary folder and reads it into a default record. A
// failed read is recorded with the reader's own error text, but the test goes on. The record is
// returned by value, so it stays usable after the folder object is gone.
ParGenRecord read_text(const std::string& xml) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ParGen.xml";
    qx::test::write_all(file, xml);
    ParGenRecord record;
    const qx::Status s = qx::read_pargen(file, record);
    EXPECT_TRUE(s.ok) << s.error;
    return record;
}

// With no file in the folder, the read succeeds and every value becomes its default. TCP_IP_1 is
// set to "junk" first to show that it is overwritten rather than kept.
TEST(ParGen, MissingFileGivesDefaults) {
    qx::test::TempDir dir;
    ParGenRecord record;
    record[ParGenField::TCP_IP_1] = "junk";
    ASSERT_TRUE(qx::read_pargen(dir.path() / "ParGen.xml", record));
    const std::vector<std::string> expected{"192", "168", "0",   "10",  "255", "255", "255",
                                            "0",   "0",   "192", "168", "0",   "1",   "1000",
                                            "100", "1",   "2",   "455", "455", "0",   "3"};
    EXPECT_EQ(std::vector<std::string>(record.values.begin(), record.values.end()), expected);
    // The default TCP_EN_GAT text "0" reads as an unset flag, and the default DNet_Baud text "2"
    // gives baud index 2.
    EXPECT_FALSE(qx::pargen_flag_set(record[ParGenField::TCP_EN_GAT]));
    EXPECT_EQ(qx::pargen_baud_index(record), 2);
}

TEST(ParGen, WriterProducesExactLayout) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ParGen.xml";
    ASSERT_TRUE(qx::write_pargen(file, ParGenRecord()));
    EXPECT_EQ(qx::test::read_all(file), kDefaultFile);

    ParGenRecord r;
    // The writer copies each text as it stands without parsing it: "$C0" is not turned into a
    // number, an empty text becomes the self-closing <TCP_IP_2/>, and "-1" is written for
    // DNet_Baud unchanged.
    r[ParGenField::TCP_IP_1] = "$C0";
    r[ParGenField::TCP_IP_2] = "";
    r[ParGenField::DNet_Baud] = "-1";
    const std::string text = qx::pargen_xml(r);
    // The first 50 characters are made up of 9 for <Par_Gen>, 24 for the whole TCP_IP_1 element
    // holding $C0, 11 for <TCP_IP_2/>, and the first 6 of the next tag.
    EXPECT_EQ(text.substr(0, 50), "<Par_Gen><TCP_IP_1>$C0</TCP_IP_1><TCP_IP_2/><TCP_I");
    EXPECT_NE(text.find("<DNet_Baud>-1</DNet_Baud>"), std::string::npos);
}

TEST(ParGen, ReadingRules) {
    // Another root name, one field only: that field from the file, defaults elsewhere.
    ParGenRecord r = read_text("<Other><TCP_IP_1>10</TCP_IP_1><Unknown>x</Unknown></Other>");
    EXPECT_EQ(r[ParGenField::TCP_IP_1], "10");
    EXPECT_EQ(r[ParGenField::TCP_IP_2], "168");
    EXPECT_EQ(r[ParGenField::DNet_Start_Add], "3");

    // Empty element gives "", an element holding a child element or several nodes gives the default,
    // the first of two equal names counts, names are case-sensitive, CDATA is text.
    r = read_text("<Par_Gen>\n  <TCP_IP_2></TCP_IP_2>\n  <TCP_IP_3><x>5</x></TCP_IP_3>\n"
                  "  <TCP_IP_4>7<!--c--></TCP_IP_4>\n  <TCP_SM_1>1</TCP_SM_1><TCP_SM_1>2</TCP_SM_1>\n"
                  "  <tcp_sm_2>9</tcp_sm_2>\n  <TCP_SM_3><![CDATA[a<b]]></TCP_SM_3>\n"
                  "  <TCP_SM_4> </TCP_SM_4><DNet_En_Mod_Error>yes</DNet_En_Mod_Error>"
                  "<DNet_Baud>junk</DNet_Baud></Par_Gen>");
    EXPECT_EQ(r[ParGenField::TCP_IP_2], "");
    EXPECT_EQ(r[ParGenField::TCP_IP_3], "0");
    // Text followed by a comment makes two nodes, so "7" is not taken and TCP_IP_4 keeps its
    // default "10".
    EXPECT_EQ(r[ParGenField::TCP_IP_4], "10");
    EXPECT_EQ(r[ParGenField::TCP_SM_1], "1");
    EXPECT_EQ(r[ParGenField::TCP_SM_2], "255");
    EXPECT_EQ(r[ParGenField::TCP_SM_3], "a<b");
    // A blank-only text is kept as it is, while the newlines and indentation between elements are
    // not read into any field.
    EXPECT_EQ(r[ParGenField::TCP_SM_4], " ");
    // The reader stores values without checking them. "yes" is kept as text and pargen_flag_set
    // reports it as unset, and a DNet_Baud of "junk" gives baud index 2, the same as the default.
    EXPECT_FALSE(qx::pargen_flag_set(r[ParGenField::DNet_En_Mod_Error]));
    EXPECT_EQ(qx::pargen_baud_index(r), 2);
}

TEST(ParGen, FileNotBeginningWithItsRootIsRefused) {
    // Read as the defaults, such a file would be overwritten with them by the next OK.
    struct Case {
        const char* text;
        const char* kind;
    };
    const std::vector<Case> cases{
        {"<?xml version=\"1.0\"?><Par_Gen><TCP_IP_1>10</TCP_IP_1></Par_Gen>", "an XML declaration"},
        {"<!--x--><Par_Gen><TCP_IP_1>10</TCP_IP_1></Par_Gen>", "a comment"},
        {"<?editor x?><Par_Gen><TCP_IP_1>10</TCP_IP_1></Par_Gen>", "a processing instruction"},
    };
    for (const Case& c : cases) {
        qx::test::TempDir dir;
        const fs::path file = dir.path() / "ParGen.xml";
        qx::test::write_all(file, c.text);
        // TCP_IP_1 starts as "77" so the comparison below shows that a refused file resets the
        // whole record to defaults, keeping neither the old value nor the file's "10".
        ParGenRecord r;
        r[ParGenField::TCP_IP_1] = "77";
        const qx::Status s = qx::read_pargen(file, r);
        EXPECT_FALSE(s.ok) << c.text;
        // The message is compared word for word: it names the file through path_text, says the
        // file was left alone, and names the kind of node found before the root.
        EXPECT_EQ(s.error, "The file \"" + qx::path_text(file) +
                               "\" is damaged and was left as it is. It begins with " + c.kind +
                               " instead of its root element.");
        EXPECT_EQ(r, ParGenRecord());
    }
}

TEST(ParGen, UnreadableFileNamesFileAndFault) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ParGen.xml";
    qx::test::write_all(file, "<Par_Gen><TCP_IP_1>10</TCP_IP_1>\n<TCP_IP_2></Par_Gen>");
    ParGenRecord r;
    r[ParGenField::TCP_IP_1] = "77";
    const qx::Status s = qx::read_pargen(file, r);
    EXPECT_FALSE(s.ok);
    // The parser's own words follow a sentence that names the file and says it was left alone.
    const std::string opening = "The file \"" + qx::path_text(file) + "\" is damaged and was left as it is. ";
    EXPECT_EQ(s.error.substr(0, opening.size()), opening) << s.error;
    EXPECT_NE(s.error.find("line 2"), std::string::npos) << s.error;
    EXPECT_EQ(r, ParGenRecord());

    // A folder in place of the file cannot be read either.
    const fs::path folder = dir.path() / "sub";
    fs::create_directory(folder);
    EXPECT_FALSE(qx::read_pargen(folder, r).ok);
}

TEST(ParGen, AwkwardTextsSurviveSaveAndLoad) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ParGen.xml";
    // Written over an old file with extra content: only the 21 fields and the comment remain.
    qx::test::write_all(file, "<Par_Gen><Extra>1</Extra></Par_Gen><!--old-->");
    // One text per field, in field order: blanks, line endings, markup characters, a CDATA
    // terminator, non-ASCII bytes, a literal entity, a control character and an empty text must
    // all come back byte for byte. The list needs at least kParGenFieldCount entries, 21 here.
    const std::vector<std::string> texts{
        " ",      "\r",     "\n",     "\t",  " lead",
        "trail ", "a\r\nb", "<&>\"'", "]]>", "\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80",
        "x\ry",   "  \r  ", "&amp;",  "$FF", "",
        "0x1F",   "-0",     "\x01",   "1",   "0",
        "end"};
    ParGenRecord r;
    for (std::size_t i = 0; i < qx::kParGenFieldCount; ++i)
        r.values[i] = texts[i];
    ASSERT_TRUE(qx::write_pargen(file, r));
    ParGenRecord back;
    ASSERT_TRUE(qx::read_pargen(file, back));
    for (std::size_t i = 0; i < qx::kParGenFieldCount; ++i)
        EXPECT_EQ(back.values[i], texts[i]) << qx::pargen_key(static_cast<ParGenField>(i));
    // The Extra element of the earlier file is gone, because the writer replaces the file with its
    // own text rather than merging into it.
    EXPECT_EQ(qx::test::read_all(file).find("Extra"), std::string::npos);
}

// One validation case: field changes applied in order over a default record, plus the exact
// message expected. The failing field must be the first change, because the loop compares
// result.field with it.
struct CheckCase {
    std::vector<std::pair<ParGenField, std::string>> changes;
    std::string message; // empty: passes
};

TEST(ParGen, ChecksInOrderWithTheirMessages) {
    using F = ParGenField;
    const std::string tcp = "Error Modbus TCP Master!! ";
    const std::string dnet = "Error DeviceNet Slave!! ";
    // Controllo_Dati stops at the first failing check, so cases that break two fields show the
    // order: subnet mask before time-out, and cyclic delay before the DeviceNet ID. Octets accept
    // a $ or 0x prefix and a leading blank, so "$FF" (255) and " 0x0" pass. "$100" (256) fails, as
    // do "10 " with its trailing blank and an empty text.
    const std::vector<CheckCase> cases{
        {{}, ""},
        {{{F::TCP_IP_1, "-1"}}, tcp + "IP Address 1 must be between 0 and 255"},
        {{{F::TCP_IP_2, "256"}}, tcp + "IP Address 2 must be between 0 and 255"},
        {{{F::TCP_IP_3, ""}}, tcp + "IP Address 3 must be between 0 and 255"},
        {{{F::TCP_IP_4, "256"}}, tcp + "IP Address 4 must be between 0 and 255"},
        {{{F::TCP_IP_4, "255"}, {F::TCP_IP_1, "0"}}, ""},
        {{{F::TCP_IP_4, "$FF"}, {F::TCP_IP_3, " 0x0"}}, ""},
        {{{F::TCP_IP_4, "$100"}}, tcp + "IP Address 4 must be between 0 and 255"},
        {{{F::TCP_IP_4, "10 "}}, tcp + "IP Address 4 must be between 0 and 255"},
        {{{F::TCP_SM_1, "a"}}, tcp + "SubNet Mask 1 must be between 0 and 255"},
        {{{F::TCP_SM_2, "300"}}, tcp + "SubNet Mask 2 must be between 0 and 255"},
        {{{F::TCP_SM_3, " "}}, tcp + "SubNet Mask 3 must be between 0 and 255"},
        {{{F::TCP_SM_4, "x"}, {F::TCP_TimeOut, "x"}}, tcp + "SubNet Mask 4 must be between 0 and 255"},
        // Gateway octets only while the flag is exactly "1".
        {{{F::TCP_GA_1, "abc"}, {F::TCP_GA_4, "999"}}, ""},
        {{{F::TCP_EN_GAT, "Y"}, {F::TCP_GA_1, "abc"}}, ""},
        {{{F::TCP_GA_1, "abc"}, {F::TCP_EN_GAT, "1"}}, tcp + "Gateway IP 1 must be between 0 and 255"},
        {{{F::TCP_GA_2, "256"}, {F::TCP_EN_GAT, "1"}}, tcp + "Gateway IP 2 must be between 0 and 255"},
        {{{F::TCP_GA_3, "-1"}, {F::TCP_EN_GAT, "1"}}, tcp + "Gateway IP 3 must be between 0 and 255"},
        {{{F::TCP_GA_4, "999"}, {F::TCP_EN_GAT, "1"}}, tcp + "Gateway IP 4 must be between 0 and 255"},
        {{{F::TCP_TimeOut, "100000"}, {F::TCP_CyclicT, "10000"}}, ""},
        {{{F::TCP_TimeOut, "100001"}}, tcp + "TimeOut must be between 0 and 100000ms"},
        {{{F::TCP_CyclicT, "10001"}}, tcp + "Cyclic Delay must be between 0 and 10000ms"},
        // The time-out and cyclic delay come before the DeviceNet fields.
        {{{F::TCP_CyclicT, "-5"}, {F::DNet_ID, "64"}}, tcp + "Cyclic Delay must be between 0 and 10000ms"},
        {{{F::DNet_ID, "64"}}, dnet + "ID Device must be between 0 and 63"},
        {{{F::DNet_ID, "0"}, {F::DNet_NB_IN, "0"}, {F::DNet_NB_OUT, "0"}}, ""},
        {{{F::DNet_NB_IN, "456"}}, dnet + "Number Byte IN must be between 0 and 455"},
        {{{F::DNet_NB_OUT, "456"}}, dnet + "Number Byte OUT must be between 0 and 455"},
        // Baud rate and flags are never checked.
        {{{F::DNet_Baud, "junk"}, {F::TCP_EN_GAT, "junk"}, {F::DNet_En_Mod_Error, "junk"}}, ""},
        {{{F::DNet_Start_Add, "0"}}, ""},
        {{{F::DNet_Start_Add, "0"}, {F::DNet_En_Mod_Error, "1"}},
         dnet + "Start Address DeviceNet must be between 1 and 445"},
        {{{F::DNet_Start_Add, "446"}, {F::DNet_En_Mod_Error, "1"}},
         dnet + "Start Address DeviceNet must be between 1 and 445"},
        {{{F::DNet_Start_Add, "445"}, {F::DNet_En_Mod_Error, "1"}}, ""},
        {{{F::DNet_Start_Add, "1"}, {F::DNet_En_Mod_Error, "1"}}, ""},
    };
    const qx::StringTable strings;
    for (const CheckCase& c : cases) {
        ParGenRecord r;
        for (const auto& [field, text] : c.changes)
            r[field] = text;
        const qx::CheckResult result = qx::Controllo_Dati(r, strings);
        EXPECT_EQ(result.ok, c.message.empty()) << c.message;
        EXPECT_EQ(result.message, c.message);
        if (!result.ok) { // each failing case lists the failing field first
            EXPECT_EQ(result.field, static_cast<int>(c.changes.front().first)) << c.message;
        }
    }
}

TEST(ParGen, CheckMessagesFollowTheStringTable) {
    qx::StringTable strings;
    // Setting slot 1235 replaces the fourth-octet message, which shows that Controllo_Dati takes
    // its messages from the table passed in rather than from fixed text.
    strings.set(1235, "Quarto ottetto errato");
    ParGenRecord r;
    r[ParGenField::TCP_IP_4] = "1000";
    EXPECT_EQ(qx::Controllo_Dati(r, strings).message, "Quarto ottetto errato");
}

} // namespace
