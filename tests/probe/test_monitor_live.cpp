// The monitor against independent Modbus TCP slaves (Debian's pymodbus, modbus_slave.py) on
// loopback: values, poll times, a slave that dies and comes back, a slave that never answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/tables/diagnosis_list.h"
#include "probe/monitor.h"
#include "probe/monitor_image.h"
#include "probe/monitor_log.h"
#include "testkit/probe_test_support.h"

namespace qx::probe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::listening;
using test::Row;
using test::set_row;

// Addresses of their own, so these tests need no other test's slave.
constexpr const char* kSlaveA = "127.0.0.24";
// Runs the monitor against pymodbus slaves started per test on two loopback addresses that share
// one port. It checks the values read, how each request's poll time is kept, and how the monitor
// copes with a slave that stops or never answers. It also checks how results feed the predicted
// input area of a compiled configuration image. The fixture tracks started slaves by address so
// TearDown stops whichever are still running, and each slave's log is read back to show nothing
// was written. The MonitorPlan tests need no slave: they check how table rows become monitor
// requests and find their image records.
constexpr const char* kSlaveB = "127.0.0.25";
constexpr int kPort = 15024;

class MonitorLive : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qx-monitor-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Stops every slave still running; stop_slave erases its entry, so no slave is stopped
        // twice.
        for (const auto& [address, pid] : slaves_)
            test::stop_modbus_slave(pid);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void start_slave(const char* address) {
        // Every slave uses the same port, which distinct loopback addresses allow.
        slaves_[address] = test::start_modbus_slave(QX_MODBUS_SLAVE, address, kPort, log(address));
        ASSERT_TRUE(listening(address, kPort)) << "the pymodbus slave on " << address << " did not start";
    }
    void stop_slave(const char* address) {
        test::stop_modbus_slave(slaves_[address]);
        slaves_.erase(address);
    }
    std::string log(const char* address) const { return (dir_ / (std::string(address) + ".log")).string(); }
    // Reads back the file given to the slave for its log; an empty result means nothing was
    // written.
    std::string writes(const char* address) const {
        std::ifstream in(log(address));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::map<std::string, pid_t> slaves_;
};

MonitorRequest request(AccessList list, int row, const Row& r, int poll_ms) {
    AccessTable table;
    // set_row fills only row `row`, and planning the whole list then yields that row's request.
    set_row(table, list, row, r);
    // Rows before `row` must be filled for it to lie within the list: plan the one row directly.
    std::vector<ProbeRequest> plan =
        plan_requests(table, list == AccessList::Read ? Lists::Read : Lists::Write);
    MonitorRequest m;
    // An empty plan gives a default request instead of calling front() on an empty vector.
    m.request = plan.empty() ? ProbeRequest{} : plan.front();
    m.poll_ms = poll_ms;
    return m;
}

