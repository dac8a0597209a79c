// qxcfg compile and qxcfg dump as whole programs on temporary configurations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

// Copies the named test configuration into scratch under the same name and returns the path of the
// copy.
fs::path copy_sample(const TempDir& scratch, const char* name) {
    return qx::test::copy_test_configuration(scratch.path() / name, name);
}

// A good compile must exit 0, leave stderr empty, write bin/bank.bin of 35072 bytes and report the
// request and IP list counts on stdout.
TEST(CliCompile, WritesBankBinAndExitsZero) {
    TempDir scratch;
    const fs::path conf = copy_sample(scratch, "sample");
    const RunResult r = run_qxcfg({"compile", conf.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string bank = read_all(conf / "bin" / "bank.bin");
    ASSERT_EQ(bank.size(), 35072u);
    EXPECT_NE(r.out.find("3 requests, 2 IP list entries"), std::string::npos) << r.out;

    // Compiling again gives the same bytes.
    ASSERT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    // The second image must be byte-identical to the first, so the output depends only on the
    // configuration files.
    EXPECT_EQ(read_all(conf / "bin" / "bank.bin"), bank);
}

// The literal is split after \xB1 because a hex escape would otherwise absorb the following "a",
// which is also a hex digit.
TEST(CliCompile, FolderNamesWithBlanksQuotesAndAccents) {
    // Names as typed in the New Configuration box, in UTF-8.
    for (const std::string name : {"it's a conf $HOME", "Planta Se\xC3\xB1"
                                                        "al 1"}) {
        TempDir scratch;
        // The folder is named from the UTF-8 text and turned back into text with path_text for the
        // command line, so the apostrophe, $HOME, blanks and ñ reach the program unchanged.
        const fs::path conf = qx::test::copy_test_configuration(scratch.path() / qx::path_from_utf8(name));
        const RunResult r = run_qxcfg({"compile", qx::path_text(conf)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_all(conf / "bin" / "bank.bin").size(), 35072u) << name;
        // Stdout must quote the folder name exactly as given, which checks the round trip through
        // the command line.
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
        const RunResult dump = run_qxcfg({"dump", qx::path_text(conf / "bin" / "bank.bin")});
        // Dump must also open the image through the same kind of path.
        EXPECT_EQ(dump.status, 0) << dump.err;
    }
}

// A folder with only bin still compiles to a full 35072-byte image.
TEST(CliCompile, AnEmptyConfigurationGivesTheResetImage) {
    TempDir scratch;
    // As the New step makes it: the folder and its bin folder, no files yet.
    const fs::path conf = scratch.path() / "empty";
    fs::create_directories(conf / "bin");
    ASSERT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    const std::string bank = read_all(conf / "bin" / "bank.bin");
    ASSERT_EQ(bank.size(), 35072u);
    // The four bytes at offset 0x87FC must equal the fixed bytes given here.
    EXPECT_EQ(bank.substr(0x87FC, 4), std::string("\x14\x11\x00\x00", 4));
}

// The bad_row sample has a Slave_ID of "one" in read row 2; the error must name the file, row,
// attribute and value, and the earlier image must survive.
TEST(CliCompile, ErrorLeavesTheEarlierBankBinAndExitsOne) {
    TempDir scratch;
    const fs::path conf = copy_sample(scratch, "bad_row");
    fs::create_directory(conf / "bin");
    write_all(conf / "bin" / "bank.bin", "earlier image");
    const RunResult r = run_qxcfg({"compile", conf.string()});
    EXPECT_EQ(r.status, 1);
    for (const char* part : {"ModbusTCPM_SetAccess.xml", "Modbus_Read row 2", "\"Slave_ID\"", "\"one\""})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_all(conf / "bin" / "bank.bin"), "earlier image");
    // Nothing but the earlier file in bin.
    int entries = 0;
    // Exactly one entry shows that a failed compile leaves no temporary or partial file in bin.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(conf / "bin"))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// Wrong argument counts give exit 2; a missing folder gives exit 1, is named on stderr, and must
// not be created.
TEST(CliCompile, UsageAndMissingFolder) {
    TempDir scratch;
    EXPECT_EQ(run_qxcfg({"compile"}).status, 2);
    EXPECT_EQ(run_qxcfg({"compile", "a", "b"}).status, 2);
    const RunResult r = run_qxcfg({"compile", (scratch.path() / "nowhere").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));
}

// Compile must refuse a folder that has no bin of its own, print nothing on stdout, and create no
// bin there.
TEST(CliCompile, RefusesAFolderThatIsNotAConfiguration) {
    // PROJECTS itself, by mistake: no bin folder may appear there, or it would list as a configuration.
    TempDir scratch;
    const fs::path projects = scratch.path() / "PROJECTS";
    fs::create_directories(projects / "Plant A" / "bin");
    const RunResult r = run_qxcfg({"compile", projects.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is not a configuration folder"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(projects / "bin"));
}

// The sample is compiled and then dumped; the text fragments fix field labels and formats, and the
// JSON fragments, being exact substrings, also fix key order.
TEST(CliDump, TextAndJsonOfACompiledImage) {
    TempDir scratch;
    const fs::path conf = copy_sample(scratch, "sample");
    ASSERT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    const std::string bank = (conf / "bin" / "bank.bin").string();

    const RunResult text = run_qxcfg({"dump", bank});
    EXPECT_EQ(text.status, 0) << text.err;
    for (const char* part :
         {"Verdict: valid configuration image", "Baud rate:                125000 bit/s",
          "IP address:               10.1.2.3", "Gateway:                  10.1.0.254",
          "Input size:               64 (copy 64)", "Request table address:    0x60000",
          "IP list address:          0x68800", "matches)", "#0 read, function 3 (Read Holding Registers)",
          "slave 192.168.1.10 port 502, unit id 1", "#1 read, function 1 (Read Coils)",
          "position 20, bit 3, byte count 3", "#2 write, function 16 (Write Multiple Registers)",
          "operation 6 (x 100)", "conversion 0x07 (little_endian, float, signed)",
          "flags 0x09 (on_change, swap_words)", "IP list (2 in use)", "#1 10.0.0.1 (byte 0, bit 1)"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

    const RunResult json = run_qxcfg({"dump", bank, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    ASSERT_FALSE(json.out.empty());
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
    for (
        const char* part :
        {R"("size":35072,"expected_size":35072,"valid":true,"problems":[])",
         R"("baud_rate":125000,"node_address":12,)", R"("gateway":"10.1.0.254")",
         R"("request_count":3,"ip_list_count":2,"error_check":1,"start_address":40,)",
         R"("request_table_address":393216,"ip_list_address":428032)", R"("checksum_ok":true)",
         R"({"index":2,"kind":"write","function_code":16,"function":"Write Multiple Registers","slave_ip":"10.0.0.1","port":502,"unit_id":7,"address":40,"count":2,"position":4,"bit":0,"poll_time":0,"max_error":1,"operation_code":6,"operation":"x 100","conversion_flags":7,"conversion":["little_endian","float","signed"],"write_flags":9,"flags":["on_change","swap_words"],"byte_count":0,"reserved":0})",
         R"("ip_list":[{"index":0,"address":"192.168.1.10"},{"index":1,"address":"10.0.0.1"}])"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
    // --json is accepted before or after the path and gives identical output.
    EXPECT_EQ(run_qxcfg({"dump", "--json", bank}).out, json.out);
}

// The image compiled from an empty configuration is the reference that each damaged copy below is
// derived from.
TEST(CliDump, WrongSizeAndWrongChecksumAreReported) {
    TempDir scratch;
    const fs::path conf = scratch.path() / "c";
    fs::create_directories(conf / "bin"); // a configuration as the New step makes it
    ASSERT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    const std::string good = read_all(conf / "bin" / "bank.bin");

    const fs::path short_file = scratch.path() / "short.bin";
    write_all(short_file, good.substr(0, 1000));
    RunResult r = run_qxcfg({"dump", short_file.string()});
    EXPECT_EQ(r.status, 1);
    // A wrong size gives exit 1 and a problem line that states the size found.
    EXPECT_NE(r.out.find("Problem: wrong size: 1000 bytes"), std::string::npos) << r.out;
    r = run_qxcfg({"dump", short_file.string(), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.out.find(R"("size":1000,"expected_size":35072,"valid":false,"problems":["wrong size: 1000 bytes)"),
        std::string::npos)
        << r.out;
    // With a wrong size the JSON carries no "parameters" object, so no field is decoded from a
    // file of the wrong length.
    EXPECT_EQ(r.out.find("\"parameters\""), std::string::npos) << r.out;

    const fs::path empty_file = scratch.path() / "empty.bin";
    write_all(empty_file, "");
    // An empty file is also refused with exit 1.
    EXPECT_EQ(run_qxcfg({"dump", empty_file.string()}).status, 1);

    std::string tampered = good;
    // Adding one to the byte at 0x8000 raises the computed checksum from 4372 to 4373 while the
    // stored value stays 4372, so that byte is part of the sum and the stored checksum lies
    // elsewhere.
    tampered[0x8000] = static_cast<char>(tampered[0x8000] + 1);
    const fs::path tampered_file = scratch.path() / "tampered.bin";
    write_all(tampered_file, tampered);
    r = run_qxcfg({"dump", tampered_file.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Problem: checksum mismatch: stored 4372, computed 4373"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("DOES NOT MATCH"), std::string::npos) << r.out;
    r = run_qxcfg({"dump", tampered_file.string(), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(R"("checksum":4372,"checksum_computed":4373,"checksum_ok":false)"),
              std::string::npos)
        << r.out;

    // Garbage of the right size: counts far beyond the sections are reported, nothing read past them.
    std::string garbage(35072, static_cast<char>(0xFF));
    const fs::path garbage_file = scratch.path() / "garbage.bin";
    write_all(garbage_file, garbage);
    r = run_qxcfg({"dump", garbage_file.string(), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("request count 4294967295 exceeds"), std::string::npos) << r.out.substr(0, 400);
}

// A repeated --json, an unknown --xml or an extra path gives exit 2; a missing file gives exit 1
// and is named; a directory given as the image also gives exit 1.
TEST(CliDump, UsageAndUnreadableFile) {
    TempDir scratch;
    EXPECT_EQ(run_qxcfg({"dump"}).status, 2);
    EXPECT_EQ(run_qxcfg({"dump", "a", "b"}).status, 2);
    EXPECT_EQ(run_qxcfg({"dump", "a", "--json", "--json"}).status, 2);
    EXPECT_EQ(run_qxcfg({"dump", "--xml", "a"}).status, 2);
    const RunResult r = run_qxcfg({"dump", (scratch.path() / "missing.bin").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.bin"), std::string::npos) << r.err;
    EXPECT_EQ(run_qxcfg({"dump", scratch.path().string()}).status, 1);
}

} // namespace
