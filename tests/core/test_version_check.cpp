/*
 * Checks how the program reads the version server's reply and builds its query. Conv_Version turns
 * a version text such as "2.001" into 2001: it starts after the first blank run, if there is one,
 * takes the first character and the three after the second, and converts them with the integer
 * rule, so the point itself is never checked. reply_names_newer_version compares that number with
 * the running version, 2001, and reply_holds_version tells a version reply from an empty one or an
 * error page.
 */
#include <gtest/gtest.h>

#include "core/shell/version.h"
#include "core/shell/version_check.h"

namespace {

// Only replies above 2.001 count as newer; any unreadable reply, such as "2.1", "10.000" or an
// HTML page, gives false, so a bad reply never reports an update.
TEST(VersionCheck, ReplyTable) {
    struct Case {
        std::string_view reply;
        bool newer;
    };
    const Case cases[] = {
        {"VER. 2.002", true},     {"VER. 2.001", false},
        {"VER. 2.000", false},    {"VER. 0.000", false},
        {"ver. 0.000", false},    {"  VER. 0.000\r\n", false},
        {"ver. 2.002", true},     {"2.002", true},
        {"VER.  2.002", true},    {"VER. 2.002 beta", true},
        {"VER. 2.002\r\n", true}, {"\r\nVER. 2.002\r\n", true},
        {"VER. 2.1", false},      {"VER. 10.000", false},
        {"VER. 3,000", true}, // the point is skipped whatever it is
        {"VER. 9.999", true},     {"", false},
        {" \r\n\t", false},       {"VER.", false},
        {"VER. ", false},         {"<html><body>Not found</body></html>", false},
        {"VER. -.999", false},    {"VER. 2.0O2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qx::reply_names_newer_version(c.reply), c.newer) << "reply: \"" << c.reply << "\"";
}

// What counts as an answer at all: a version, or the server's word for none.
TEST(VersionCheck, ReplyHoldsVersion) {
    struct Case {
        std::string_view reply;
        bool holds;
    };
    const Case cases[] = {
        {"VER. 2.002", true},  {"VER. 1.999\r\n", true},
        {"ver. 0.000", true},  {"  VER. 0.000\r\n", true},
        {"2.001", true},       {"", false},
        {" \r\n\t", false},    {"VER.", false},
        {"VER. 2.1", false},   {"<html><body>Proxy login</body></html>", false},
        {"VER. 2.0O2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qx::reply_holds_version(c.reply), c.holds) << "reply: \"" << c.reply << "\"";
}

// The second character is skipped whatever it is, UTF-8 aware, and only five characters count.
// "10.000" keeps "1" and ".00", which does not convert; "-.001" becomes "-001", which converts to
// -1 and reads as a failure, while "+.002" gives 2.
TEST(VersionCheck, ConvVersionEdges) {
    struct Case {
        std::string_view text;
        int version;
    };
    const Case cases[] = {
        {"2.001", 2001},
        {"0.000", 0},
        {"9.999", 9999},
        {"VER. 2.002", 2002},
        {"VER.   2.002   ", 2002},
        {"2.002 beta", -1}, // the first blank starts the version: "beta" is too short
        {"x 2.0021", 2002}, // after the fifth character nothing counts
        {"2x001", 2001},    // any second character
        {"2\xC3\xA9"
         "001",
         2001}, // a two-byte letter is one character
        {"\xC3\xA9.001", -1},
        {"2.1", -1},
        {"2.01", -1},
        {"", -1},
        {" ", -1},
        {"10.000", -1}, // "1.00" is not an integer
        {"a.bcd", -1},
        {"2. 01", -1},
        {"VER. 2.0 1", -1},
        {"-.001", -1}, // the conversion gives -1 itself
        {"+.002", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qx::Conv_Version(c.text), c.version) << "text: \"" << c.text << "\"";
}

TEST(VersionCheck, RunningVersionIsAVersion) {
    EXPECT_EQ(qx::Conv_Version(qx::kRunningVersion), 2001);
}

TEST(VersionCheck, ReplyVersionText) {
    EXPECT_EQ(qx::reply_version_text("VER. 2.002\r\n"), "2.002");
    EXPECT_EQ(qx::reply_version_text("2.002"), "2.002");
    EXPECT_EQ(qx::reply_version_text("VER.  2.002 beta "), "2.002 beta");
}

// The query URL is version_host plus a fixed path naming the program; a default VersionQuery uses
// that URL and a 10-second bound.
TEST(VersionCheck, QueryUrlAndDefaults) {
    const std::string url = qx::version_query_url();
    EXPECT_EQ(url, "http://" + qx::version_host() + "/home/download/GetversionSW.asp?nomesw=QX-CFG1");
    EXPECT_FALSE(qx::version_host().empty());
    const qx::VersionQuery query;
    EXPECT_EQ(query.url, url);
    EXPECT_EQ(query.bound, std::chrono::milliseconds(10000));
}

} // namespace