TEST_F(MonitorLive, ReadsEveryRequestAtItsPollTimeAndNeverWrites) {
    start_slave(kSlaveA);
    start_slave(kSlaveB);
    const std::string port = std::to_string(kPort);
    // Poll times of 50, 200 and 100 ms spread over both slaves and three tables.
    std::vector<MonitorRequest> plan = {
        request(AccessList::Read, 1, {kSlaveA, port, "1", "Holding Register", "0", "4"}, 50),
        request(AccessList::Read, 1, {kSlaveA, port, "1", "Input Register", "2", "2"}, 200),
        request(AccessList::Read, 1, {kSlaveB, port, "1", "Coil Status", "0", "6"}, 100),
        // A write request is read, never written.
        request(AccessList::Write, 1, {kSlaveB, port, "1", "Holding Register", "5", "1"}, 100),
    };
    std::mutex mutex;
    std::map<std::size_t, std::vector<std::chrono::system_clock::time_point>> times;
    MonitorOptions options;
    options.timeout_ms = 1000;
    // Records when each request was answered; the mutex serialises the callback's writes to the
    // map, which the test reads after stop.
    options.on_result = [&](std::size_t index, const ProbeResult& r,
                            std::chrono::system_clock::time_point when) {
        if (r.outcome == Outcome::Ok) {
            const std::lock_guard<std::mutex> lock(mutex);
            times[index].push_back(when);
        }
    };
    Monitor monitor(plan, options);
    monitor.start();
    // 1.5 s gives the 50 ms request about 30 tries and the 200 ms request about 7.
    std::this_thread::sleep_for(1500ms);
    monitor.stop();

    const std::vector<RequestState> s = monitor.snapshot();
    // The slave's values follow the addresses: holding register n reads 1000+n and input register
    // n reads 2000+n.
    EXPECT_EQ(s[0].values, (std::vector<std::uint16_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(s[1].values, (std::vector<std::uint16_t>{2002, 2003}));
    EXPECT_EQ(s[2].values, (std::vector<std::uint16_t>{1, 0, 0, 1, 0, 0}));
    // The write-list row is served as a read of holding register 5.
    EXPECT_EQ(s[3].values, (std::vector<std::uint16_t>{1005}));
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].counters.failures(), 0U) << "request " << i;
        EXPECT_TRUE(s[i].ever_answered()) << "request " << i;
        EXPECT_GT(s[i].counters.min_ms, 0.0);
        EXPECT_LE(s[i].counters.min_ms, s[i].counters.mean_ms());
        EXPECT_LE(s[i].counters.mean_ms(), s[i].counters.max_ms);
    }
    // The poll times are kept: the mean gap between replies is the poll time, give or take a slow
    // machine, and the fast request is tried about four times as often as the slow one.
    const auto mean_gap_ms = [&](std::size_t index) {
        const auto& t = times[index];
        // The mean gap is the first-to-last span over the gaps between replies, so 31 replies over
        // 1500 ms give 50 ms; fewer than two replies give 0, which fails the check.
        return t.size() < 2 ? 0.0
                            : std::chrono::duration<double, std::milli>(t.back() - t.front()).count() /
                                  static_cast<double>(t.size() - 1);
    };
    EXPECT_NEAR(mean_gap_ms(0), 50, 15);
    EXPECT_NEAR(mean_gap_ms(1), 200, 40);
    EXPECT_NEAR(mean_gap_ms(2), 100, 25);
    // The fast request polls four times as often as the slow one, which the check relaxes to at
    // least three times the replies.
    EXPECT_GE(s[0].counters.replies, 3 * s[1].counters.replies);
    EXPECT_EQ(writes(kSlaveA), "");
    EXPECT_EQ(writes(kSlaveB), "");
}

TEST_F(MonitorLive, ASlaveThatDiesAndComesBackNeverHoldsUpTheOthers) {
    start_slave(kSlaveA);
    start_slave(kSlaveB);
    const std::string port = std::to_string(kPort);
    std::vector<MonitorRequest> plan = {
        request(AccessList::Read, 1, {kSlaveA, port, "1", "Holding Register", "0", "1"}, 50),
        request(AccessList::Read, 1, {kSlaveB, port, "1", "Holding Register", "1", "1"}, 50),
    };
    MonitorOptions options;
    // A 300 ms timeout keeps each failed try shorter than the 600 ms the dead slave is watched.
    options.timeout_ms = 300;
    Monitor monitor(plan, options);
    monitor.start();
    std::this_thread::sleep_for(400ms);
    EXPECT_GT(monitor.state(0).counters.replies, 0U);

    stop_slave(kSlaveA);
    // Slave B's replies are counted from the moment slave A goes down.
    const std::uint64_t b_before = monitor.state(1).counters.replies;
    std::this_thread::sleep_for(600ms);
    const RequestState a_down = monitor.state(0);
    // Over 600 ms at 50 ms polls, more than three failures show the monitor keeps trying.
    EXPECT_GT(a_down.counters.failures(), 3U) << "tried again at its poll time while it is down";
    EXPECT_NE(a_down.last.outcome, Outcome::Ok);
    EXPECT_TRUE(monitor.in_error(0));
    // Slave B at 50 ms polls over 600 ms gives at least 8 replies.
    EXPECT_GE(monitor.state(1).counters.replies - b_before, 8U) << "the other slave goes on at its pace";

    start_slave(kSlaveA);
    // Replies are counted after the restart; any more show the monitor reconnected.
    const std::uint64_t a_back = monitor.state(0).counters.replies;
    std::this_thread::sleep_for(500ms);
    monitor.stop();
    EXPECT_GT(monitor.state(0).counters.replies, a_back) << "answers again once it is back";
    EXPECT_EQ(monitor.state(0).last.outcome, Outcome::Ok);
    EXPECT_FALSE(monitor.in_error(0));
    EXPECT_EQ(monitor.state(0).values, (std::vector<std::uint16_t>{1000}));
}

