#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/config_image.h"
#include "image/image_report.h"
#include "image_test_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using qx::test::hex_bytes;
using qx::test::reset_image;

// The parameter block at its reset values, written byte by byte from the layout table.
std::string expected_reset_block() {
    std::string b(qx::Param_Block_Size, '\0');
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
    at(0x7FC, {0x14, 0x11, 0x00, 0x00}); // 4372
    return b;
}

qx::Request_Record holding_register_sample() {
    qx::Request_Record r;
    r.Slave_ID = 1;
    r.Function_Code = qx::Function_Read_Holding_Registers;
    r.Slave_IP = (192u << 24) | (168u << 16) | (1u << 8) | 10u;
    r.Port = 502;
    r.Address = 0;
    r.NPoint = 10;
    r.PollTime = 1000;
    r.MaxError = 3;
    r.Byte_Count = 20;
    return r;
}

TEST(ConfigImage, EmptyImageIsResetBlockBetweenZeroSections) {
    auto image = reset_image();
    image->Serialise();
    const std::string_view bytes = image->Bytes();
    ASSERT_EQ(bytes.size(), 35072u);
    EXPECT_EQ(bytes.substr(0, 0x8000), std::string(0x8000, '\0'));
    EXPECT_EQ(hex_bytes(bytes.substr(0x8000, 0x800)), hex_bytes(expected_reset_block()));
    EXPECT_EQ(bytes.substr(0x8800), std::string(0x100, '\0'));
    EXPECT_EQ(image->Param.Checksum, 4372u);
}

TEST(ConfigImage, PutFunctionsAppendTheirSectionsAtTheGivenLength) {
    auto image = reset_image();
    std::size_t length = image->Put_Requests(0);
    EXPECT_EQ(length, 0x8000u);
    length = image->Put_Param(length);
    EXPECT_EQ(length, 0x8800u);
    length = image->Put_IP_List(length);
    EXPECT_EQ(length, 0x8900u);
    // A section that would run past the buffer is not written.
    EXPECT_EQ(image->Put_Requests(qx::Image_Buffer_Size - 100), qx::Image_Buffer_Size - 100);
    EXPECT_EQ(image->Put_Param(qx::Image_Buffer_Size + 1), qx::Image_Buffer_Size + 1);
}

TEST(ConfigImage, HoldingRegisterSampleRecordByteForByte) {
    auto image = reset_image();
    image->Requests[0] = holding_register_sample();
    image->Requests[1023] = holding_register_sample();
    image->Serialise();
    const char* expected =
        "00 00 00 00 E8 03 00 00 01 03 00 00 0A 00 F6 01 0A 01 A8 C0 00 00 00 00 03 00 00 00 "
        "00 00 14 00";
    EXPECT_EQ(hex_bytes(image->Bytes().substr(0, 32)), expected);
    EXPECT_EQ(hex_bytes(image->Bytes().substr(1023 * 32, 32)), expected);
    EXPECT_EQ(image->Bytes().substr(32, 1022 * 32), std::string(1022 * 32, '\0'));
}

TEST(ConfigImage, EveryRecordFieldLandsAtItsOffsetLittleEndian) {
    qx::Request_Record r;
    r.Position = 0x0102;
    r.Bit = 0x0304;
    r.PollTime = 0x05060708;
    r.Slave_ID = 0x09;
    r.Function_Code = 0x0A;
    r.Address = 0x0B0C;
    r.NPoint = 0x0D0E;
    r.Port = 0x0F10;
    r.Slave_IP = 0x11121314;
    r.Reserved = 0x15161718;
    r.MaxError = 0x191A1B1C;
    r.Operation_Code = 0x1D;
    r.Conversion_Flags = 0x1E;
    r.Byte_Count = 0x1F;
    r.Write_Flags = 0x20;
    std::uint8_t bytes[32];
    qx::Serialise_Request(r, bytes);
    EXPECT_EQ(
        hex_bytes(std::string_view(reinterpret_cast<const char*>(bytes), 32)),
        "02 01 04 03 08 07 06 05 09 0A 0C 0B 0E 0D 10 0F 14 13 12 11 18 17 16 15 1C 1B 1A 19 1D 1E 1F 20");
    EXPECT_EQ(qx::Deserialise_Request(bytes), r);
}

TEST(ConfigImage, AddressByteOrdersDifferBetweenRecordAndIPList) {
    auto image = reset_image();
    image->Requests[0].Slave_IP = (10u << 24) | 1u; // 10.0.0.1
    image->IP_List[0] = {10, 0, 0, 1};
    image->IP_List[63] = {10, 0, 0, 1};
    image->Serialise();
    EXPECT_EQ(hex_bytes(image->Bytes().substr(16, 4)), "01 00 00 0A");
    EXPECT_EQ(hex_bytes(image->Bytes().substr(0x8800, 4)), "0A 00 00 01");
    EXPECT_EQ(hex_bytes(image->Bytes().substr(0x88FC, 4)), "0A 00 00 01");
}

