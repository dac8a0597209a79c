#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/update/crc32.h"
#include "core/update/device_state.h"
#include "core/update/update_protocol.h"
#include "testkit/test_support.h"

using namespace qx::update;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string to_hex(const Bytes& b) {
    return qx::test::hex_bytes(std::string(b.begin(), b.end()));
}

} // namespace

TEST(Crc32, KnownValuesAndContinuation) {
    const std::string check = "123456789";
    const Bytes bytes(check.begin(), check.end());
    EXPECT_EQ(crc32(bytes), 0xCBF43926u);
    EXPECT_EQ(crc32(Bytes{}), 0u);
    EXPECT_EQ(crc32(std::span(bytes).subspan(4), crc32(std::span(bytes).first(4))), 0xCBF43926u);
}

TEST(UpdatePacket, EncodesByteForByte) {
    struct Case {
        Packet packet;
        const char* hex;
    };
    const Case cases[] = {
        {{0x01, 0x1234, {}}, "51 58 55 50 01 01 34 12 00 00 00 00 64 6A 0F DC"},
        {{0x02, 1, encode(UnlockRequest{0x78000, 0x5A})},
         "51 58 55 50 01 02 01 00 08 00 00 00 00 80 07 00 5A 00 00 00 4D 52 EA 7E"},
        {{0x85, 0xFFFF, encode(Answer{AnswerStatus::Ok, encode_u32(0x60400)})},
         "51 58 55 50 01 85 FF FF 08 00 00 00 00 00 00 00 00 04 06 00 BB 12 F5 54"},
    };
    for (const Case& c : cases) {
        const Bytes encoded = encode_packet(c.packet);
        EXPECT_EQ(to_hex(encoded), c.hex);
        Packet decoded;
        ASSERT_EQ(decode_packet(encoded, decoded), DecodeError::None) << c.hex;
        EXPECT_EQ(decoded, c.packet);
    }
}

TEST(UpdatePacket, RefusesDamagedPackets) {
    const Bytes good = encode_packet(
        {static_cast<std::uint8_t>(Command::Data), 7, encode(DataRequest{0x60000, Bytes(100, 0xA5)})});
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        DecodeError expected;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, DecodeError::TooShort},
        {"header only", [](Bytes& b) { b.resize(kHeaderSize + kCrcSize - 1); }, DecodeError::TooShort},
        {"magic", [](Bytes& b) { b[0] = 'X'; }, DecodeError::BadMagic},
        {"version", [](Bytes& b) { b[4] = 2; }, DecodeError::BadVersion},
        {"one byte cut off", [](Bytes& b) { b.pop_back(); }, DecodeError::BadLength},
        {"one byte more", [](Bytes& b) { b.push_back(0); }, DecodeError::BadLength},
        {"length field larger", [](Bytes& b) { b[8] += 1; }, DecodeError::BadLength},
        {"length over the limit",
         [](Bytes& b) {
             b[8] = 0xFF;
             b[9] = 0xFF;
             b.resize(kHeaderSize + 0xFFFF + kCrcSize);
         },
         DecodeError::BadLength},
        {"reserved", [](Bytes& b) { b[10] = 1; }, DecodeError::ReservedNotZero},
        {"type", [](Bytes& b) { b[5] ^= 0x80; }, DecodeError::BadCrc},
        {"sequence", [](Bytes& b) { b[6] ^= 1; }, DecodeError::BadCrc},
        {"payload", [](Bytes& b) { b[kHeaderSize + 50] ^= 0x10; }, DecodeError::BadCrc},
        {"crc", [](Bytes& b) { b.back() ^= 0x80; }, DecodeError::BadCrc},
        {"two payload bytes swapped", [](Bytes& b) { std::swap(b[kHeaderSize], b[kHeaderSize + 4]); },
         DecodeError::BadCrc},
    };
    for (const Case& c : cases) {
        Bytes damaged = good;
        c.damage(damaged);
        Packet p{0x42, 0x4242, {1, 2, 3}};
        const Packet untouched = p;
        EXPECT_EQ(decode_packet(damaged, p), c.expected) << c.what;
        EXPECT_EQ(p, untouched) << c.what << ": a refused packet must leave the result alone";
    }
}