TEST_F(MonitorLive, ASilentSlaveTimesOutAndStopEndsItsWaitAtOnce) {
    start_slave(kSlaveB);
    // A listener on a port of its own that accepts connections but never answers.
    test::Listener silent(true); // accepts connections, never answers
    const std::string silent_port = std::to_string(silent.port());
    std::vector<MonitorRequest> plan = {
        request(AccessList::Read, 1, {"127.0.0.23", silent_port, "1", "Holding Register", "0", "1"}, 20),
        request(AccessList::Read, 1, {kSlaveB, std::to_string(kPort), "1", "Input Register", "0", "1"}, 50),
    };
    MonitorOptions options;
    options.timeout_ms = 200;
    Monitor monitor(plan, options);
    monitor.start();
    std::this_thread::sleep_for(1000ms);
    const RequestState silent_state = monitor.state(0);
    // Each try waits 200 ms for nothing, so at least three timeouts fit in a second.
    EXPECT_GE(silent_state.counters.timeouts, 3U);
    EXPECT_EQ(silent_state.counters.replies, 0U);
    EXPECT_FALSE(silent_state.ever_answered());
    EXPECT_EQ(silent_state.last.outcome, Outcome::Timeout);
    // Slave B polled every 50 ms for 1 s gives at least 12 replies while the other request hangs.
    EXPECT_GE(monitor.state(1).counters.replies, 12U) << "not held up by the silent slave";

    // A long time-out: stop() must not wait for it.
    MonitorOptions slow;
    slow.timeout_ms = 5000;
    // A second monitor with only the silent request, waiting up to 5 s for each try.
    Monitor waiting({plan[0]}, slow);
    waiting.start();
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    waiting.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    // A wait that stop() ended counts as no try.
    EXPECT_EQ(waiting.state(0).counters.tries, 0U) << "a wait ended by stop is no result of the slave's";
}

