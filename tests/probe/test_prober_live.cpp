// The prober and `qxcfg probe` against an independent Modbus TCP slave: Debian's pymodbus server
// (modbus_slave.py) on loopback with known data.
#include <gtest/gtest.h>
#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "probe/prober.h"
#include "testkit/probe_test_support.h"

namespace qx::probe {
namespace {

namespace fs = std::filesystem;
using test::listening;
using test::Row;
using test::set_row;

// The loopback address the pymodbus slave is started on.
constexpr const char* kSlave = "127.0.0.21";
constexpr const char* kNobody = "127.0.0.22"; // nothing listens there
constexpr int kPort = 15021;
// Sixteen objects of each type, numbered 0..15: a read reaching past 15 is refused.
constexpr int kSize = 16; // objects the slave holds per type

// The coil values the tests expect from the slave: 1 at every address that is a multiple of 3.
std::uint16_t coil(int k) {
    return k % 3 == 0 ? 1 : 0;
}
// The input bits the tests expect from the slave: 1 at every odd address.
std::uint16_t input_bit(int k) {
    return k % 2 == 1 ? 1 : 0;
}

class LiveSlave : public ::testing::Test {
protected:
    // The slave is started once for the whole suite, with a file in which it records each write it
    // receives.
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("qx-probe-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        write_log_ = (dir_ / "writes.txt").string();
        pid_ = test::start_modbus_slave(QX_MODBUS_SLAVE, kSlave, kPort, write_log_);
        ASSERT_TRUE(listening(kSlave, kPort)) << "the pymodbus slave did not start";
    }
    static void TearDownTestSuite() {
        test::stop_modbus_slave(pid_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Each test is skipped rather than failed when the slave is not listening.
    void SetUp() override {
        if (!listening(kSlave, kPort))
            GTEST_SKIP() << "no slave";
    }

    // The whole write log as text; it is empty when no write has reached the slave.
    static std::string writes() {
        std::ifstream in(write_log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Static, so that the suite-wide setup and teardown can reach these values.
    static inline pid_t pid_ = 0;
    static inline fs::path dir_;
    static inline std::string write_log_;
};

// The data the tests expect from the slave for each read function: coils for 1, input bits for 2,
// 1000 + address for holding registers (3) and 2000 + address for input registers (4). For
// example, function 3 from start 1 with count 3 gives 1001, 1002, 1003.
std::vector<std::uint16_t> expected(int function, int start, int count) {
    std::vector<std::uint16_t> v;
    for (int k = start; k < start + count; ++k)
        v.push_back(function == 1   ? coil(k)
                    : function == 2 ? input_bit(k)
                    : function == 3 ? static_cast<std::uint16_t>(1000 + k)
                                    : static_cast<std::uint16_t>(2000 + k));
    return v;
}

TEST_F(LiveSlave, ReadsMatchTheSlavesDataAndFailuresAreTold) {
    auto table = std::make_unique<AccessTable>();
    const std::string port = std::to_string(kPort);
    const AccessList R = AccessList::Read;
    set_row(*table, R, 1, {kSlave, port, "1", "Coil Status", "0", "16"});
    set_row(*table, R, 2, {kSlave, port, "1", "Input Status", "3", "13"});
    set_row(*table, R, 3, {kSlave, port, "1", "Holding Register", "0", "16"});
    set_row(*table, R, 4, {kSlave, port, "1", "Input Register", "5", "4"});
    set_row(*table, R, 5, {kSlave, port, "1", "Holding Register", "14", "4"}); // past the data
    set_row(*table, R, 6, {kSlave, port, "2", "Holding Register", "0", "1"});  // a unit not served
    set_row(*table, R, 7, {kSlave, port, "1", "Input Register", "0", "1"});    // after the time-out
    set_row(*table, R, 8, {kNobody, port, "1", "Coil Status", "0", "1"});
    set_row(*table, R, 9, {kNobody, port, "1", "Holding Register", "0", "1"});
    const std::vector<ProbeRequest> plan = plan_requests(*table, Lists::Both);
    ProbeOptions options;
    options.timeout_ms = 300;
    std::vector<std::size_t> reported;
    // Progress is reported once for each request, with its index in the plan.
    options.progress = [&](std::size_t i, const ProbeResult&) { reported.push_back(i); };
    const std::vector<ProbeResult> r = probe_requests(plan, options);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(reported.size(), 9u);

    // Rows 1 to 4 read only within the slave's sixteen objects.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(r[i].outcome, Outcome::Ok) << result_line(plan[i], r[i], 300);
        EXPECT_EQ(r[i].values, expected(plan[i].function, plan[i].start, plan[i].count)) << "row " << i + 1;
    }
    // Row 5 reads addresses 14 to 17, past the last one (15), so the slave answers with exception
    // 2 (illegal data address).
    EXPECT_EQ(r[4].outcome, Outcome::Exception);
    EXPECT_EQ(r[4].exception, 2);
    // Unit 2 is not served and gets no answer, so the request waits out its 300 ms time-out; the
    // check allows 250 ms.
    EXPECT_EQ(r[5].outcome, Outcome::Timeout);
    EXPECT_GE(r[5].ms, 250);
    EXPECT_EQ(r[6].outcome, Outcome::Ok); // the connection is opened anew after the time-out
    EXPECT_EQ(r[6].values, expected(4, 0, 1));
    // Nothing listens at the second address, so both of its requests are refused, each one tried
    // on its own.
    EXPECT_EQ(r[7].outcome, Outcome::Refused);
    EXPECT_EQ(r[8].outcome, Outcome::Refused);
}

// The write rows are planned as reads of function 1 and 3; the slave's empty write log shows that
// nothing was written.
TEST_F(LiveSlave, WriteRequestsAreOnlyRead) {
    auto table = std::make_unique<AccessTable>();
    const std::string port = std::to_string(kPort);
    const AccessList W = AccessList::Write;
    set_row(*table, W, 1, {kSlave, port, "1", "Coil Status", "2", "1"});
    set_row(*table, W, 2, {kSlave, port, "1", "Coil Status", "0", "10"});
    set_row(*table, W, 3, {kSlave, port, "1", "Holding Register", "7", "1"});
    set_row(*table, W, 4, {kSlave, port, "1", "Holding Register", "0", "9"});
    const std::vector<ProbeRequest> plan = plan_requests(*table, Lists::Write);
    const std::vector<ProbeResult> r = probe_requests(plan, {});
    ASSERT_EQ(r.size(), 4u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        ASSERT_EQ(r[i].outcome, Outcome::Ok) << result_line(plan[i], r[i], 1000);
        EXPECT_EQ(r[i].values, expected(plan[i].function, plan[i].start, plan[i].count));
    }
    EXPECT_EQ(writes(), "");

    // The slave does record writes: one made here, of the value the register holds already.
    modbus_t* client = modbus_new_tcp(kSlave, kPort);
    ASSERT_EQ(modbus_connect(client), 0);
    modbus_set_slave(client, 1);
    EXPECT_EQ(modbus_write_register(client, 15, 1015), 1);
    modbus_close(client);
    modbus_free(client);
    EXPECT_EQ(writes(), "6 15 1\n");
    // The log is emptied so that a later test that checks it starts from nothing.
    std::ofstream(write_log_, std::ios::trunc).close();
}

TEST_F(LiveSlave, CancelStopsWithinOneTimeOut) {
    auto table = std::make_unique<AccessTable>();
    const std::string port = std::to_string(kPort);
    // Uncancelled, ten 400 ms time-outs would take about four seconds.
    for (int row = 1; row <= 10; ++row) // unit 2 never answers: 10 time-outs uncancelled
        set_row(*table, AccessList::Read, row, {kSlave, port, "2", "Holding Register", "0", "1"});
    const std::vector<ProbeRequest> plan = plan_requests(*table, Lists::Read);
    std::atomic<bool> cancel{false};
    ProbeOptions options;
    options.timeout_ms = 400;
    options.cancel = &cancel;
    std::atomic<int> done{0};
    options.progress = [&](std::size_t, const ProbeResult&) { ++done; };
    const auto start = std::chrono::steady_clock::now();
    // The cancel flag is set at 500 ms, while the second request is still waiting.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancel = true;
    });
    const std::vector<ProbeResult> r = probe_requests(plan, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    canceller.join();
    // The call must end within the 500 ms before the cancel, at most one time-out and 200 ms of
    // margin.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500 + 400 + 200));
    // Progress is still reported for every request, the cancelled ones included.
    EXPECT_EQ(done.load(), 10);
    // The requests under way finish as time-outs; only those not yet started are reported as
    // Cancelled.
    EXPECT_EQ(r[0].outcome, Outcome::Timeout);
    EXPECT_EQ(r[1].outcome, Outcome::Timeout);
    EXPECT_EQ(r[9].outcome, Outcome::Cancelled);
}

// ---- qxcfg probe -------------------------------------------------------------------------------

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool through the shell with stderr discarded, and collects its stdout. The status is
// the exit code, or -1 when the tool did not exit normally.
ToolRun qxcfg(const std::string& arguments) {
    FILE* pipe = popen((std::string(QXCFG_PATH) + " " + arguments + " 2>/dev/null").c_str(), "r");
    ToolRun run{-1, {}};
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(LiveSlave, QxcfgProbe) {
    const fs::path conf = dir_ / "conf";
    fs::create_directories(conf);
    // The configuration sets a 250 ms time-out, which the tool uses unless --timeout-ms is given.
    std::ofstream(conf / "ParGen.xml") << "<Par_Gen><TCP_TimeOut>250</TCP_TimeOut></Par_Gen>";
    auto table = std::make_unique<AccessTable>();
    const std::string port = std::to_string(kPort);
    set_row(*table, AccessList::Read, 1, {kSlave, port, "1", "Holding Register", "1", "3"});
    set_row(*table, AccessList::Write, 1, {kSlave, port, "1", "Coil Status", "0", "4"});
    ASSERT_TRUE(Write_Access_Table(conf / "ModbusTCPM_SetAccess.xml", *table));

    const ToolRun text = qxcfg("probe " + conf.string());
    EXPECT_EQ(text.status, 0);
    // The text is compared only up to " (" because the time that follows varies.
    EXPECT_EQ(text.out.substr(0, text.out.find(" (")), "read 1: ok, 3 registers: 1001 1002 1003");
    EXPECT_NE(text.out.find("\nwrite 1: ok, 4 bits: 1 0 0 1 ("), std::string::npos) << text.out;

    const ToolRun reads = qxcfg("probe " + conf.string() + " --list read --json --parallel 1");
    EXPECT_EQ(reads.status, 0);
    // rfind from position 0 checks only that the output begins with this text; the ms value that
    // follows varies.
    EXPECT_EQ(
        reads.out.rfind("[{\"list\":\"read\",\"row\":1,\"address\":\"127.0.0.21\",\"port\":15021,\"unit\":1,"
                        "\"function\":3,\"start\":1,\"count\":3,\"result\":\"ok\",\"exception\":null,"
                        "\"values\":[1001,1002,1003],\"ms\":",
                        0),
        0u)
        << reads.out;
    EXPECT_EQ(reads.out.find("\"write\""), std::string::npos);

    // A unit not served: the configuration's time-out, exit 1.
    set_row(*table, AccessList::Read, 1, {kSlave, port, "9", "Holding Register", "1", "3"});
    ASSERT_TRUE(Write_Access_Table(conf / "ModbusTCPM_SetAccess.xml", *table));
    const ToolRun timeout = qxcfg("probe " + conf.string() + " --list read");
    // An unanswered request makes the tool exit with 1.
    EXPECT_EQ(timeout.status, 1);
    EXPECT_EQ(timeout.out, "read 1: time-out after 250 ms\n");
    EXPECT_EQ(qxcfg("probe " + conf.string() + " --list read --timeout-ms 100").out,
              "read 1: time-out after 100 ms\n");

    // Each of these is an unknown list, a time-out of 0, a missing value, an unusable --parallel
    // value or an unknown option; each one, and a call without a folder, must give exit code 2.
    for (const char* bad :
         {"--list all", "--timeout-ms 0", "--timeout-ms", "--parallel 0", "--parallel x", "--fast"})
        EXPECT_EQ(qxcfg("probe " + conf.string() + " " + bad).status, 2) << bad;
    EXPECT_EQ(qxcfg("probe").status, 2);
}

} // namespace
} // namespace qx::probe
