// qxcfg check DIR as a process on temporary configuration folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

// Every case that breaks a file starts from a copy of this folder, so the file rewritten for that
// case is the only one that can fail.
const fs::path kCheckOk = fs::path(QX_TEST_DATA) / "files" / "check_ok";

// Holds two bad values, 256 for TCP_SM_3 and a non-number for TCP_TimeOut, yet kPargenLine names
// only the subnet mask, so check prints a single message for each file.
const std::string kBadPargen = "<Par_Gen><TCP_SM_3>256</TCP_SM_3><TCP_TimeOut>x</TCP_TimeOut></Par_Gen>";
// NPoint 126 is one above the limit of 125 named in kAccessLine; the empty Modbus_Write element
// keeps the file readable, so the range rule is what fails.
const std::string kBadAccess = "<BACnet_to_Modbus><Modbus_Read><row IP_Address=\"10.0.0.1\" Port=\"502\" "
                               "Slave_ID=\"1\" Type=\"Input Register\" "
                               "Address=\"0\" NPoint=\"126\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" "
                               "Bit=\"0\" Mnemonic=\"\"/></Modbus_Read>"
                               "<Modbus_Write/></BACnet_to_Modbus>";
// Row 2 differs from row 1 only by a trailing blank in its address, and kDiagnosisLine shows that
// this blank alone makes it invalid, reported as row 2.
const std::string kBadDiagnosis =
    "<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.1\" Mnemonic=\"\"/><row IP_Address=\"10.0.0.1 \" "
    "Mnemonic=\"\"/></IP_Address_List></Diagnosis>";

// Each expected line is a whole output line, newline included, so the cases below build the full
// stdout by joining them in file order.
const std::string kPargenLine =
    "ParGen.xml: Error Modbus TCP Master!! SubNet Mask 3 must be between 0 and 255\n";
const std::string kAccessLine =
    "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Read] NPoint must be between 1 and 125\n";
const std::string kDiagnosisLine =
    "Diagnosis.xml: Error row 2!! Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)\n";

