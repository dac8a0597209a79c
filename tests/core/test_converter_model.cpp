/*
 * Checks the converter model in four parts. model::place writes a request's objects into a byte
 * area, and model::values turns them into the numbers a person reads. model::scaling gives the
 * factor behind each operation code, and predicted_input_area builds the input area from the
 * answered reads plus the per-entry error report. Small helpers split floats into 16-bit halves,
 * build RequestRecords and print bytes as hex, so each case is one table row whose result is
 * compared as text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/image/converter_model.h"
#include "testkit/image_test_support.h"

namespace {

using qx::RequestRecord;
namespace model = qx::model;

// Upper 16 bits of the float's IEEE bit pattern, for example 0x42F6 for 123.456F; low_word gives
// the lower 16, 0xE979.
std::uint16_t high_word(float f) {
    return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(f) >> 16);
}
std::uint16_t low_word(float f) {
    return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(f) & 0xFFFF);
}

// Trailing arguments default to 0: Bit 0, no conversion flags, operation 0 and no write flags, so
// a plain register or coil read needs only the first three.
RequestRecord request(std::uint8_t function, std::uint16_t position, std::uint16_t npoint,
                      std::uint16_t bit = 0, std::uint8_t conversion = 0, std::uint8_t operation = 0,
                      std::uint8_t write_flags = 0) {
    RequestRecord r;
    r.function_code = function;
    r.Position = position;
    r.NPoint = npoint;
    r.Bit = bit;
    r.conversion_flags = conversion;
    r.operation_code = operation;
    r.write_flags = write_flags;
    return r;
}

// Uppercase hex of bytes[from, from + count), one space between bytes, stopping early at the
// vector's end; for example {0x34, 0x12} gives "34 12".
std::string hex(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
    std::string s;
    for (std::size_t k = from; k < from + count && k < bytes.size(); ++k) {
        static const char* digits = "0123456789ABCDEF";
        if (!s.empty())
            s += ' ';
        s += digits[bytes[k] >> 4];
        s += digits[bytes[k] & 15];
    }
    return s;
}

constexpr std::uint8_t kFloat = qx::kConversionFloat;
constexpr std::uint8_t kLittle = qx::kConversionLittleEndian;
constexpr std::uint8_t kSigned = qx::kConversionSigned;
constexpr std::uint8_t kSwap = qx::kWriteSwap;
constexpr std::uint8_t kSwapW = qx::kWriteSwapW;
constexpr std::uint8_t kHolding = qx::FunctionReadHoldingRegisters;
constexpr std::uint8_t kCoils = qx::FunctionReadCoils;

struct PlaceCase {
    const char* what;
    RequestRecord r;
    std::vector<std::uint16_t> objects;
    std::uint8_t fill;    // the area's bytes before the request is placed
    std::size_t from;     // the bytes compared
    const char* expected; // hex of area[from .. from + count)
};

TEST(ConverterModel, PlacesEachKindOfRequest) {
    // 123.456 rounds to 123, which is 0x7B, so the float cases expect "7B 00 00 00". Divided by 10
    // it gives 12.3456, which rounds to 12 (0x0C). Multiplied by 100 it gives 12345.6, which
    // rounds to 12346 (0x303A, written "3A 30").
    const float f = 123.456F; // 0x42F6E979
    // -2.5 signed rounds away from zero to -3, stored as two's complement FD FF FF FF.
    const float neg = -2.5F;
    // Position is a byte offset into the area: registers at Position 2 fill bytes 2 to 5, and a
    // register at 454 puts its low byte 0x34 at 454 while its high byte would fall at 455, past
    // the 455-byte area. Bits count from bit Bit of byte Position: with Position 1 and Bit 6, four
    // coils land on byte 1 bits 6 and 7, then byte 2 bits 0 and 1.
    const std::vector<PlaceCase> cases = {
        {"registers low byte first, in order from Position",
         request(kHolding, 2, 2),
         {0x1234, 0xABCD},
         0,
         2,
         "34 12 CD AB"},
        {"Swap: each register high byte first",
         request(kHolding, 2, 2, 0, 0, 0, kSwap),
         {0x1234, 0xABCD},
         0,
         2,
         "12 34 AB CD"},
        {"Swap_W: the registers of a pair exchanged",
         request(kHolding, 2, 2, 0, 0, 0, kSwapW),
         {0x1234, 0xABCD},
         0,
         2,
         "CD AB 34 12"},
        {"Swap and Swap_W together",
         request(kHolding, 0, 2, 0, 0, 0, kSwap | kSwapW),
         {0x1234, 0xABCD},
         0,
         0,
         "AB CD 12 34"},
        {"Swap_W with an odd NPoint: the last register keeps its place",
         request(kHolding, 0, 3, 0, 0, 0, kSwapW),
         {1, 2, 3},
         0,
         0,
         "02 00 01 00 03 00"},
        {"Signed changes no byte", request(kHolding, 0, 1, 0, kSigned), {0xFFFE}, 0, 0, "FE FF"},
        {"bits from bit Bit of Position, across a byte edge",
         request(kCoils, 1, 4, 6),
         {1, 0, 1, 1},
         0,
         1,
         "40 03"},
        {"bits clear and set only their own bits",
         request(kCoils, 1, 4, 6),
         {1, 0, 1, 0},
         0xFF,
         0,
         "FF 7F FD FF"},
        {"float, big endian: the first register is the high word",
         request(kHolding, 0, 2, 0, kFloat),
         {high_word(f), low_word(f)},
         0,
         0,
         "7B 00 00 00"},
        {"float, little endian: the first register is the low word",
         request(kHolding, 0, 2, 0, kFloat | kLittle),
         {low_word(f), high_word(f)},
         0,
         0,
         "7B 00 00 00"},
        {"float divided by 10 and rounded",
         request(kHolding, 0, 2, 0, kFloat, 1),
         {high_word(f), low_word(f)},
         0,
         0,
         "0C 00 00 00"},
        {"float multiplied by 100 and rounded",
         request(kHolding, 0, 2, 0, kFloat, 6),
         {high_word(f), low_word(f)},
         0,
         0,
         "3A 30 00 00"}, // 12346
        {"negative float, signed: two's complement, halves away from zero",
         request(kHolding, 0, 2, 0, kFloat | kSigned),
         {high_word(neg), low_word(neg)},
         0,
         0,
         "FD FF FF FF"},
        {"negative float, unsigned: kept at 0",
         request(kHolding, 0, 2, 0, kFloat),
         {high_word(neg), low_word(neg)},
         0xAA,
         0,
         "00 00 00 00"},
        {"float beyond 32 bits, unsigned: kept at 4294967295",
         request(kHolding, 0, 2, 0, kFloat),
         {high_word(5e9F), low_word(5e9F)},
         0,
         0,
         "FF FF FF FF"},
        {"float beyond 32 bits, signed: kept at 2147483647",
         request(kHolding, 0, 2, 0, kFloat | kSigned),
         {high_word(5e9F), low_word(5e9F)},
         0,
         0,
         "FF FF FF 7F"},
        {"float not a number gives 0",
         request(kHolding, 0, 2, 0, kFloat),
         {0x7FC0, 0x0000},
         0xAA,
         0,
         "00 00 00 00"},
        {"float with an odd NPoint: a pair, then a register",
         request(kHolding, 0, 3, 0, kFloat),
         {high_word(f), low_word(f), 0x0102},
         0,
         0,
         "7B 00 00 00 02 01"},
        {"data past the area's end is dropped", request(kHolding, 454, 2), {0x1234, 0x5678}, 0, 453, "00 34"},
        {"fewer objects than NPoint fill only their own place",
         request(kHolding, 0, 3),
         {0x1111},
         0xAA,
         0,
         "11 11 AA AA AA AA"},
    };
    // A fresh 455-byte area per case, pre-filled with c.fill. This lets a case show bytes that
    // must stay untouched, as 0xAA or 0xFF.
    for (const PlaceCase& c : cases) {
        std::vector<std::uint8_t> area(455, c.fill);
        model::place(c.r, c.objects, area);
        // Byte count taken from the expected text: each byte is two digits plus a space except the
        // last, so "34 12 CD AB" (11 characters) gives (11 + 1) / 3 = 4.
        const std::size_t count = (std::string(c.expected).size() + 1) / 3;
        EXPECT_EQ(hex(area, c.from, count), c.expected) << c.what;
    }
}

TEST(ConverterModel, ValuesAsAPersonReadsThem) {
    // Read signed, -1234.5 rounds away from zero to -1235; the odd third register 0x8000 is read
    // alone as a signed register, -32768.
    const float f = -1234.5F;
    struct Case {
        const char* what;
        RequestRecord r;
        std::vector<std::uint16_t> objects;
        std::vector<std::int64_t> expected;
    } const cases[] = {
        {"registers unsigned", request(kHolding, 0, 2), {0xFFFF, 7}, {65535, 7}},
        {"registers signed", request(kHolding, 0, 2, 0, kSigned), {0xFFFF, 7}, {-1, 7}},
        {"bits as 0 and 1", request(kCoils, 0, 3), {0, 1, 5}, {0, 1, 1}},
        {"float signed, then an odd register",
         request(kHolding, 0, 3, 0, kFloat | kSigned),
         {high_word(f), low_word(f), 0x8000},
         {-1235, -32768}},
        {"float unsigned x 10",
         request(kHolding, 0, 2, 0, kFloat, 5),
         {high_word(12.25F), low_word(12.25F)},
         {123}},
    };
    // values gives one number per register, per float pair or per bit. A bit object of 5 reads as
    // 1, and 12.25 multiplied by 10 is 122.5, which rounds to 123.
    for (const Case& c : cases)
        EXPECT_EQ(model::values(c.r, c.objects), c.expected) << c.what;
}

TEST(ConverterModel, ScalingOfEachOperationCode) {
    // Code 0 keeps factor 1; codes 1 to 4 divide by 10 up to 10000, and codes 5 to 8 multiply by
    // the same four factors.
    const std::uint32_t factors[] = {1, 10, 100, 1000, 10000, 10, 100, 1000, 10000};
    for (std::uint8_t code = 0; code < 9; ++code) {
        const model::Scaling s = model::scaling(code);
        EXPECT_EQ(s.factor, factors[code]) << int(code);
        EXPECT_EQ(s.divide, code >= 1 && code <= 4) << int(code);
    }
    // Code 9, past the nine known codes, falls back to factor 1.
    EXPECT_EQ(model::scaling(9).factor, 1U);
}

TEST(ConverterModel, PredictedInputAreaHoldsAnsweredReadsAndTheErrorReport) {
    // Only the fields set below differ from the reset image.
    auto image = qx::test::reset_image();
    image->param.input_size = 20;
    image->param.request_count = 3;
    image->requests[0] = request(kHolding, 0, 1);
    image->requests[1] = request(kCoils, 2, 3, 1);
    image->requests[2] = request(qx::FunctionWriteMultipleRegisters, 4, 2); // the output area's
    image->param.error_check = 1;
    image->param.start_address = 10;
    // Error report for 10 entries from area byte 10: entry n sits at byte 10 + (n - 1) / 8, bit (n
    // - 1) % 8.
    image->param.ip_list_count = 10;

    model::LiveState state;
    state.objects = {std::vector<std::uint16_t>{0xBEEF}, std::nullopt,
                     std::vector<std::uint16_t>{0x1111, 0x2222}};
    // Entry 2 is byte 10 bit 1 and entry 10 is byte 11 bit 1, hence "02 02" at bytes 10 and 11.
    state.entry_in_error = {false, true, false, false, false, false, false, false, false, true};
    std::vector<std::uint8_t> area = model::predicted_input_area(*image, state);
    ASSERT_EQ(area.size(), 20U);
    EXPECT_EQ(hex(area, 0, 6), "EF BE 00 00 00 00")
        << "the coils never answered, the write is not in the input area";
    EXPECT_EQ(hex(area, 10, 8), "02 02 00 00 00 00 00 00") << "entries 2 and 10 in error";

    // The coils now answer 1, 1, 1 from byte 2 bit 1, setting bits 1 to 3 of byte 2: 0x0E.
    state.objects[1] = std::vector<std::uint16_t>{1, 1, 1};
    image->param.error_check = 0;
    area = model::predicted_input_area(*image, state);
    EXPECT_EQ(hex(area, 2, 1), "0E");
    EXPECT_EQ(hex(area, 10, 8), "00 00 00 00 00 00 00 00") << "no error report while the check is off";
}

TEST(ConverterModel, ErrorReportBitOfAnEntry) {
    // Entry 1 is the start byte's bit 0, entry 9 moves on to the next byte, and entry 64 ends at
    // byte 3 + 63 / 8 = 10, bit 7.
    EXPECT_EQ(model::error_report_bit(3, 1).byte, 3U);
    EXPECT_EQ(model::error_report_bit(3, 1).bit, 0);
    EXPECT_EQ(model::error_report_bit(3, 9).byte, 4U);
    EXPECT_EQ(model::error_report_bit(3, 64).byte, 10U);
    EXPECT_EQ(model::error_report_bit(3, 64).bit, 7);
}

} // namespace
