// qxcfg lint and qxcfg map as processes on temporary configuration folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

// The sample folder under the test data. Tests copy it before changing anything; one lint run
// reads it as it is.
const fs::path kCheckOk = fs::path(QX_TEST_DATA) / "files" / "check_ok";

// Builds a ModbusTCPM_SetAccess.xml body: the given Modbus_Read rows, then the Modbus_Write rows,
// which default to none.
std::string access_file(const std::string& read_rows, const std::string& write_rows = "") {
    return "<BACnet_to_Modbus><Modbus_Read>" + read_rows + "</Modbus_Read><Modbus_Write>" + write_rows +
           "</Modbus_Write></BACnet_to_Modbus>";
}

// One Modbus_Read row with port 502, slave 1, address 0 and fixed poll settings. Only IP, type,
// NPoint, Position and Bit vary, so two rows with the same IP, type and NPoint repeat each other.
std::string read_row(const char* ip, const char* type, const char* npoint, const char* position,
                     const char* bit = "0") {
    return std::string("<row IP_Address=\"") + ip + "\" Port=\"502\" Slave_ID=\"1\" Type=\"" + type +
           "\" Address=\"0\" NPoint=\"" + npoint + "\" PollTime=\"100\" MaxError=\"3\" Position=\"" +
           position + "\" Bit=\"" + bit + "\" Mnemonic=\"\"/>";
}

// The sample that passes every save check, with the error report moved inside Number Byte IN.
void clean_configuration(const fs::path& dir) {
    // dir already exists as a TempDir; the sample's files are copied into it.
    fs::copy(kCheckOk, dir);
    std::string pargen = read_all(dir / "ParGen.xml");
    // 19 is the length of "<DNet_Start_Add>60<". Moving the start from 60 to 40 puts the
    // eight-byte report at 40..47, inside Number Byte IN of 64. If the text is not found, find
    // returns npos and replace throws std::out_of_range.
    pargen.replace(pargen.find("<DNet_Start_Add>60<"), 19, "<DNet_Start_Add>40<");
    write_all(dir / "ParGen.xml", pargen);
}