TEST(ConfigImage, ChecksumCoversOnlyTheParameterBlock) {
    auto image = reset_image();
    image->Serialise();
    const std::uint32_t base = image->Param.Checksum;

    image->Requests[5] = holding_register_sample();
    image->IP_List[3] = {1, 2, 3, 4};
    image->Serialise();
    EXPECT_EQ(image->Param.Checksum, base);

    struct Raise {
        const char* field;
        void (*apply)(qx::Param_Block&);
    };
    const Raise raises[] = {
        {"Node_Address", [](qx::Param_Block& p) { ++p.Node_Address; }},
        {"Start_Address", [](qx::Param_Block& p) { ++p.Start_Address; }},
        {"IP_List_Count", [](qx::Param_Block& p) { ++p.IP_List_Count; }},
        {"Subnet_Mask[3]", [](qx::Param_Block& p) { ++p.Subnet_Mask[3]; }},
        {"Output_Size_Copy", [](qx::Param_Block& p) { ++p.Output_Size_Copy; }},
    };
    for (const Raise& raise : raises) {
        auto fresh = reset_image();
        raise.apply(fresh->Param);
        fresh->Serialise();
        EXPECT_EQ(fresh->Param.Checksum, base + 1) << raise.field;
        EXPECT_EQ(qx::Param_Checksum(reinterpret_cast<const std::uint8_t*>(fresh->Bytes().data()) + 0x8000),
                  base + 1)
            << raise.field;
    }
}

TEST(ConfigImage, ResetAndClearUndoAnEarlierBuild) {
    auto image = reset_image();
    image->Serialise();
    const std::string empty(image->Bytes());

    image->Param.Baud_Rate = 125000;
    image->Param.Request_Count = 3;
    image->Requests[2] = holding_register_sample();
    image->IP_List[0] = {1, 1, 1, 1};
    image->Serialise();
    ASSERT_NE(image->Bytes(), empty);

    image->Reset_Param();
    image->Clear_Requests();
    image->Clear_IP_List();
    image->Serialise();
    EXPECT_EQ(image->Bytes(), empty);
}

TEST(ConfigImage, DecodeReadsBackEverySection) {
    auto image = reset_image();
    image->Param.Baud_Rate = 500000;
    image->Param.Request_Count = 2;
    image->Param.IP_List_Count = 1;
    image->Requests[0] = holding_register_sample();
    image->Requests[1].Function_Code = qx::Function_Write_Multiple_Coils;
    image->IP_List[0] = {10, 0, 0, 1};
    image->Serialise();
    std::string error;
    const auto decoded = qx::Decode_Image(image->Bytes(), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->Param, image->Param);
    EXPECT_EQ(decoded->Requests, image->Requests);
    EXPECT_EQ(decoded->IP_List, image->IP_List);
    EXPECT_TRUE(decoded->checksum_matches());

    EXPECT_FALSE(qx::Decode_Image(image->Bytes().substr(1), error));
    EXPECT_NE(error.find("35071"), std::string::npos) << error;
}

TEST(SaveBin, WritesTheImageIntoBinCreatingTheFolder) {
    qx::test::TempDir dir;
    auto image = reset_image();
    image->Serialise();
    const qx::Status s = qx::Save_Bin(*image, dir.path());
    ASSERT_TRUE(s) << s.error;
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), image->Bytes());

    // Replaced, never appended to.
    image->Param.Node_Address = 7;
    image->Serialise();
    ASSERT_TRUE(qx::Save_Bin(*image, dir.path()));
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), image->Bytes());
}

TEST(SaveBin, FailuresAreReportedAndLeaveTheOldFile) {
    qx::test::TempDir dir;
    auto image = reset_image();

    // An image that was never serialised (or whose build stopped) is never written.
    fs::create_directory(dir.path() / "bin");
    qx::test::write_all(dir.path() / "bin" / "bank.bin", "old");
    qx::Status s = qx::Save_Bin(*image, dir.path());
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), "old");

    image->Serialise();
    image->Discard_Serialised();
    EXPECT_FALSE(qx::Save_Bin(*image, dir.path()).ok);
    EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), "old");

    // A configuration folder that is gone is not recreated.
    image->Serialise();
    s = qx::Save_Bin(*image, dir.path() / "gone");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("bank.bin"), std::string::npos) << s.error;
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));

    // bin is a file, not a folder.
    fs::create_directory(dir.path() / "conf2");
    qx::test::write_all(dir.path() / "conf2" / "bin", "not a folder");
    EXPECT_FALSE(qx::Save_Bin(*image, dir.path() / "conf2").ok);

    if (!qx::test::permission_bits_ignored()) {
        fs::permissions(dir.path() / "bin", fs::perms::owner_read | fs::perms::owner_exec);
        s = qx::Save_Bin(*image, dir.path());
        fs::permissions(dir.path() / "bin", fs::perms::owner_all);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(qx::test::read_all(dir.path() / "bin" / "bank.bin"), "old");
    }
}