// A whole configuration watched: the predicted input area holds the live slave's registers where the
// converter puts them, and the error report marks the entry of the dead slave, not that of a slave
// no request reads but that accepts connections.
TEST_F(MonitorLive, PredictedInputAreaFromLiveValues) {
    start_slave(kSlaveA);
    start_slave(kSlaveB);
    const std::string port = std::to_string(kPort);
    // Placement: read 1 puts two registers at byte 0, read 2 (dead) one register at 4, and read 3
    // four coils at 6; write 1 is at 0.
    auto table = std::make_unique<AccessTable>();
    const auto fill = [&](AccessList list, int row, const Row& r, const char* position) {
        set_row(*table, list, row, r);
        RowTable& grid = table->list(list);
        const auto cell = [&](AccessField f, const char* v) {
            grid.set_cell(row, access_column(list, f), v);
        };
        cell(AccessField::PollTime, "50");
        cell(AccessField::MaxError, "2");
        cell(AccessField::Position, position);
        cell(AccessField::Bit, "0");
        if (list == AccessList::Write)
            cell(AccessField::OnChange, "N");
    };
    fill(AccessList::Read, 1, {kSlaveA, port, "1", "Holding Register", "0", "2"}, "0");
    fill(AccessList::Read, 2, {"127.0.0.22", port, "1", "Holding Register", "0", "1"}, "4"); // nobody there
    fill(AccessList::Read, 3, {kSlaveA, port, "1", "Coil Status", "0", "4"}, "6");
    fill(AccessList::Write, 1, {kSlaveA, port, "1", "Holding Register", "3", "1"}, "0");
    DiagnosisList diagnosis;
    // Diagnosis entries 1..3 hold the live slave, the dead address and slave B.
    diagnosis.rows.set_cell(1, kDiagnosisIPColumn, kSlaveA);
    diagnosis.rows.set_cell(2, kDiagnosisIPColumn, "127.0.0.22");
    diagnosis.rows.set_cell(3, kDiagnosisIPColumn, kSlaveB); // read by no request: a connection check
    ParGenRecord settings;
    // DNet_NB_IN of 20 gives the 20-byte area checked below.
    settings[ParGenField::DNet_NB_IN] = "20";
    settings[ParGenField::DNet_En_Mod_Error] = "1";
    settings[ParGenField::DNet_Start_Add] = "10";
    const CompileSources files{dir_ / "ParGen.xml", dir_ / "ModbusTCPM_SetAccess.xml",
                               dir_ / "Diagnosis.xml"};
    ASSERT_TRUE(write_pargen(files.ParGen_File, settings));
    ASSERT_TRUE(Write_Access_Table(files.ModbusTCPM_SetAccess_File, *table));
    ASSERT_TRUE(Write_Diagnosis_List(files.Diagnosis_File, diagnosis));
    auto image = std::make_unique<ConfigImage>();
    // Compiles the three files into the image from which the predicted area is built.
    const Status compiled = Compile_Bin(*image, files);
    ASSERT_TRUE(compiled) << compiled.error;

    std::vector<MonitorRequest> plan = monitor_plan(*table, Lists::Both);
    // Connection checks are made only for diagnosis entries that no planned request reads.
    std::vector<MonitorRequest> checks = monitor_connection_checks(diagnosis, plan);
    ASSERT_EQ(checks.size(), 1U) << "only the entry no request reads is checked";
    EXPECT_EQ(checks[0].request.ip, 0x7F000019U);
    EXPECT_EQ(checks[0].request.function, 0);
    EXPECT_EQ(checks[0].request.port, 502);
    // The port is set to kPort, where slave B listens.
    checks[0].request.port = static_cast<std::uint16_t>(kPort); // the test slave's stand-in for 502
    plan.insert(plan.end(), checks.begin(), checks.end());
    MonitorOptions options;
    options.timeout_ms = 200;
    Monitor monitor(plan, options);
    monitor.start();
    std::this_thread::sleep_for(700ms);
    monitor.stop();
    const std::vector<RequestState> states = monitor.snapshot();
    // The check is appended last, so it is back(); success with no values means the connection
    // alone was tried.
    EXPECT_EQ(states.back().last.outcome, Outcome::Ok) << "the connection check of entry 3";
    EXPECT_EQ(states.back().last.values.size(), 0U);

    const std::vector<std::uint8_t> area =
        model::predicted_input_area(*image, live_state(*image, plan, states, diagnosis));
    ASSERT_EQ(area.size(), 20U);
    EXPECT_EQ(area_hex(area), "0000: E8 03 E9 03 00 00 09 00 00 00 02 00 00 00 00 00\n0010: 00 00 00 00\n")
        << "1000 and 1001 low byte first; nothing from the dead slave; coils 1 0 0 1; entry 2 in error";
    EXPECT_EQ(writes(kSlaveA), "");
}