// The sample folder must give exit 0 and one "passes" line for each file, always in the order
// ParGen.xml, ModbusTCPM_SetAccess.xml, Diagnosis.xml, followed by a single summary line.
TEST(CliCheck, OneLinePerFileAndAllChecksPass) {
    RunResult r = run_qxcfg({"check", kCheckOk.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ParGen.xml: passes\nModbusTCPM_SetAccess.xml: passes\nDiagnosis.xml: passes\n"
                     "all checks pass\n");

    // A configuration as the New step makes it: its files are read as their defaults.
    TempDir fresh;
    // A folder holding only bin counts as a configuration; each of the three missing files is read
    // as its defaults, and those defaults pass.
    fs::create_directory(fresh.path() / "bin");
    r = run_qxcfg({"check", fresh.path().string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ParGen.xml: missing, its defaults pass\n"
                     "ModbusTCPM_SetAccess.xml: missing, its defaults pass\n"
                     "Diagnosis.xml: missing, its defaults pass\nall checks pass\n");
}

// The temporary folder holds a configuration one level down but has no bin of its own, so check
// must refuse it with exit 1 and print nothing on stdout.
TEST(CliCheck, RefusesAFolderThatIsNotAConfiguration) {
    TempDir projects;
    fs::create_directories(projects.path() / "Plant A" / "bin");
    const RunResult r = run_qxcfg({"check", projects.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is not a configuration folder"), std::string::npos) << r.err;
    // A bin folder created here would make this folder list as a configuration.
    EXPECT_FALSE(fs::exists(projects.path() / "bin"));
}

// Each case flags which files to break; every file still gets its own line, in the fixed order,
// whatever the other files hold.
TEST(CliCheck, OneLinePerFileInOrder) {
    struct Case {
        bool pargen, access, diagnosis;
    };
    const std::vector<Case> cases{
        {true, true, true}, {false, false, true}, {true, false, false}, {false, true, true}};
    for (const Case& c : cases) {
        TempDir dir;
        // Copies the top-level files of kCheckOk into the new folder, so files not rewritten in
        // this case keep their passing content.
        fs::copy(kCheckOk, dir.path());
        std::string expected;
        if (c.pargen) {
            write_all(dir.path() / "ParGen.xml", kBadPargen);
            expected += kPargenLine;
        } else {
            expected += "ParGen.xml: passes\n";
        }
        if (c.access) {
            write_all(dir.path() / "ModbusTCPM_SetAccess.xml", kBadAccess);
            expected += kAccessLine;
        } else {
            expected += "ModbusTCPM_SetAccess.xml: passes\n";
        }
        if (c.diagnosis) {
            write_all(dir.path() / "Diagnosis.xml", kBadDiagnosis);
            expected += kDiagnosisLine;
        } else {
            expected += "Diagnosis.xml: passes\n";
        }
        const RunResult r = run_qxcfg({"check", dir.path().string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, expected);
    }
}

// 520 rows in each list make 1040 requests, 16 more than the 1024 the image has room for;
// ParGen.xml and Diagnosis.xml are absent and fall back to their defaults.
TEST(CliCheck, CapacityOfTheImage) {
    TempDir dir;
    std::string rows;
    for (int i = 0; i < 520; ++i)
        rows += "<row IP_Address=\"10.0.0.1\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"1\" "
                "PollTime=\"1\" OnChange=\"N\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>";
    write_all(dir.path() / "ModbusTCPM_SetAccess.xml", "<BACnet_to_Modbus><Modbus_Read>" + rows +
                                                           "</Modbus_Read><Modbus_Write>" + rows +
                                                           "</Modbus_Write></BACnet_to_Modbus>");
    const RunResult r = run_qxcfg({"check", dir.path().string()});
    EXPECT_EQ(r.status, 1);
    // The capacity message stands in place of the access file's line and quotes the file's full
    // path; exit 1 comes from this line alone.
    EXPECT_EQ(r.out, "ParGen.xml: missing, its defaults pass\n"
                     "ModbusTCPM_SetAccess.xml: The file \"" +
                         (dir.path() / "ModbusTCPM_SetAccess.xml").string() +
                         "\" cannot be compiled: it holds 1040 requests (520 in Modbus_Read, 520 in "
                         "Modbus_Write), but the configuration image has room for 1024.\n"
                         "Diagnosis.xml: missing, its defaults pass\n");
}

// Three different failures in one run: ParGen.xml is not well-formed (its root is never closed),
// the access file lacks a Modbus_Write list, and Diagnosis.xml breaks a rule; the first failure
// does not stop the others.
TEST(CliCheck, UnreadableFilesPrintTheirError) {
    TempDir dir;
    write_all(dir.path() / "ParGen.xml", "<Par_Gen><TCP_IP_1>1</TCP_IP_1>");
    write_all(dir.path() / "ModbusTCPM_SetAccess.xml", "<BACnet_to_Modbus><Modbus_Read/></BACnet_to_Modbus>");
    write_all(dir.path() / "Diagnosis.xml", kBadDiagnosis);
    const std::string folder = dir.path().string();
    const RunResult r = run_qxcfg({"check", folder});
    EXPECT_EQ(r.status, 1);
    // The parser's own description and place follow a sentence that names the file and says it was left
    // alone.
    const std::string first = "ParGen.xml: The file \"" + qx::path_text(dir.path() / "ParGen.xml") +
                              "\" is damaged and was left as it is. It is not a valid XML document: ";
    const std::size_t end_of_first = r.out.find('\n');
    ASSERT_NE(end_of_first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, first.size()), first) << r.out;
    EXPECT_NE(r.out.substr(0, end_of_first).find(" at line 1, column "), std::string::npos) << r.out;
    // Everything after the first newline must match exactly: the missing-list message for the
    // access file, then the diagnosis rule line.
    EXPECT_EQ(r.out.substr(end_of_first + 1), "ModbusTCPM_SetAccess.xml: The file \"" +
                                                  qx::path_text(dir.path() / "ModbusTCPM_SetAccess.xml") +
                                                  "\" cannot be compiled: its root element has no "
                                                  "Modbus_Write list.\n" +
                                                  kDiagnosisLine);
}

// Whatever compile refuses, check refuses too, with the very message compile gives and the same row.
TEST(CliCheck, RefusesWhatCompileRefusesInTheSameWords) {
    // A complete, valid Coil Status read row, so a case's planned defect is the only thing wrong
    // with its file.
    const std::string row = "<row IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Coil Status\" "
                            "Address=\"0\" NPoint=\"1\" PollTime=\"1\" OnChange=\"N\" MaxError=\"0\" "
                            "Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>";
    // rows(n) repeats the valid row n times for the size limit case.
    auto rows = [&row](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += row;
        return out;
    };
    auto access = [](const std::string& reads, const std::string& writes) {
        return "<BACnet_to_Modbus><Modbus_Read>" + reads + "</Modbus_Read><Modbus_Write>" + writes +
               "</Modbus_Write></BACnet_to_Modbus>";
    };
    auto diagnosis = [](int n, const std::string& between = "") {
        std::string out = "<Diagnosis><IP_Address_List>";
        for (int i = 0; i < n; ++i)
            out += "<row IP_Address=\"10.0.0." + std::to_string(i + 1) + "\" Mnemonic=\"\"/>" +
                   (i == 0 ? between : "");
        return out + "</IP_Address_List></Diagnosis>";
    };
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        const char* expected; // a part of the shared message
    };
    // Covers content before the root, entry and request limits, non-element nodes between rows, an
    // empty Bit on a register row and a missing list; `expected` is only a fragment of the
    // message.
    const std::vector<Case> cases{
        {"declaration first", "ParGen.xml", "<?xml version=\"1.0\"?><Par_Gen/>",
         "begins with an XML declaration"},
        {"comment first", "ModbusTCPM_SetAccess.xml", "<!-- x -->" + access(row, ""),
         "begins with a comment"},
        {"doctype first", "Diagnosis.xml", "<!DOCTYPE d>" + diagnosis(1),
         "begins with a document type declaration"},
        {"65 diagnosis entries", "Diagnosis.xml", diagnosis(65), "65 diagnosis entries"},
        {"comment between rows", "ModbusTCPM_SetAccess.xml", access(row + "<!-- x -->" + row, ""),
         "Modbus_Read row 2 is a comment"},
        {"instruction between rows", "ModbusTCPM_SetAccess.xml", access("", row + "<?pi x?>" + row),
         "Modbus_Write row 2 is a processing instruction"},
        {"text between entries", "Diagnosis.xml", diagnosis(2, "text"), "IP_Address_List row 2 is text"},
        {"rows beyond 2000", "ModbusTCPM_SetAccess.xml", access(rows(2100), rows(5)),
         "2105 requests (2100 in Modbus_Read, 5 in Modbus_Write)"},
        {"register row without a bit number", "ModbusTCPM_SetAccess.xml",
         access("<row IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
                "Address=\"0\" "
                "NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"\" Mnemonic=\"\"/>",
                ""),
         "Modbus_Read row 1, attribute \"Bit\": the value \"\" is not an integer"},
        {"no write list", "ModbusTCPM_SetAccess.xml", "<BACnet_to_Modbus><Modbus_Read/></BACnet_to_Modbus>",
         "no Modbus_Write list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::copy(kCheckOk, dir.path());
        write_all(dir.path() / c.file, c.content);
        // Compile runs first so that its exact message, with the "qxcfg compile: " prefix
        // stripped, becomes the text that check must repeat.
        const RunResult compiled = run_qxcfg({"compile", dir.path().string()});
        EXPECT_EQ(compiled.status, 1);
        const std::string prefix = "qxcfg compile: ";
        ASSERT_EQ(compiled.err.substr(0, prefix.size()), prefix) << compiled.err;
        const std::string message = compiled.err.substr(prefix.size());
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;

        const RunResult checked = run_qxcfg({"check", dir.path().string()});
        EXPECT_EQ(checked.status, 1);
        // Check's stdout must hold the file name, ": " and compile's message word for word, which
        // shows both commands report the same rule and the same row.
        EXPECT_NE(checked.out.find(std::string(c.file) + ": " + message), std::string::npos)
            << checked.out << "\nexpected: " << message;
    }
}

// A wrong argument count gives exit 2; a folder that does not exist gives exit 1 with nothing on
// stdout.
TEST(CliCheck, Usage) {
    EXPECT_EQ(run_qxcfg({"check"}).status, 2);
    EXPECT_EQ(run_qxcfg({"check", "a", "b"}).status, 2);
    TempDir dir;
    const RunResult r = run_qxcfg({"check", (dir.path() / "missing").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

} // namespace
