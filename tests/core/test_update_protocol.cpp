/*
 * Checks the update protocol layer by layer: a CRC-32 helper, the packet frame of header, payload
 * and trailing CRC, the fixed-size request and answer payloads, the refusal text a device sends
 * back, the state file an updater writes and the Identify answer with its reasons for refusal.
 * Encoders and decoders are tested in pairs: a value is encoded, compared byte for byte with a hex
 * string where the layout matters, then decoded and compared field by field. Damage tests start
 * from one good encoding, alter it in a single way and expect one specific error code or reason
 * text. Decoders report failure as a DecodeError, an empty optional or a Result carrying an error
 * text, depending on the layer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/image/config_image.h"
#include "core/update/crc32.h"
#include "core/update/device_state.h"
#include "core/update/update_protocol.h"
#include "testkit/test_support.h"

using namespace qx::update;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Renders bytes through the test kit's formatter so encodings compare directly with the spaced
// upper-case hex strings below.
std::string to_hex(const Bytes& b) {
    return qx::test::hex_bytes(std::string(b.begin(), b.end()));
}

} // namespace

// 0xCBF43926 is the standard CRC-32 check value over "123456789", and empty input gives 0. The
// second argument carries a running CRC: the CRC of the first four bytes, passed as the start for
// the other five, must equal the one-shot value, so data can be checksummed in pieces.
TEST(Crc32, KnownValuesAndContinuation) {
    const std::string check = "123456789";
    const Bytes bytes(check.begin(), check.end());
    EXPECT_EQ(crc32(bytes), 0xCBF43926u);
    EXPECT_EQ(crc32(Bytes{}), 0u);
    EXPECT_EQ(crc32(std::span(bytes).subspan(4), crc32(std::span(bytes).first(4))), 0xCBF43926u);
}

// Multi-byte fields are little-endian: sequence 0x1234 is written 34 12 and an 8-byte payload puts
// 08 00 in the length field. An empty payload makes a 16-byte packet, header plus four CRC bytes,
// and every packet must decode back to itself.
TEST(UpdatePacket, EncodesByteForByte) {
    struct Case {
        Packet packet;
        const char* hex;
    };
    const Case cases[] = {
        {{0x01, 0x1234, {}}, "51 58 55 50 01 01 34 12 00 00 00 00 64 6A 0F DC"},
        {{0x0A, 0x1234, {}}, "51 58 55 50 01 0A 34 12 00 00 00 00 9E 3E 08 DE"},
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

// The expected codes show that header faults are named before the CRC is compared: a bad magic,
// version, length or reserved byte would also break the CRC, yet each gets its own code. A changed
// type or sequence byte has no rule of its own and is caught only by the CRC, which covers header
// and payload.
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
             // The length field becomes 0xFFFF and the packet grows to match, so the sizes agree
             // and BadLength can only come from a cap on the payload length below 0xFFFF.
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
        // p starts filled with other values so that any write by a refusing decode would show in
        // the comparison below.
        Packet p{0x42, 0x4242, {1, 2, 3}};
        const Packet untouched = p;
        EXPECT_EQ(decode_packet(damaged, p), c.expected) << c.what;
        EXPECT_EQ(p, untouched) << c.what << ": a refused packet must leave the result alone";
    }
}

// Flips every bit of the packet in turn, header included; each single-bit change must be refused,
// by a field rule or by the CRC, which detects every single-bit error.
TEST(UpdatePacket, EveryFlippedBitIsCaught) {
    const Bytes good = encode_packet({static_cast<std::uint8_t>(Command::WriteBegin), 300,
                                      encode(AreaRequest{2, 0, 0x60000, 35072, 0x12345678})});
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        Bytes damaged = good;
        // bit / 8 picks the byte and bit % 8 the bit within it: bit 13 flips 0x20 in byte 1.
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        Packet p;
        EXPECT_NE(decode_packet(damaged, p), DecodeError::None) << "bit " << bit;
    }
}

// Each payload decoder must take exactly its encoded length: dropping the last byte or appending a
// zero must make it refuse or decode something unequal.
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
    // The first two area fields take two bytes each, followed by three little-endian 32-bit words:
    // 0x8000, then 262144 as 00 00 04 00, then the CRC.
    EXPECT_EQ(to_hex(encode(area)), "01 00 00 00 00 80 00 00 00 00 04 00 EF BE AD DE");
}

// A data request carries from 1 to kMaxData bytes; the decoder refuses both an empty payload and
// one byte over, and only accepted sizes are compared after decoding.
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

// Device info needs more than 11 bytes, and an answer starts with a four-byte status word:
// OutOfOrder with 0x60800 encodes as 06 00 00 00 then 00 08 06 00. A CSS record is exactly
// kCssRecordSize bytes, four fixed leading bytes, two single-byte fields, two zero bytes and three
// little-endian words, and a record of all 0xFF bytes, as erased memory reads, is refused.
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

// A refusal text is cut to kMaxRefusalText bytes and each byte outside printable ASCII becomes
// '?', one for one, so a tab, a newline and each of the two bytes of "é" turn into '?'.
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
    // A zero byte, an escape byte and 0xFF each show as '?', and a 1000-byte text arrives cut to
    // the limit.
    EXPECT_EQ(decode_refusal_text(hostile), "ok???");
    EXPECT_EQ(decode_refusal_text(Bytes(1000, 'a')).size(), kMaxRefusalText);
    EXPECT_STREQ(answer_status_text(AnswerStatus::ImageRefused),
                 "the device refused the configuration image");
    // An ImageRefused answer may carry a refusal text as its data and still decodes with that
    // status.
    EXPECT_EQ(decode_answer(encode(Answer{AnswerStatus::ImageRefused, encode_refusal_text("why")}))->status,
              AnswerStatus::ImageRefused);
}

// The state file is a header line carrying format number 1, then key=value lines, with result
// optional. Parsing accepts CRLF line ends and skips unknown keys, but refuses empty text, another
// format number, an unknown value, a missing configuration line or a non-numeric result.
TEST(UpdateStateFile, RoundTripsAndRefusesWhatItDoesNotKnow) {
    const StateReport reports[] = {
        {{DeviceProgram::BootLoader, BankState::HalfWritten, BankState::Erased}, 6},
        {{DeviceProgram::Application, BankState::Valid, BankState::Valid}, 0},
        {{DeviceProgram::Unknown, BankState::Unchanged, BankState::Refused}, 10},
        {{DeviceProgram::BootLoader, BankState::Unchanged, BankState::HalfWritten}, std::nullopt},
    };
    // Every report must survive writing and reading, including the last one, whose result is
    // empty.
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
    // Erased and Refused count as a lost bank; Unchanged and Valid do not.
    EXPECT_TRUE(bank_lost(BankState::Erased));
    EXPECT_TRUE(bank_lost(BankState::Refused));
    EXPECT_FALSE(bank_lost(BankState::Unchanged));
    EXPECT_FALSE(bank_lost(BankState::Valid));
}

namespace {

// A configured unit in its application, as the tables below start from.
Identity configured_unit() {
    // Every field holds a value, with the settings of a configured unit; the hex row in the next
    // test pins where each one lands.
    Identity id;
    id.serial = "QX000042";
    id.mac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x2A};
    id.program = RunningProgram::Application;
    id.firmware_valid = true;
    id.firmware_version = 0x0203;
    id.boot_loader_version = 0x0100;
    id.configuration_valid = true;
    id.image_crc = 0xCAFEF00D;
    id.settings = {{192, 168, 2, 205}, {255, 255, 255, 0}, {255, 255, 255, 255}, 63};
    return id;
}

} // namespace

// The encoding is kIdentityFixedSize bytes plus the serial, whose length byte ends the fixed part.
// A boot-loader unit with most fields left empty and one with the longest serial and DNet_ID 0
// must round trip as well, alone and inside an Ok answer.
TEST(IdentifyAnswer, RoundTripsFieldByField) {
    Identity boot_loader;
    boot_loader.serial = "a";
    boot_loader.mac = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA};
    boot_loader.program = RunningProgram::BootLoader;
    boot_loader.boot_loader_version = 0x0100;
    Identity long_serial = configured_unit();
    long_serial.serial = "Z9-_" + std::string(kMaxSerialLength - 4, 'q');
    long_serial.program = RunningProgram::BootLoader;
    long_serial.settings.dnet_id = 0;
    for (const Identity& id : {configured_unit(), boot_loader, long_serial}) {
        const Bytes data = encode(id);
        EXPECT_EQ(data.size(), kIdentityFixedSize + id.serial.size()) << id.serial;
        const qx::Result<Identity> back = decode_identity(data);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, id) << id.serial;
        // Inside an answer too.
        const qx::Result<Identity> answered = decode_identify_answer(encode(Answer{AnswerStatus::Ok, data}));
        ASSERT_TRUE(answered) << answered.error();
        EXPECT_EQ(*answered, id);
    }
    // Byte 0 is the program (0 for the application), bytes 1 and 2 the two valid flags, byte 3
    // reserved, then the six MAC bytes, two reserved bytes, the firmware version (03 02 for
    // 0x0203), the boot-loader version, the image CRC, IP address, mask and gateway, the DNet_ID
    // (3F), the serial length (08) and the serial: 34 fixed bytes in all.
    EXPECT_EQ(to_hex(encode(configured_unit())),
              "00 01 01 00 02 51 58 00 00 2A 00 00 03 02 00 01 0D F0 FE CA C0 A8 02 CD FF FF FF 00 FF FF FF "
              "FF 3F 08 51 58 30 30 30 30 34 32");
}

// Each reason is matched as a substring of an error that must start with "the Identify answer is
// refused: ". Sizes are reported with both counts, serial positions count from 1, flags must be 0
// or 1, reserved bytes 0 and DNet_ID 0..63; a unit without a valid configuration must have CRC,
// addresses and DNet_ID all zero.
TEST(IdentifyAnswer, EveryMalformedAnswerIsRefusedWithItsReason) {
    const Bytes good = encode(configured_unit());
    Identity unconfigured = configured_unit();
    unconfigured.configuration_valid = false;
    unconfigured.image_crc = 0;
    unconfigured.settings = {};
    const Bytes bare = encode(unconfigured);
    ASSERT_TRUE(decode_identity(bare));
    struct Case {
        const char* what;
        Bytes start;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // serial_length(n) keeps the fixed part, writes n as its last byte and appends n letters, so
    // the sizes agree and only the length rule can refuse.
    const auto serial_length = [](std::size_t n) {
        return [n](Bytes& b) {
            b.resize(kIdentityFixedSize);
            b.back() = static_cast<std::uint8_t>(n);
            b.insert(b.end(), n, 'A');
        };
    };
    const Case cases[] = {
        {"empty", good, [](Bytes& b) { b.clear(); }, "short: 0 bytes of data, the shortest holds 35"},
        {"no serial at all", good, [](Bytes& b) { b.resize(kIdentityFixedSize); }, "short: 34 bytes"},
        {"serial cut short", good, [](Bytes& b) { b.pop_back(); },
         "short: 41 bytes of data, a serial of 8 makes 42"},
        {"one byte more", good, [](Bytes& b) { b.push_back('7'); },
         "oversized: 43 bytes of data, a serial of 8 makes 42"},
        {"a hundred bytes more", good, [](Bytes& b) { b.insert(b.end(), 100, 0); }, "oversized: 142"},
        {"serial length 0 before a serial", good, [](Bytes& b) { b[kIdentityFixedSize - 1] = 0; },
         "serial length 0, must be 1..32"},
        {"serial length 33", good, serial_length(33), "serial length 33, must be 1..32"},
        {"serial length 255", good, serial_length(255), "serial length 255"},
        {"a slash in the serial", good, [](Bytes& b) { b[kIdentityFixedSize + 2] = '/'; },
         "the serial number holds the byte 0x2F at 3"},
        {"a dot in the serial", good, [](Bytes& b) { b.back() = '.'; }, "the byte 0x2E at 8"},
        {"a blank in the serial", good, [](Bytes& b) { b[kIdentityFixedSize] = ' '; }, "the byte 0x20 at 1"},
        {"a zero byte in the serial", good, [](Bytes& b) { b[kIdentityFixedSize + 4] = 0; }, "the byte 0x00"},
        {"a byte above ASCII", good, [](Bytes& b) { b[kIdentityFixedSize + 1] = 0xC3; }, "the byte 0xC3"},
        {"program 2", good, [](Bytes& b) { b[0] = 2; }, "program 2 is neither 0 (application) nor 1"},
        {"firmware valid 2", good, [](Bytes& b) { b[1] = 2; }, "firmware valid is 2, neither 0 nor 1"},
        {"configuration valid 255", good, [](Bytes& b) { b[2] = 0xFF; },
         "configuration valid is 255, neither 0 nor 1"},
        {"reserved byte 3", good, [](Bytes& b) { b[3] = 1; }, "reserved bytes are not 0"},
        {"reserved byte 11", good, [](Bytes& b) { b[11] = 0x80; }, "reserved bytes are not 0"},
        {"an application without a valid firmware", good,
         [](Bytes& b) {
             // The firmware version is zeroed as well, so only the rule that a running application
             // needs valid firmware can fire.
             b[1] = 0;
             b[12] = b[13] = 0;
         },
         "the application runs, but the firmware is said not to be valid"},
        {"a version for a firmware that is not valid", bare,
         [](Bytes& b) {
             // Starting from the unconfigured unit, switching to the boot loader with firmware
             // marked not valid leaves the version 2.03 as the only fault.
             b[0] = 1;
             b[1] = 0;
         },
         "firmware version 2.03 of a firmware that is not valid"},
        {"no configuration but a CRC-32", bare, [](Bytes& b) { b[16] = 1; }, "no valid configuration, yet"},
        {"no configuration but an IP address", bare, [](Bytes& b) { b[23] = 5; },
         "no valid configuration, yet"},
        {"no configuration but a gateway", bare, [](Bytes& b) { b[28] = 255; },
         "no valid configuration, yet"},
        {"no configuration but a DNet_ID", bare, [](Bytes& b) { b[32] = 1; }, "no valid configuration, yet"},
        {"DNet_ID 64", good, [](Bytes& b) { b[32] = 64; }, "DNet_ID 64 is outside 0..63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = c.start;
        c.damage(damaged);
        const qx::Result<Identity> r = decode_identity(damaged);
        ASSERT_FALSE(r);
        // rfind with start position 0 tests for a prefix.
        EXPECT_EQ(r.error().rfind("the Identify answer is refused: ", 0), 0u) << r.error();
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
    }
    // The answer's status word, before its data.
    struct AnswerCase {
        Bytes payload;
        const char* reason;
    };
    // The status word is judged before any data: fewer than four bytes, a non-Ok status, even with
    // good data after it, an unknown status number or non-zero reserved bytes refuse the answer.
    const AnswerCase answers[] = {
        {Bytes{0, 0, 0}, "short: 3 bytes, fewer than its status word"},
        {encode(Answer{AnswerStatus::BadRequest, {}}), "status 1: the device did not understand the request"},
        {encode(Answer{AnswerStatus::Locked, good}), "status 3: the device is locked"},
        {Bytes{0x2A, 0, 0, 0}, "status 42: unknown answer status"},
        {[&] {
             Bytes b = encode(Answer{AnswerStatus::Ok, good});
             // Byte 2 lies in the status word's reserved bytes, after the status value itself.
             b[2] = 1;
             return b;
         }(),
         "reserved bytes of the status word are not 0"},
        {encode(Answer{AnswerStatus::Ok, {}}), "short: 0 bytes of data"},
    };
    for (const AnswerCase& c : answers) {
        const qx::Result<Identity> r = decode_identify_answer(c.payload);
        ASSERT_FALSE(r) << c.reason;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
    }
}

// A serial holds 1 to kMaxSerialLength characters, with no blank, slash or backslash, and ".." is
// refused. version_text writes the high byte, a dot and the low byte as two digits: 0x0203 gives
// "2.03", 0xFFFF "255.255". MAC text is upper-case hex pairs joined by '-'.
TEST(IdentifyAnswer, SerialsVersionsAndAddressesAsText) {
    struct SerialCase {
        std::string text;
        bool good;
    };
    const SerialCase serials[] = {
        {"QX000001", true}, {"a", true},     {std::string(kMaxSerialLength, 'z'), true},
        {"", false},        {"..", false},   {std::string(kMaxSerialLength + 1, 'z'), false},
        {"QX 1", false},    {"QX/1", false}, {"QX\\1", false},
    };
    for (const SerialCase& c : serials)
        EXPECT_EQ(is_serial_number(c.text), c.good) << c.text;
    EXPECT_EQ(version_text(0x0100), "1.00");
    EXPECT_EQ(version_text(0x0203), "2.03");
    EXPECT_EQ(version_text(0xFFFF), "255.255");
    EXPECT_EQ(mac_text({0x02, 0x51, 0x58, 0x00, 0x0A, 0xFF}), "02-51-58-00-0A-FF");
    qx::ParamBlock param;
    param.IP_Address = {10, 1, 2, 3};
    param.subnet_mask = {255, 255, 0, 0};
    param.gateway = {10, 1, 0, 1};
    param.node_address = 17;
    // address_settings copies IP address, mask, gateway and node address across unchanged while
    // they fit.
    EXPECT_EQ(address_settings(param), (AddressSettings{{10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 1}, 17}));
    param.node_address = 300; // no valid image holds it: cut, so that a reader refuses it
    EXPECT_EQ(address_settings(param).dnet_id, 255);
}