TEST(CliLint, FindingsExitStatusAndJson) {
    TempDir clean;
    clean_configuration(clean.path());
    // A configuration with no findings prints only the summary line and exits 0.
    RunResult r = run_qxcfg({"lint", clean.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 errors, 0 warnings, 0 hints\n");

    // The sample as it is: its error report (60..67) runs past Number Byte IN (64).
    r = run_qxcfg({"lint", kCheckOk.string()});
    // One error is enough to make lint exit 1. The text form is one line per finding, then the
    // counts, with "error" or "errors" matching the number.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "error: The Modbus error report (bytes 60 to 67 of the input area) lies past Number Byte IN of "
              "64: the DeviceNet master does not receive all of it.\n1 error, 0 warnings, 0 hints\n");

    // Warnings and hints alone leave the status 0.
    TempDir warned;
    clean_configuration(warned.path());
    write_all(warned.path() / "ModbusTCPM_SetAccess.xml",
              access_file(read_row("192.168.2.50", "Coil Status", "8", "0") +
                          read_row("192.168.2.50", "Coil Status", "8", "1") +
                          read_row("10.1.1.1", "Coil Status", "1", "2")));
    r = run_qxcfg({"lint", warned.path().string()});
    EXPECT_EQ(r.status, 0) << r.out;
    // The warning comes before the hints, and the rows are numbered from 1.
    EXPECT_EQ(r.out, "warning: Modbus Read row 2 repeats row 1 (same slave, type, address and NPoint): the "
                     "slave is read twice "
                     "for the same data.\n"
                     "hint: The slave 10.1.1.1 is polled by Modbus Read row 3 but is not in the Error / "
                     "Diagnosis list: its "
                     "errors are not reported.\n"
                     "hint: Error / Diagnosis row 2 names 192.168.2.51, which no request polls: its error "
                     "bit never reports "
                     "anything.\n"
                     "0 errors, 1 warning, 2 hints\n");

    // Coils on neighbouring bits do not overlap; one bit shared does.
    TempDir overlap;
    clean_configuration(overlap.path());
    // Two 4-coil reads at position 0, one from bit 0 and one from bit 3. As the expected message
    // states, they meet only at byte 0, bit 3.
    write_all(overlap.path() / "ModbusTCPM_SetAccess.xml",
              access_file(read_row("192.168.2.50", "Coil Status", "4", "0", "0") +
                          read_row("192.168.2.51", "Coil Status", "4", "0", "3")));
    r = run_qxcfg({"lint", overlap.path().string(), "--json"});
    EXPECT_EQ(r.status, 1);
    // --json prints a single line: the three counts, then each finding with its severity, kind,
    // the rows it involves as list/row pairs, and its message.
    EXPECT_EQ(
        r.out,
        "{\"errors\":1,\"warnings\":0,\"hints\":0,\"findings\":[{\"severity\":\"error\",\"kind\":"
        "\"overlap\",\"rows\":[{\"list\":\"read\",\"row\":1},{\"list\":\"read\",\"row\":2}],\"message\":"
        "\"Modbus Read rows 1 and 2 overlap in the input area (byte 0, bit 3): each overwrites the "
        "other's data.\"}]}\n");
}

// A missing or extra DIR is a usage fault and exits 2. A folder with no configuration files and a
// malformed file both exit 1, and the malformed file leaves stdout empty.
TEST(CliLint, UsageAndUnreadableFiles) {
    EXPECT_EQ(run_qxcfg({"lint"}).status, 2);
    EXPECT_EQ(run_qxcfg({"lint", "a", "b"}).status, 2);
    TempDir projects;
    RunResult r = run_qxcfg({"lint", projects.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a configuration folder"), std::string::npos) << r.err;

    TempDir broken;
    // The root element is never closed, so the file cannot be parsed.
    write_all(broken.path() / "ModbusTCPM_SetAccess.xml", "<BACnet_to_Modbus><Modbus_Read/>");
    r = run_qxcfg({"lint", broken.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ModbusTCPM_SetAccess.xml"), std::string::npos) << r.err;
}

TEST(CliMap, WritesTheSvgThroughTheAtomicSave) {
    TempDir dir;
    clean_configuration(dir.path());
    write_all(dir.path() / "ModbusTCPM_SetAccess.xml",
              access_file(read_row("192.168.2.50", "Holding Register", "2", "0") +
                          read_row("192.168.2.51", "Holding Register", "2", "4")));
    TempDir out;
    const fs::path svg = out.path() / "map.svg";
    RunResult r = run_qxcfg({"map", dir.path().string(), "--svg", svg.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text = read_all(svg);
    // rfind with position 0 checks that the text starts with the svg element, and the last 7 bytes
    // must be "</svg>\n".
    EXPECT_EQ(text.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
    // A #dc2828 fill before a title marks overlapping bits; with the rows at positions 0 and 4
    // none is drawn.
    EXPECT_EQ(text.find("#dc2828\"><title>"), std::string::npos) << "no overlap drawn yet";
    EXPECT_NE(text.find("<title>Modbus Read row 2</title>"), std::string::npos);
    // The hatch pattern marks the sample's error report.
    EXPECT_NE(text.find("fill=\"url(#hatch)\""), std::string::npos) << "error report on in the sample";
    // map.svg must be the only file in the output folder, so the save leaves nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);

    // Row 2 moved onto byte 3 of row 1: the shared bits turn red, naming both rows.
    write_all(dir.path() / "ModbusTCPM_SetAccess.xml",
              access_file(read_row("192.168.2.50", "Holding Register", "2", "0") +
                          read_row("192.168.2.51", "Holding Register", "2", "2")));
    r = run_qxcfg({"map", dir.path().string(), "--svg", svg.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    text = read_all(svg);
    // Shared bits get one title: the first row, then a count of the others.
    EXPECT_NE(text.find("fill=\"#dc2828\"><title>Modbus Read row 1 and 1 more</title>"), std::string::npos);

    // A file that cannot be written: the old one stays whole and the error names the file.
    r = run_qxcfg(
        {"map", dir.path().string(), "--svg", (out.path() / "no such folder" / "map.svg").string()});
    // A target in a missing folder exits 1 and names the file, and the map.svg from the second run
    // keeps its text.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("map.svg"), std::string::npos) << r.err;
    EXPECT_EQ(read_all(svg), text);

    // No --svg, or --svg with no file after it, is a usage fault, exit 2.
    EXPECT_EQ(run_qxcfg({"map", dir.path().string()}).status, 2);
    EXPECT_EQ(run_qxcfg({"map", dir.path().string(), "--svg"}).status, 2);
}

} // namespace