TEST(MonitorPlan, RowsTheMonitorCannotTryCarryTheirReason) {
    AccessTable table;
    // Four rows: port 0, an address that does not parse, a count of 126 (above the 125 registers
    // one read may ask for) and a valid row.
    set_row(table, AccessList::Read, 1, {"10.0.0.1", "0", "1", "Holding Register", "0", "1"});
    set_row(table, AccessList::Read, 2, {"10.0.0.x", "502", "1", "Holding Register", "0", "1"});
    set_row(table, AccessList::Read, 3, {"127.0.0.1", "502", "1", "Holding Register", "0", "126"});
    set_row(table, AccessList::Read, 4, {"127.0.0.1", "502", "1", "Holding Register", "0", "2"});
    RowTable& read = table.list(AccessList::Read);
    // Poll time 3 and max error 0 are below their minimums; row 4 stays valid, with poll time
    // raised to kMinimumPollMs and max error raised to 1.
    read.set_cell(4, access_column(AccessList::Read, AccessField::PollTime), "3");
    read.set_cell(4, access_column(AccessList::Read, AccessField::MaxError), "0");
    const std::vector<MonitorRequest> plan = monitor_plan(table, Lists::Read);
    ASSERT_EQ(plan.size(), 4U);
    EXPECT_NE(plan[0].request.invalid.find("port 0"), std::string::npos);
    EXPECT_FALSE(plan[1].request.invalid.empty());
    EXPECT_FALSE(plan[2].request.invalid.empty());
    EXPECT_TRUE(plan[3].request.probed());
    EXPECT_EQ(plan[3].poll_ms, kMinimumPollMs);
    EXPECT_EQ(plan[3].max_error, 1);

    // Even without start(), the monitor reports invalid rows as Invalid.
    Monitor monitor(plan, {});
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(monitor.state(i).last.outcome, Outcome::Invalid) << i;
}

// Each request finds its own record: reads first in row order, then writes; a connection check and a
// row the image does not hold (the image made of fewer rows) find none.
TEST(MonitorPlan, RequestsFindTheirRecordsOfTheImage) {
    AccessTable table;
    // Three read rows and two write rows, all addressing the same slave.
    for (const auto& [list, rows] : {std::pair{AccessList::Read, 3}, std::pair{AccessList::Write, 2}})
        for (int row = 1; row <= rows; ++row) {
            set_row(table, list, row, {"127.0.0.1", "502", "1", "Holding Register", "0", "1"});
            // The fields the image needs beside those the monitor reads.
            for (const auto& [field, value] : {std::pair{AccessField::PollTime, "100"},
                                               {AccessField::MaxError, "1"},
                                               {AccessField::Position, "0"},
                                               {AccessField::Bit, "0"},
                                               {AccessField::OnChange, "N"}})
                if (const int column = access_column(list, field))
                    table.list(list).set_cell(row, column, value);
        }
    std::vector<MonitorRequest> plan = monitor_plan(table, Lists::Both);
    DiagnosisList diagnosis;
    diagnosis.rows.set_cell(1, kDiagnosisIPColumn, "127.0.0.2");
    // No request reads the diagnosis entry's address, so one check is added: 3 reads, 2 writes and
    // 1 check make 6.
    const std::vector<MonitorRequest> checks = monitor_connection_checks(diagnosis, plan);
    plan.insert(plan.end(), checks.begin(), checks.end());
    ASSERT_EQ(plan.size(), 6U);

    AccessTable fewer = table;
    // With read row 3 cleared the image holds two read records, so the write records move down to
    // 2 and 3.
    fewer.read.clear_row_values(3);
    const CompileSources names{"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"};
    using Records = std::vector<std::optional<std::size_t>>;
    const struct {
        const char* name;
        const AccessTable* imaged;
        Records records;
    } cases[] = {
        {"the same rows", &table, {0, 1, 2, 3, 4, std::nullopt}},
        {"read row 3 not in the image", &fewer, {0, 1, std::nullopt, 2, 3, std::nullopt}},
    };
    for (const auto& c : cases) {
        auto image = std::make_unique<ConfigImage>();
        // Each image is compiled from the case's table, with default settings and file names only.
        ASSERT_TRUE(compile_records(*image, ParGenRecord{}, *c.imaged, diagnosis, names)) << c.name;
        // Each request gets the index of its record or nullopt; the check, placed last, never has
        // a record.
        EXPECT_EQ(request_records(*image, plan), c.records) << c.name;
    }
}

} // namespace
} // namespace qx::probe