TEST(UpdatePacket, EveryFlippedBitIsCaught) {
    const Bytes good = encode_packet({static_cast<std::uint8_t>(Command::WriteBegin), 300,
                                      encode(AreaRequest{2, 0, 0x60000, 35072, 0x12345678})});
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        Bytes damaged = good;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        Packet p;
        EXPECT_NE(decode_packet(damaged, p), DecodeError::None) << "bit " << bit;
    }
}

TEST(UpdatePayload, RequestsRoundTripAndRefuseWrongLengths) {
    // Each row: the encoded payload, its decoder's verdict on it, and on it one byte shorter and longer.
    struct Case {
        const char* what;
        Bytes payload;
        std::function<bool(const Bytes&)> decodes_same;
    };
    const UnlockRequest unlock{0x78000, 0x5A};
    const AreaRequest area{1, 0, 0x8000, 262144, 0xDEADBEEF};
    const CommitRequest commit{0x60000, 35072, 0xCAFEF00D};
    const ReadRequest read{0x60400, 1024};
    const CssRequest css{0x78100, 0x0B};
    const Case cases[] = {
        {"unlock", encode(unlock), [&](const Bytes& b) { return decode_unlock(b) == unlock; }},
        {"area", encode(area), [&](const Bytes& b) { return decode_area(b) == area; }},
        {"commit", encode(commit), [&](const Bytes& b) { return decode_commit(b) == commit; }},
        {"read", encode(read), [&](const Bytes& b) { return decode_read(b) == read; }},
        {"css", encode(css), [&](const Bytes& b) { return decode_css(b) == css; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.decodes_same(c.payload)) << c.what;
        Bytes shorter = c.payload;
        shorter.pop_back();
        EXPECT_FALSE(c.decodes_same(shorter)) << c.what << " shorter";
        Bytes longer = c.payload;
        longer.push_back(0);
        EXPECT_FALSE(c.decodes_same(longer)) << c.what << " longer";
    }
    EXPECT_EQ(to_hex(encode(area)), "01 00 00 00 00 80 00 00 00 00 04 00 EF BE AD DE");
}

TEST(UpdatePayload, DataCarriesOneToMaxBytes) {
    struct Case {
        std::size_t size;
        bool good;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{kMaxData, true}, Case{kMaxData + 1, false}}) {
        const DataRequest r{0x8000, Bytes(c.size, 0x3C)};
        const auto decoded = decode_data(encode(r));
        EXPECT_EQ(decoded.has_value(), c.good) << c.size;
        if (decoded) {
            EXPECT_EQ(*decoded, r);
        }
    }
}

TEST(UpdatePayload, AnswersAndRecords) {
    const DeviceInfo info{0x0100, 1024, 0x80000, 1, 0};
    EXPECT_EQ(decode_device_info(encode(info)), info);
    EXPECT_FALSE(decode_device_info(Bytes(11, 0)));
    const Answer answer{AnswerStatus::OutOfOrder, encode_u32(0x60800)};
    EXPECT_EQ(to_hex(encode(answer)), "06 00 00 00 00 08 06 00");
    EXPECT_EQ(decode_answer(encode(answer)), answer);
    EXPECT_FALSE(decode_answer(Bytes{0, 0, 0}));
    EXPECT_FALSE(decode_u32(Bytes{1, 2, 3}));
    const CssRecord record{0x0B, 1, 0x8000, 4096, 0x11223344};
    const Bytes css = encode(record);
    ASSERT_EQ(css.size(), kCssRecordSize);
    EXPECT_EQ(to_hex(css), "43 53 53 31 0B 01 00 00 00 80 00 00 00 10 00 00 44 33 22 11");
    EXPECT_EQ(decode_css_record(css), record);
    EXPECT_FALSE(decode_css_record(Bytes(kCssRecordSize, 0xFF))); // erased
}