TEST(ImageReport, DescribesEveryRecordInUse) {
    auto image = reset_image();
    image->Param.Request_Count = 2;
    image->Param.IP_List_Count = 1;
    image->Requests[0] = holding_register_sample();
    qx::Request_Record& w = image->Requests[1];
    w.Function_Code = qx::Function_Write_Single_Coil;
    w.Slave_IP = (10u << 24) | 1u;
    w.Operation_Code = 6;
    w.Conversion_Flags = qx::Conversion_Float | qx::Conversion_Little_Endian | qx::Conversion_Signed;
    w.Write_Flags = qx::Write_On_Change | qx::Write_Swap | qx::Write_Swap_W;
    image->Requests[2] = holding_register_sample(); // not in use: not shown
    image->IP_List[0] = {10, 0, 0, 1};
    image->Serialise();

    const qx::Image_Report text = qx::Image_Report_Text("bank.bin", image->Bytes(), image->Length());
    EXPECT_TRUE(text.valid);
    for (const char* expected :
         {"function 3 (Read Holding Registers)", "slave 192.168.1.10 port 502, unit id 1", "count 10",
          "byte count 20", "poll time 1000, max error 3", "function 5 (Write Single Coil)",
          "operation 6 (x 100)", "little_endian, float, signed", "on_change, swap, swap_words", "#0 10.0.0.1",
          "Requests (2 in use)"})
        EXPECT_NE(text.text.find(expected), std::string::npos) << expected << "\n" << text.text;
    EXPECT_EQ(text.text.find("#2 "), std::string::npos) << text.text;

    const qx::Image_Report json = qx::Image_Report_Json("a \"b\"\n", image->Bytes(), image->Length());
    EXPECT_TRUE(json.valid);
    for (const char* expected :
         {R"({"file":"a \"b\"\n","size":35072,"expected_size":35072,"valid":true,"problems":[],)",
          R"("checksum_ok":true)",
          R"("function_code":3,"function":"Read Holding Registers","slave_ip":"192.168.1.10")",
          R"("conversion":["little_endian","float","signed"])",
          R"("flags":["on_change","swap","swap_words"])", R"("ip_list":[{"index":0,"address":"10.0.0.1"}])"})
        EXPECT_NE(json.text.find(expected), std::string::npos) << expected << "\n" << json.text;
}

TEST(ImageReport, HostileFilesAreReportedNotTrusted) {
    auto image = reset_image();
    image->Serialise();
    std::string bytes(image->Bytes());

    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t size;
        const char* problem;
    };
    std::string bad_checksum = bytes;
    bad_checksum[0x8000 + 0x1C] = 9;
    std::string huge_counts = bytes;
    for (int i = 0; i < 4; ++i)
        huge_counts[0x8048 + i] = static_cast<char>(0xFF);
    huge_counts[0x8279] = static_cast<char>(0xFF);
    {
        // A matching checksum, so that only the counts are wrong.
        std::string error;
        auto d = qx::Decode_Image(huge_counts, error);
        const std::uint32_t sum = d->Computed_Checksum;
        for (int i = 0; i < 4; ++i)
            huge_counts[0x87FC + i] = static_cast<char>(sum >> (8 * i));
    }
    const std::vector<Case> cases = {
        {"short", bytes.substr(0, 100), 100, "wrong size: 100 bytes"},
        {"empty", "", 0, "wrong size: 0 bytes"},
        {"long, not read", "", 1u << 30, "wrong size: 1073741824 bytes"},
        {"checksum", bad_checksum, bad_checksum.size(), "checksum mismatch: stored 4372, computed 4381"},
        {"counts", huge_counts, huge_counts.size(),
         "request count 4294967295 exceeds the table's 1024 records"},
        {"ip count", huge_counts, huge_counts.size(), "IP list count 255 exceeds the list's 64 entries"},
    };
    for (const Case& c : cases) {
        const qx::Image_Report text = qx::Image_Report_Text("f", c.bytes, c.size);
        EXPECT_FALSE(text.valid) << c.name;
        EXPECT_NE(text.text.find(c.problem), std::string::npos) << c.name << "\n" << text.text;
        const qx::Image_Report json = qx::Image_Report_Json("f", c.bytes, c.size);
        EXPECT_FALSE(json.valid) << c.name;
        EXPECT_NE(json.text.find(std::string("\"valid\":false,\"problems\":[\"")), std::string::npos)
            << c.name;
        EXPECT_NE(json.text.find(c.problem), std::string::npos) << c.name << "\n" << json.text;
    }
    // Counts beyond the sections show the sections' capacity, nothing past them.
    const qx::Image_Report text = qx::Image_Report_Text("f", huge_counts, huge_counts.size());
    EXPECT_NE(text.text.find("Requests (1024 in use)"), std::string::npos);
    EXPECT_NE(text.text.find("IP list (64 in use)"), std::string::npos);
}

} // namespace
