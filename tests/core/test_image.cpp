/*
 * Checks the configuration image and what is built on it. The image is laid out as a 0x8000-byte
 * request table of 32-byte records, then a 0x800-byte parameter block, then a 0x100-byte list of
 * four-byte IP entries, 35072 bytes in all. serialise() or the Put functions build it from the
 * image's requests, param and ip_list fields. The tests cover the record codec, the parameter
 * checksum, decode_image, Save_Bin writing bin/bank.bin, and the text and JSON reports that judge
 * a file's bytes. Each test starts from reset_image() and reads bytes(), length() and
 * param.checksum after calling serialise().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <cctype>
#include <string_view>

#include "core/common/text.h"
#include "core/image/config_image.h"
#include "core/image/image_report.h"
#include "testkit/image_test_support.h"
#include "testkit/json_checker.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;

namespace {

using qx::test::hex_bytes;
using qx::test::reset_image;

// The parameter block at its reset values, written byte by byte from the layout table.
std::string expected_reset_block() {
    // Starts all zero, so every offset the table below does not name must serialise as zero.
    std::string b(qx::kParamBlockSize, '\0');
    // Writes the listed bytes one after another from offset; multi-byte values are given least
    // significant byte first, so {0x90, 0xD0, 0x03, 0x00} is 0x0003D090 = 250000.
    auto at = [&b](std::size_t offset, std::initializer_list<unsigned> bytes) {
        for (unsigned v : bytes)
            b[offset++] = static_cast<char>(v);
    };
    at(0x000, {0x90, 0xD0, 0x03, 0x00}); // 250000
    at(0x00C, {0x80, 0x25, 0x00, 0x00}); // 9600
    at(0x028, {192, 168, 2, 205});
    at(0x02C, {255, 255, 255, 0});
    at(0x030, {255, 255, 255, 255});
    at(0x034, {0x10, 0x27}); // 10000
    at(0x036, {0x11, 0x27}); // 10001
    at(0x038, {0x11, 0x27});
    at(0x03C, {0x80, 0x25, 0x00, 0x00});
    at(0x04C, {0x00, 0x00, 0x06, 0x00}); // 0x60000
    at(0x268, {0xFF, 0xFF, 0xFF, 0xFF});
    at(0x27C, {0x00, 0x88, 0x06, 0x00}); // 0x68800
    // The block's last four bytes, 0x1114 = 4372, are the checksum the first test expects in
    // param.checksum.
    at(0x7FC, {0x14, 0x11, 0x00, 0x00}); // 4372
    return b;
}

// A Read Holding Registers record for 10 registers; byte_count 20 is two bytes per register, and
// the range test treats this record as sound.
qx::RequestRecord holding_register_sample() {
    qx::RequestRecord r;
    r.Slave_ID = 1;
    r.function_code = qx::FunctionReadHoldingRegisters;
    r.slave_ip = (192u << 24) | (168u << 16) | (1u << 8) | 10u;
    r.Port = 502;
    r.Address = 0;
    r.NPoint = 10;
    r.PollTime = 1000;
    r.MaxError = 3;
    r.byte_count = 20;
    return r;
}

// 0x8000 zero bytes of requests, then the reset block, then 0x100 zero bytes of IP list: 32768 +
// 2048 + 256 = 35072.
TEST(ConfigImage, EmptyImageIsResetBlockBetweenZeroSections) {
    auto image = reset_image();
    image->serialise();
    const std::string_view bytes = image->bytes();
    ASSERT_EQ(bytes.size(), 35072u);
    EXPECT_EQ(bytes.substr(0, 0x8000), std::string(0x8000, '\0'));
    // Compared as hex text so that a mismatch prints the differing bytes readably.
    EXPECT_EQ(hex_bytes(bytes.substr(0x8000, 0x800)), hex_bytes(expected_reset_block()));
    EXPECT_EQ(bytes.substr(0x8800), std::string(0x100, '\0'));
    EXPECT_EQ(image->param.checksum, 4372u);
}

TEST(ConfigImage, PutFunctionsAppendTheirSectionsAtTheGivenLength) {
    auto image = reset_image();
    // Each Put takes the length written so far and returns it advanced by its section's size: 0 to
    // 0x8000 to 0x8800 to 0x8900, which fixes the order requests, parameters, IP list.
    std::size_t length = image->Put_Requests(0);
    EXPECT_EQ(length, 0x8000u);
    length = image->Put_Param(length);
    EXPECT_EQ(length, 0x8800u);
    length = image->Put_IP_List(length);
    EXPECT_EQ(length, 0x8900u);
    // A section that would run past the buffer is not written.
    EXPECT_EQ(image->Put_Requests(qx::kImageBufferSize - 100), qx::kImageBufferSize - 100);
    EXPECT_EQ(image->Put_Param(qx::kImageBufferSize + 1), qx::kImageBufferSize + 1);
}

TEST(ConfigImage, HoldingRegisterSampleRecordByteForByte) {
    auto image = reset_image();
    image->requests[0] = holding_register_sample();
    image->requests[1023] = holding_register_sample();
    image->serialise();
    // PollTime 1000 shows as E8 03 00 00, Port 502 as F6 01 and the address reversed at offset 16.
    const char* expected =
        "00 00 00 00 E8 03 00 00 01 03 00 00 0A 00 F6 01 0A 01 A8 C0 00 00 00 00 03 00 00 00 "
        "00 00 14 00";
    EXPECT_EQ(hex_bytes(image->bytes().substr(0, 32)), expected);
    EXPECT_EQ(hex_bytes(image->bytes().substr(1023 * 32, 32)), expected);
    // The 1022 records between the first and last stay zero, so records land at index × 32 and
    // nothing spills into a neighbour.
    EXPECT_EQ(image->bytes().substr(32, 1022 * 32), std::string(1022 * 32, '\0'));
}

// The fields' values, read in layout order, count 0x01 to 0x20, so each output byte identifies its
// field. Offsets: Position 0, Bit 2, PollTime 4, Slave_ID 8, function code 9, Address 10, NPoint
// 12, Port 14, slave_ip 16, reserved 20, MaxError 24, then one byte each at 28 to 31.
TEST(ConfigImage, EveryRecordFieldLandsAtItsOffsetLittleEndian) {
    qx::RequestRecord r;
    r.Position = 0x0102;
    r.Bit = 0x0304;
    r.PollTime = 0x05060708;
    r.Slave_ID = 0x09;
    r.function_code = 0x0A;
    r.Address = 0x0B0C;
    r.NPoint = 0x0D0E;
    r.Port = 0x0F10;
    r.slave_ip = 0x11121314;
    r.reserved = 0x15161718;
    r.MaxError = 0x191A1B1C;
    r.operation_code = 0x1D;
    r.conversion_flags = 0x1E;
    r.byte_count = 0x1F;
    r.write_flags = 0x20;
    std::uint8_t bytes[32];
    qx::serialise_request(r, bytes);
    EXPECT_EQ(
        hex_bytes(std::string_view(reinterpret_cast<const char*>(bytes), 32)),
        "02 01 04 03 08 07 06 05 09 0A 0C 0B 0E 0D 10 0F 14 13 12 11 18 17 16 15 1C 1B 1A 19 1D 1E 1F 20");
    // Decoding the same 32 bytes must give back an equal record, so every field round-trips.
    EXPECT_EQ(qx::deserialise_request(bytes), r);
}

TEST(ConfigImage, AddressByteOrdersDifferBetweenRecordAndIPList) {
    auto image = reset_image();
    image->requests[0].slave_ip = (10u << 24) | 1u; // 10.0.0.1
    image->ip_list[0] = {10, 0, 0, 1};
    image->ip_list[63] = {10, 0, 0, 1};
    image->serialise();
    EXPECT_EQ(hex_bytes(image->bytes().substr(16, 4)), "01 00 00 0A");
    EXPECT_EQ(hex_bytes(image->bytes().substr(0x8800, 4)), "0A 00 00 01");
    EXPECT_EQ(hex_bytes(image->bytes().substr(0x88FC, 4)), "0A 00 00 01");
}

TEST(ConfigImage, ChecksumCoversOnlyTheParameterBlock) {
    auto image = reset_image();
    image->serialise();
    const std::uint32_t base = image->param.checksum;

    // Changes to the request table and IP list must leave the checksum as it was.
    image->requests[5] = holding_register_sample();
    image->ip_list[3] = {1, 2, 3, 4};
    image->serialise();
    EXPECT_EQ(image->param.checksum, base);

    // Each raise adds one to a single parameter-block field of a fresh image.
    struct Raise {
        const char* field;
        void (*apply)(qx::ParamBlock&);
    };
    const Raise raises[] = {
        {"Node_Address", [](qx::ParamBlock& p) { ++p.node_address; }},
        {"Start_Address", [](qx::ParamBlock& p) { ++p.start_address; }},
        {"IP_List_Count", [](qx::ParamBlock& p) { ++p.ip_list_count; }},
        {"Subnet_Mask[3]", [](qx::ParamBlock& p) { ++p.subnet_mask[3]; }},
        {"Output_Size_Copy", [](qx::ParamBlock& p) { ++p.output_size_copy; }},
    };
    // Raising any one field by one must raise the checksum by exactly one, both in param.checksum
    // and when param_checksum recomputes it from the block's serialised bytes at 0x8000.
    for (const Raise& raise : raises) {
        auto fresh = reset_image();
        raise.apply(fresh->param);
        fresh->serialise();
        EXPECT_EQ(fresh->param.checksum, base + 1) << raise.field;
        EXPECT_EQ(qx::param_checksum(reinterpret_cast<const std::uint8_t*>(fresh->bytes().data()) + 0x8000),
                  base + 1)
            << raise.field;
    }
}

// After an edited build, Reset_Param, Clear_Requests and Clear_IP_List together must restore all
// three sections so that the next serialise() matches a fresh image byte for byte.
TEST(ConfigImage, ResetAndClearUndoAnEarlierBuild) {
    auto image = reset_image();
    image->serialise();
    // Copied into a string, since bytes() returns a string_view and the image is serialised again
    // below.
    const std::string empty(image->bytes());

    image->param.baud_rate = 125000;
    image->param.request_count = 3;
    image->requests[2] = holding_register_sample();
    image->ip_list[0] = {1, 1, 1, 1};
    image->serialise();
    ASSERT_NE(image->bytes(), empty);

    image->Reset_Param();
    image->Clear_Requests();
    image->Clear_IP_List();
    image->serialise();
    EXPECT_EQ(image->bytes(), empty);
}

// decode_image parses the bytes back into param, requests and ip_list, each equal to its source;
// checksum_matches compares the stored and computed checksums.
TEST(ConfigImage, DecodeReadsBackEverySection) {
    auto image = reset_image();
    image->param.baud_rate = 500000;
    image->param.request_count = 2;
    image->param.ip_list_count = 1;
    image->requests[0] = holding_register_sample();
    // Only the function code is set on record 1, so a mostly zero record must round-trip too.
    image->requests[1].function_code = qx::FunctionWriteMultipleCoils;
    image->ip_list[0] = {10, 0, 0, 1};
    image->serialise();
    const auto decoded = qx::decode_image(image->bytes());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->param, image->param);
    EXPECT_EQ(decoded->requests, image->requests);
    EXPECT_EQ(decoded->ip_list, image->ip_list);
    EXPECT_TRUE(decoded->checksum_matches());

    // One byte short; the error names the size received, 35071.
    const auto short_one = qx::decode_image(image->bytes().substr(1));
    EXPECT_FALSE(short_one);
    EXPECT_NE(short_one.error().find("35071"), std::string::npos) << short_one.error();
}

// Save_Bin writes the serialised bytes to the folder's bin/bank.bin, making bin when it is absent.
TEST(SaveBin, WritesTheImageIntoBinCreatingTheFolder) {
    qx::test::TempDir dir;
    auto image = reset_image();
    image->serialise();
    const qx::Status s = qx::Save_Bin(*image, dir.path());
    ASSERT_TRUE(s) << s.error;
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), image->bytes());

    // Replaced, never appended to.
    image->param.node_address = 7;
    // The new bytes are the same size as the old, so the comparison catches a file whose content
    // was not rewritten.
    image->serialise();
    ASSERT_TRUE(qx::Save_Bin(*image, dir.path()));
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), image->bytes());
}

// Each failure below must leave the earlier "old" bank.bin in place.
TEST(SaveBin, FailuresAreReportedAndLeaveTheOldFile) {
    qx::test::TempDir dir;
    auto image = reset_image();

    // An image that was never serialised (or whose build stopped) is never written.
    fs::create_directory(dir.path() / "bin");
    qx::test::write_all(dir.path() / "bin" / "bank.bin", "old");
    qx::Status s = qx::Save_Bin(*image, dir.path());
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), "old");

    image->serialise();
    // discard_serialised drops a finished build, and Save_Bin must then refuse as if nothing had
    // been built.
    image->discard_serialised();
    EXPECT_FALSE(qx::Save_Bin(*image, dir.path()).ok);
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), "old");

    // A configuration folder that is gone is not recreated.
    image->serialise();
    // The configuration folder does not exist; the error names bank.bin.
    s = qx::Save_Bin(*image, dir.path() / "gone");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("bank.bin"), std::string::npos) << s.error;
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));

    // bin is a file, not a folder.
    fs::create_directory(dir.path() / "conf2");
    // A file named bin where the folder should be makes Save_Bin fail.
    qx::test::write_all(dir.path() / "conf2" / "bin", "not a folder");
    EXPECT_FALSE(qx::Save_Bin(*image, dir.path() / "conf2").ok);

    // Skipped where permission bits are not enforced, since the write would then succeed.
    if (!qx::test::permission_bits_ignored()) {
        // Read and execute only, so bin can be entered but not written into.
        fs::permissions(dir.path() / "bin", fs::perms::owner_read | fs::perms::owner_exec);
        s = qx::Save_Bin(*image, dir.path());
        // Restored before the checks, so the folder is writable again whatever they find.
        fs::permissions(dir.path() / "bin", fs::perms::owner_all);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), "old");
    }
}

// Only records below request_count and IP entries below ip_list_count are described.
TEST(ImageReport, DescribesEveryRecordInUse) {
    auto image = reset_image();
    image->param.request_count = 2;
    image->param.ip_list_count = 1;
    image->requests[0] = holding_register_sample();
    qx::RequestRecord& w = image->requests[1];
    w.function_code = qx::FunctionWriteSingleCoil;
    w.NPoint = 1;
    w.slave_ip = (10u << 24) | 1u;
    w.operation_code = 6;
    // All three conversion bits and all three write flags are set, to check each name and the
    // order they are listed in.
    w.conversion_flags = qx::kConversionFloat | qx::kConversionLittleEndian | qx::kConversionSigned;
    w.write_flags = qx::kWriteOnChange | qx::kWriteSwap | qx::kWriteSwapW;
    image->requests[2] = holding_register_sample(); // not in use: not shown
    image->ip_list[0] = {10, 0, 0, 1};
    image->serialise();

    // The report takes the file size apart from the bytes; here both are the image's length.
    const qx::ImageReport text = qx::image_report_text("bank.bin", image->bytes(), image->length());
    EXPECT_TRUE(text.valid);
    for (const char* expected :
         {"function 3 (Read Holding Registers)", "slave 192.168.1.10 port 502, unit id 1", "count 10",
          "byte count 20", "poll time 1000, max error 3", "function 5 (Write Single Coil)",
          "operation 6 (x 100)", "little_endian, float, signed", "on_change, swap, swap_words", "#0 10.0.0.1",
          "Requests (2 in use)"})
        EXPECT_NE(text.text.find(expected), std::string::npos) << expected << "\n" << text.text;
    // Record 2 holds a sound sample but lies past request_count 2, so it must not be shown.
    EXPECT_EQ(text.text.find("#2 "), std::string::npos) << text.text;

    // The file name holds quotes and a newline, which must come out as \" and \n in the JSON
    // string.
    const qx::ImageReport json = qx::image_report_json("a \"b\"\n", image->bytes(), image->length());
    EXPECT_TRUE(json.valid);
    for (const char* expected :
         {R"({"file":"a \"b\"\n","size":35072,"expected_size":35072,"valid":true,"problems":[],)",
          R"("checksum_ok":true)",
          R"("function_code":3,"function":"Read Holding Registers","slave_ip":"192.168.1.10")",
          R"("conversion":["little_endian","float","signed"])",
          R"("flags":["on_change","swap","swap_words"])", R"("ip_list":[{"index":0,"address":"10.0.0.1"}])"})
        EXPECT_NE(json.text.find(expected), std::string::npos) << expected << "\n" << json.text;
}

// Every case must make both reports invalid and name its problem, with the JSON's problems array
// opening on a string.
TEST(ImageReport, HostileFilesAreReportedNotTrusted) {
    auto image = reset_image();
    image->serialise();
    std::string bytes(image->bytes());

    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t size;
        const char* problem;
    };
    std::string bad_checksum = bytes;
    // A block byte that is zero at reset, raised to 9, makes the computed sum 4372 + 9 = 4381
    // while the stored checksum stays 4372.
    bad_checksum[0x8000 + 0x1C] = 9;
    std::string huge_counts = bytes;
    // Four 0xFF bytes at block offset 0x48 and one at 0x279; the cases expect these to read as a
    // request count of 4294967295 and an IP list count of 255.
    for (int i = 0; i < 4; ++i)
        huge_counts[0x8048 + i] = static_cast<char>(0xFF);
    huge_counts[0x8279] = static_cast<char>(0xFF);
    {
        // A matching checksum, so that only the counts are wrong.
        auto d = qx::decode_image(huge_counts);
        // The checksum decode_image computes over the spoiled block is written least significant
        // byte first into the block's last four bytes at 0x87FC.
        const std::uint32_t sum = d->computed_checksum;
        for (int i = 0; i < 4; ++i)
            huge_counts[0x87FC + i] = static_cast<char>(sum >> (8 * i));
    }
    // The size argument is judged on its own: 1 << 30 is reported as 1073741824 bytes with no
    // bytes given, and a single byte is named in the singular.
    const std::vector<Case> cases = {
        {"short", bytes.substr(0, 100), 100, "wrong size: 100 bytes"},
        {"empty", "", 0, "wrong size: 0 bytes"},
        {"one byte", bytes.substr(0, 1), 1, "wrong size: 1 byte, a configuration image has 35072 bytes"},
        {"long, not read", "", 1u << 30, "wrong size: 1073741824 bytes"},
        {"checksum", bad_checksum, bad_checksum.size(), "checksum mismatch: stored 4372, computed 4381"},
        {"counts", huge_counts, huge_counts.size(),
         "request count 4294967295 exceeds the table's 1024 records"},
        {"ip count", huge_counts, huge_counts.size(), "IP list count 255 exceeds the list's 64 entries"},
    };
    for (const Case& c : cases) {
        const qx::ImageReport text = qx::image_report_text("f", c.bytes, c.size);
        EXPECT_FALSE(text.valid) << c.name;
        EXPECT_NE(text.text.find(c.problem), std::string::npos) << c.name << "\n" << text.text;
        const qx::ImageReport json = qx::image_report_json("f", c.bytes, c.size);
        EXPECT_FALSE(json.valid) << c.name;
        EXPECT_NE(json.text.find(std::string("\"valid\":false,\"problems\":[\"")), std::string::npos)
            << c.name;
        EXPECT_NE(json.text.find(c.problem), std::string::npos) << c.name << "\n" << json.text;
    }
    // Counts beyond the sections show the sections' capacity, nothing past them.
    const qx::ImageReport text = qx::image_report_text("f", huge_counts, huge_counts.size());
    // Counts past capacity are shown clamped to 1024 records and 64 entries.
    EXPECT_NE(text.text.find("Requests (1024 in use)"), std::string::npos);
    EXPECT_NE(text.text.find("IP list (64 in use)"), std::string::npos);
}

// The checksum covers the parameter block only; a damaged request table or out-of-range values must
// still make the verdict "not valid", each with its own problem.
TEST(ImageReport, ValuesOutsideTheirRangesAreProblemsEvenWithAMatchingChecksum) {
    struct Case {
        const char* name;
        void (*damage)(qx::ConfigImage&);
        const char* problem;
    };
    // Each case damages a sound one-record image. The span case puts 20 data bytes at position
    // 440, ending at 440 + 20 − 1 = 459. The input size case sets both copies to 456, so only the
    // range is wrong.
    const Case cases[] = {
        {"unknown function", [](qx::ConfigImage& i) { i.requests[0].function_code = 7; },
         "request #0: function code 7 is not a function the converter serves"},
        {"too many registers",
         [](qx::ConfigImage& i) {
             // Byte count 252 is two per register, so only the count rule is broken.
             i.requests[0].NPoint = 126;
             i.requests[0].byte_count = 252;
         },
         "request #0: count 126 is outside 1..125 for function 3"},
        {"no registers",
         [](qx::ConfigImage& i) {
             // Zero registers with zero bytes, so the byte count still agrees with the count.
             i.requests[0].NPoint = 0;
             i.requests[0].byte_count = 0;
         },
         "request #0: count 0 is outside 1..125"},
        {"byte count", [](qx::ConfigImage& i) { i.requests[0].byte_count = 21; },
         "request #0: byte count 21 is not 20"},
        {"position", [](qx::ConfigImage& i) { i.requests[0].Position = 455; },
         "request #0: position 455 is outside 0..454"},
        {"span", [](qx::ConfigImage& i) { i.requests[0].Position = 440; },
         "request #0: its data end at byte 459, past the area's last byte 454"},
        {"operation", [](qx::ConfigImage& i) { i.requests[0].operation_code = 9; },
         "request #0: operation code 9 is outside 0..8"},
        {"conversion bits", [](qx::ConfigImage& i) { i.requests[0].conversion_flags = 0x10; },
         "request #0: conversion flags 0x10 hold unknown bits"},
        {"flag bits", [](qx::ConfigImage& i) { i.requests[0].write_flags = 0x02; },
         "request #0: flags 0x02 hold unknown bits"},
        {"reserved", [](qx::ConfigImage& i) { i.requests[0].reserved = 5; },
         "request #0: reserved field holds 0x5"},
        {"baud rate", [](qx::ConfigImage& i) { i.param.baud_rate = 9600; },
         "baud rate 9600 is not 125000, 250000 or 500000"},
        {"node address", [](qx::ConfigImage& i) { i.param.node_address = 64; },
         "node address 64 is outside 0..63"},
        {"input size", [](qx::ConfigImage& i) { i.param.input_size = i.param.input_size_copy = 456; },
         "input size 456 is outside 0..455"},
        {"size copy", [](qx::ConfigImage& i) { i.param.output_size_copy = 3; },
         "output size copy 3 differs from 0"},
        {"error check", [](qx::ConfigImage& i) { i.param.error_check = 2; },
         "Modbus error check 2 is neither 0 nor 1"},
        {"start address",
         [](qx::ConfigImage& i) {
             // The error check is set to 1 as well; the expected problem concerns the start
             // address alone.
             i.param.error_check = 1;
             i.param.start_address = 446;
         },
         "start address 446 is outside 1..445"},
    };
    {
        // The undamaged image must be valid, so each failure below comes from its damage alone.
        auto image = reset_image();
        image->param.request_count = 1;
        image->requests[0] = holding_register_sample();
        image->serialise();
        const qx::ImageReport sound = qx::image_report_text("f", image->bytes(), image->length());
        ASSERT_TRUE(sound.valid) << sound.text;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = reset_image();
        image->param.request_count = 1;
        image->requests[0] = holding_register_sample();
        c.damage(*image);
        image->serialise(); // the checksum matches the block as it is
        const qx::ImageReport text = qx::image_report_text("f", image->bytes(), image->length());
        EXPECT_FALSE(text.valid);
        // The text report must still say the checksum matches, so the problem is found by the
        // range checks.
        EXPECT_NE(text.text.find("(computed " + std::to_string(image->param.checksum) + ", matches)"),
                  std::string::npos)
            << text.text;
        EXPECT_NE(text.text.find(std::string("Problem: ") + c.problem), std::string::npos) << text.text;
        const qx::ImageReport json = qx::image_report_json("f", image->bytes(), image->length());
        EXPECT_FALSE(json.valid);
        EXPECT_NE(json.text.find(c.problem), std::string::npos) << json.text;
    }
}

// Each name must give parseable JSON in the report, in the error object and in a bad image's
// report, and must stay on the text report's first line.
TEST(ImageReport, AwkwardFileNamesGiveValidJsonAndOneTextLine) {
    auto image = reset_image();
    image->serialise();
    const std::string names[] = {
        "plain.bin",
        "quote \" and backslash \\ .bin",
        "new\nline\r\n\tand tab.bin",
        std::string("nul \0 and escape \x1B[2J.bin", sizeof "nul \0 and escape \x1B[2J.bin" - 1),
        "latin-1 caf\xE9.bin",
        "cut utf-8 \xC3",
        "overlong \xC0\xAF and surrogate \xED\xA0\x80",
        "utf-8 Gr\xC3\xBC\xC3\x9F\xE2\x80\xA8 line separator",
        "C1 control \xC2\x9B"
        "31m",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const qx::ImageReport json = qx::image_report_json(name, image->bytes(), image->length());
        EXPECT_TRUE(qx::test::JsonChecker(json.text).valid()) << json.text;
        const std::string error = qx::image_report_json_error(name, "Cannot read the file: " + name);
        EXPECT_TRUE(qx::test::JsonChecker(error).valid()) << error;
        // A bad image's object is valid too.
        const qx::ImageReport bad = qx::image_report_json(name, "", 12);
        EXPECT_TRUE(qx::test::JsonChecker(bad.text).valid()) << bad.text;

        // In the text report the name stays on its one line, with no control character.
        const qx::ImageReport text = qx::image_report_text(name, image->bytes(), image->length());
        const std::string first_line = text.text.substr(0, text.text.find('\n'));
        EXPECT_EQ(first_line.rfind("File: ", 0), 0u) << first_line;
        // The next line must begin "Size: ", so nothing in the name started a new line.
        EXPECT_EQ(text.text.substr(first_line.size() + 1, 6), "Size: ") << text.text;
        // No byte below 0x20 on the first line; bytes 0x80 and up pass this check.
        for (const char c : first_line)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << first_line;
        // The UTF-8 form of the C1 control U+009B must not appear raw either.
        EXPECT_EQ(first_line.find("\xC2\x9B"), std::string::npos) << first_line;
    }
    // The checker itself tells broken JSON.
    EXPECT_FALSE(qx::test::JsonChecker("{\"a\":\"x\ny\"}").valid());
    EXPECT_FALSE(qx::test::JsonChecker("{\"a\":\"caf\xE9\"}").valid());
    EXPECT_FALSE(qx::test::JsonChecker("{\"a\":1,}").valid());
    EXPECT_TRUE(qx::test::JsonChecker("{\"a\":[1,\"\\u00e9\",true,null]}").valid());
}

TEST(ShownText, EscapesControlsAndCutsLongValues) {
    EXPECT_EQ(qx::shown_text("plain"), "plain");
    EXPECT_EQ(qx::shown_text("a\nb\r\tc\x1B[0m"), "a\\nb\\r\\tc\\x1B[0m");
    EXPECT_EQ(qx::shown_text("caf\xE9"), "caf\\xE9");
    EXPECT_EQ(qx::shown_text("Gr\xC3\xBC\xC3\x9F"), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(qx::shown_text("\xC2\x85"), "\\u0085");
    // Cut at kShownValueChars characters followed by "...".
    EXPECT_EQ(qx::shown_text(std::string(200, 'x')), std::string(qx::kShownValueChars, 'x') + "...");
    // The limit counts characters: with 2, two whole two-byte characters (four bytes) are kept
    // before "...".
    EXPECT_EQ(qx::shown_text("\xC3\xBC\xC3\xBC\xC3\xBC", 2), "\xC3\xBC\xC3\xBC...");
}

} // namespace