TEST(UpdatePayload, ARefusalTextIsShortPrintableAscii) {
    struct Case {
        std::string why;
        std::string sent;
    };
    const std::string long_text(kMaxRefusalText + 40, 'x');
    const Case cases[] = {
        {"request 3: function code 0 is not a function the converter serves",
         "request 3: function code 0 is not a function the converter serves"},
        {"tab\there\nand \xC3\xA9", "tab?here?and ??"},
        {long_text, long_text.substr(0, kMaxRefusalText)},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Bytes data = encode_refusal_text(c.why);
        EXPECT_EQ(std::string(data.begin(), data.end()), c.sent) << c.why;
        EXPECT_EQ(decode_refusal_text(data), c.sent) << c.why;
    }
    // What arrives from a device is made safe the same way, however long it is.
    const Bytes hostile{'o', 'k', 0x00, 0x1B, 0xFF};
    EXPECT_EQ(decode_refusal_text(hostile), "ok???");
    EXPECT_EQ(decode_refusal_text(Bytes(1000, 'a')).size(), kMaxRefusalText);
    EXPECT_STREQ(answer_status_text(AnswerStatus::ImageRefused),
                 "the device refused the configuration image");
    EXPECT_EQ(decode_answer(encode(Answer{AnswerStatus::ImageRefused, encode_refusal_text("why")}))->status,
              AnswerStatus::ImageRefused);
}

TEST(UpdateStateFile, RoundTripsAndRefusesWhatItDoesNotKnow) {
    const StateReport reports[] = {
        {{DeviceProgram::BootLoader, BankState::HalfWritten, BankState::Erased}, 6},
        {{DeviceProgram::Application, BankState::Valid, BankState::Valid}, 0},
        {{DeviceProgram::Unknown, BankState::Unchanged, BankState::Refused}, 10},
        {{DeviceProgram::BootLoader, BankState::Unchanged, BankState::HalfWritten}, std::nullopt},
    };
    for (const StateReport& r : reports) {
        const std::string text = state_file_text(r);
        const std::optional<StateReport> back = parse_state_file(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->state, r.state) << text;
        EXPECT_EQ(back->result, r.result) << text;
    }
    EXPECT_EQ(state_file_text(reports[0]),
              "Ethernet_Update state 1\ndevice=boot_loader\nfirmware=half_written\n"
              "configuration=erased\nresult=6\n");
    // Written on another system, with a key of a later updater.
    const auto crlf = parse_state_file(
        "Ethernet_Update state "
        "1\r\ndevice=application\r\nlater=1\r\nfirmware=valid\r\nconfiguration=unchanged\r\n");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->state, (DeviceState{DeviceProgram::Application, BankState::Valid, BankState::Unchanged}));
    EXPECT_FALSE(crlf->result);
    const char* const refused[] = {
        "",
        "Ethernet_Update state 2\ndevice=application\nfirmware=valid\nconfiguration=valid\n",
        "Ethernet_Update state 1\ndevice=somewhere\nfirmware=valid\nconfiguration=valid\n",
        "Ethernet_Update state 1\ndevice=application\nfirmware=gone\nconfiguration=valid\n",
        "Ethernet_Update state 1\ndevice=application\nfirmware=valid\n",
        "Ethernet_Update state 1\ndevice=application\nfirmware=valid\nconfiguration=valid\nresult=x\n",
    };
    for (const char* text : refused)
        EXPECT_FALSE(parse_state_file(text)) << text;
    EXPECT_TRUE(bank_lost(BankState::Erased));
    EXPECT_TRUE(bank_lost(BankState::Refused));
    EXPECT_FALSE(bank_lost(BankState::Unchanged));
    EXPECT_FALSE(bank_lost(BankState::Valid));
}
