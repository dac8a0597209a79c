// The monitor's log and image texts, and a log that outlives a killed process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "probe/monitor_log.h"
#include "testkit/test_support.h"

namespace qx::probe {
namespace {

namespace fs = std::filesystem;
using qx::test::read_all;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Builds a system_clock time point that lies ms milliseconds after the epoch, so each expected
// time text is fixed no matter when or where the test runs.
system_clock::time_point at_ms(long long ms) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(milliseconds(ms)));
}

// A write-list request whose mnemonic holds both a comma and double quotes, so a CSV line made
// from it must wrap that field in quotes and double each inner quote.
MonitorRequest sample_request() {
    MonitorRequest m;
    m.request.list = AccessList::Write;
    m.request.row = 7;
    m.request.address = "127.0.0.21";
    m.request.port = 502;
    m.request.unit = 3;
    m.request.function = 3;
    m.request.start = 100;
    m.request.count = 2;
    m.mnemonic = "pump, \"main\"";
    return m;
}

TEST(MonitorLog, TimesAreRfc3339UtcWithMilliseconds) {
    // Covers the epoch itself and a leap day; the milliseconds are always padded to three digits,
    // so 5 ms gives ".005".
    EXPECT_EQ(rfc3339_utc_ms(at_ms(1797267903123)), "2026-12-14T17:05:03.123Z");
    EXPECT_EQ(rfc3339_utc_ms(at_ms(0)), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(rfc3339_utc_ms(at_ms(951782400005)), "2000-02-29T00:00:00.005Z");
}

TEST(MonitorLog, ResultWords) {
    const struct {
        ProbeResult r;
        const char* word;
    } cases[] = {
        {{Outcome::Ok, 0, {}, 0, {}}, "ok"},
        {{Outcome::Exception, 2, {}, 0, {}}, "exception 2"},
        {{Outcome::Timeout, 0, {}, 0, {}}, "time-out"},
        {{Outcome::Refused, 0, {}, 0, {}}, "refused"},
        {{Outcome::Unreachable, 0, {}, 0, {}}, "unreachable"},
        {{Outcome::Failed, 0, {}, 0, {}}, "failed"},
        {{Outcome::Invalid, 0, {}, 0, {}}, "not tried"},
    };
    // The Invalid outcome is worded "not tried", and only an exception carries a number, its code
    // after the word.
    for (const auto& c : cases)
        EXPECT_EQ(result_word(c.r), c.word);
}

TEST(MonitorLog, ALineHoldsEveryColumnQuotedWhereNeeded) {
    // The ms column keeps one decimal (0.44 gives "0.4", 1000.0 gives "1000.0"), and the values
    // are joined by spaces in the last column.
    const ProbeResult ok{Outcome::Ok, 0, {1000, 65535}, 0.44, {}};
    EXPECT_EQ(
        monitor_csv_line(sample_request(), ok, at_ms(1797267903123)),
        "2026-12-14T17:05:03.123Z,write,7,\"pump, \"\"main\"\"\",127.0.0.21,502,3,3,100,2,ok,0.4,1000 65535");
    // A result with no values still writes the last column, empty, so every line has the same
    // number of commas.
    const ProbeResult late{Outcome::Timeout, 0, {}, 1000.0, {}};
    EXPECT_EQ(
        monitor_csv_line(sample_request(), late, at_ms(1797267903123)),
        "2026-12-14T17:05:03.123Z,write,7,\"pump, \"\"main\"\"\",127.0.0.21,502,3,3,100,2,time-out,1000.0,");
}

class MonitorLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps parallel test runs from sharing or deleting each
        // other's files.
        dir_ = fs::temp_directory_path() / ("qx-monitor-log-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(MonitorLogFile, AnExistingFileIsKeptUnlessAppending) {
    const fs::path file = dir_ / "log.csv";
    {
        // The file does not exist yet, so opening without appending creates it and writes the
        // header first.
        auto log = MonitorCsvLog::open(file, false);
        ASSERT_TRUE(log) << log.error();
        ASSERT_TRUE((*log)->write(sample_request(), {Outcome::Refused, 0, {}, 0.1, {}}, at_ms(0)));
    }
    const std::string first = read_all(file);
    // Lines end in CRLF, so the header is everything before the first '\r'.
    EXPECT_EQ(first.substr(0, first.find('\r')), kMonitorCsvHeader);

    // The file now exists, so opening it again without appending must fail, and the message must
    // point the user to the --append option.
    const auto refused = MonitorCsvLog::open(file, false);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("--append"), std::string::npos) << refused.error();
    EXPECT_EQ(read_all(file), first) << "a refused open leaves the file as it was";

    {
        auto log = MonitorCsvLog::open(file, true);
        ASSERT_TRUE(log) << log.error();
        ASSERT_TRUE((*log)->write(sample_request(), {Outcome::Ok, 0, {1}, 0.1, {}}, at_ms(0)));
    }
    const std::string both = read_all(file);
    EXPECT_EQ(both.substr(0, first.size()), first);
    // Searching from position 1 skips the header at the very start, so any hit would be a second
    // header.
    EXPECT_EQ(both.find(kMonitorCsvHeader, 1), std::string::npos) << "no second header";
    EXPECT_NE(both.find(",ok,"), std::string::npos);

    // A missing parent folder is not created: the open fails.
    EXPECT_FALSE(MonitorCsvLog::open(dir_ / "no such folder" / "log.csv", false));
}

TEST_F(MonitorLogFile, LinesWrittenBeforeAKillAreKept) {
    const fs::path file = dir_ / "killed.csv";
    // The log is written in a child process so that the child can be killed outright, and the
    // parent then checks what reached the disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto log = MonitorCsvLog::open(file, false);
        // The loop stops at once if open failed, and the parent then finds too few lines.
        for (int k = 0; log && k < 3; ++k)
            (void)(*log)->write(sample_request(), {Outcome::Ok, 0, {static_cast<std::uint16_t>(k)}, 0.1, {}},
                                at_ms(k));
        raise(SIGKILL); // no destructor, no flush at exit
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string text = read_all(file);
    int lines = 0;
    for (const char c : text)
        lines += c == '\n';
    // Four lines: the header plus the three lines written before the kill.
    EXPECT_EQ(lines, 4) << text;
    // The last line, for k = 2, ends with its single value 2 and CRLF, so it was written whole.
    EXPECT_NE(text.find(",ok,0.1,2\r\n"), std::string::npos) << text;
}

TEST(MonitorLog, AreaAsHex) {
    std::vector<std::uint8_t> area(18);
    // Byte k holds k * 15, so the values run 00, 0F, 1E, ... up to F0 and FF for the last two.
    for (std::size_t k = 0; k < area.size(); ++k)
        area[k] = static_cast<std::uint8_t>(k * 15);
    // Sixteen bytes go on each line behind a four-digit hex offset: the 18 bytes give one full
    // line at 0000 and a line at 0010 with the last two, each line ending in a newline; an empty
    // area gives no text at all.
    EXPECT_EQ(area_hex(area), "0000: 00 0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1\n0010: F0 FF\n");
    EXPECT_EQ(area_hex({}), "");
}

} // namespace
} // namespace qx::probe
