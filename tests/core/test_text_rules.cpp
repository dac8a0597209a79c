#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/common/addresses.h"
#include "core/common/text.h"

namespace {

// One input text and what parse_int must give for it; nullopt means the text must be refused.
struct IntCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

// The whole text must be one number: leading blanks and a single sign are allowed, but a trailing
// blank, a tab, an inner blank, a fraction or a binary prefix refuses it. Hexadecimal is written
// with $, x or 0x in any letter case and may follow a sign. The value must fit int32: "$80000000"
// is refused rather than wrapped, so "-2147483648" is the only way to reach INT32_MIN.
TEST(IntegerConversion, WholeTextRules) {
    const IntCase cases[] = {
        {"0", 0},
        {"255", 255},
        {"007", 7},
        {"   42", 42},
        {"+5", 5},
        {"-1", -1},
        {"  -12", -12},
        {"$FF", 255},
        {"$ff", 255},
        {"xFF", 255},
        {"XfF", 255},
        {"0x1A", 26},
        {"0X1a", 26},
        {"-$10", -16},
        {"+0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        // Around the short way for plain digits, which takes at most nine.
        {"999999999", 999999999},
        {"1000000000", 1000000000},
        {"0000000012", 12},
        {"000000000x1", std::nullopt},
        {"123456789x", std::nullopt},
        // no conversion
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 ", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"$G", std::nullopt},
        {"0b101", std::nullopt},
        {"1.0", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"\t1", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    // Each text is converted both as a C string and as a string_view, so the two overloads must
    // agree on every row.
    for (const auto& c : cases) {
        EXPECT_EQ(qx::parse_int(c.text), c.expected) << "text: \"" << c.text << "\"";
        EXPECT_EQ(qx::parse_int(std::string_view(c.text)), c.expected) << "view: \"" << c.text << "\"";
    }
}

// A view ends at its size, whatever follows in memory; a zero inside it is no digit.
TEST(IntegerConversion, AViewEndsAtItsSize) {
    using namespace std::string_view_literals;
    // Views cut from longer literals: "12x" limited to two characters reads as 12, so conversion
    // must stop at the view's size, while "0x" and "-" alone have no digits and are refused.
    EXPECT_EQ(qx::parse_int("12x"sv.substr(0, 2)), 12);
    EXPECT_EQ(qx::parse_int("0x1"sv.substr(0, 2)), std::nullopt);
    EXPECT_EQ(qx::parse_int("-5"sv.substr(0, 1)), std::nullopt);
    EXPECT_EQ(qx::parse_int("1\0"sv), std::nullopt);
    // The C string stops at its zero byte, so "1\0" gives 1 here, unlike the view above that holds
    // the zero.
    EXPECT_EQ(qx::parse_int("1\0"), 1);
}

// parse_int_or gives the fallback when the text does not convert; in_range bounds are inclusive,
// accept hexadecimal ("$FF" in 0..255) and refuse empty text.
TEST(IntegerConversion, RangeChecksCountFailureAsMinusOne) {
    EXPECT_EQ(qx::parse_int_or("abc", -1), -1);
    EXPECT_TRUE(qx::in_range("$FF", 0, 255));
    EXPECT_FALSE(qx::in_range("", 0, 255));
    EXPECT_FALSE(qx::in_range("256", 0, 255));
    EXPECT_TRUE(qx::in_range("-1", -1, 0));
}

// The dialog's check splits at dots and converts each part with the integer rule, so it inherits
// leading blanks and hexadecimal. A blank after a part's digits, a fifth part read into part four
// as "125.1", a value over 255 or a negative part fails.
TEST(Ipv4TextCheck, TableDialogRule) {
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.125", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"192. 168. 1. 125", true}, // blanks right after a dot
        {" 192.168.1.125", true},   // and in front of the first part
        {"$C0.168.1.1", true},      // the integer conversion takes hexadecimal
        {"192.168.1", false},       // part 3 empty
        {"192.168.1.125.1", false}, // part 4 is 125.1
        {"192.168.1.300", false},
        {"192.168.1.125 ", false}, // blank after the last digit
        {"192 .168.1.125", false},
        {"", false},
        {"...", false},
        {"-1.0.0.0", false},
        {"a.b.c.d", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(qx::ipv4_text_check(text), expected) << "text: \"" << text << "\"";
    }
}

// The compiler's split never fails: it trims blanks around each part, keeps leading parts in front
// and puts the last part fourth, so "1.2" gives {"1", "", "", "2"}. Surplus dots stay in part four
// ("4.5"), and letters pass unchecked.
TEST(AddressSplitting, CompilerRule) {
    using Parts = std::array<std::string_view, 4>;
    const std::pair<const char*, Parts> cases[] = {
        {"192.168.1.10", {"192", "168", "1", "10"}},
        {" 192 . 168 . 1 . 10 ", {"192", "168", "1", "10"}},
        {"1.2.3", {"1", "2", "", "3"}},
        {"1.2", {"1", "", "", "2"}},
        {"5", {"", "", "", "5"}},
        {"", {"", "", "", ""}},
        {"1.2.3.4.5", {"1", "2", "3", "4.5"}},
        {"a.b.c.d", {"a", "b", "c", "d"}},
        {"1..3.4", {"1", "", "3", "4"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(qx::split_address_for_compile(text), expected) << "text: \"" << text << "\"";
    }
}

// The update dialog wants exactly four decimal parts, each 0..255, allows blanks around parts and
// keeps each part as typed, so "010" stays "010"; hexadecimal, signs, empty parts and a fifth part
// are refused.
TEST(AddressSplitting, UpdateDialogCheck) {
    using Parts = std::array<std::string, 4>;
    const std::pair<const char*, std::optional<Parts>> cases[] = {
        {"192.168.2.205", Parts{"192", "168", "2", "205"}},
        {"  192 . 168 . 2 . 205  ", Parts{"192", "168", "2", "205"}},
        {"010.0.0.1", Parts{"010", "0", "0", "1"}},
        {"192.168.2", std::nullopt},
        {"192.168.2.256", std::nullopt},
        {"192.168.2.2.5", std::nullopt},
        {"192.168..5", std::nullopt},
        {"$C0.168.2.1", std::nullopt}, // decimal only
        {"0xC0.168.2.1", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"", std::nullopt},
        {"-1.0.0.0", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(qx::split_address_check(text), expected) << "text: \"" << text << "\"";
    }
}

TEST(AddressSplitting, CommandLineRule) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"192.168.2.205", 0xC0A802CDu},   {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu}, {"010.0.0.1", 0x0A000001u},
        {"127.0.60.1", 0x7F003C01u},      {"192.168.2", std::nullopt},
        {"192.168.2.256", std::nullopt},  {"192.168.2.2.5", std::nullopt},
        {"192.168..5", std::nullopt},     {"0001.0.0.1", std::nullopt},
        {" 1.2.3.4", std::nullopt},       {"1.2.3.4 ", std::nullopt},
        {"+1.2.3.4", std::nullopt},       {"$C0.168.2.1", std::nullopt},
        {"1.2.3.4/24", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(qx::dotted_quad_value(text), expected) << "text: \"" << text << "\"";
    }
}

// The count, a blank and the singular appear only for n equal to 1; otherwise the plural is used,
// or, when the plural is empty, the singular plus "s", so 0 gives "0 bits".
TEST(CountedText, SingularForOneOnly) {
    struct Case {
        std::uint64_t n;
        const char* one;
        const char* many;
        const char* expected;
    };
    const Case cases[] = {
        {0, "bit", "", "0 bits"},
        {1, "bit", "", "1 bit"},
        {2, "error", "", "2 errors"},
        {1, "IP list entry", "IP list entries", "1 IP list entry"},
        {64, "IP list entry", "IP list entries", "64 IP list entries"},
        {35072, "byte", "", "35072 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::counted(c.n, c.one, c.many), c.expected);
}

} // namespace
