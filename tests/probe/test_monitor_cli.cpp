// `qxcfg monitor` against the pymodbus slave on loopback: its summary, log and image, a stop by
// SIGTERM, and the arguments it refuses before sending anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/tables/access_table.h"
#include "testkit/probe_test_support.h"
#include "testkit/test_support.h"

// Runs the qxcfg monitor command as a child process against a pymodbus slave on a loopback
// address. It checks the tool's exit status, its standard output, its CSV log, its image dump and
// the slave's record of writes. Each test gets a temporary folder holding a conf folder, where
// write_table puts an access table and a ParGen file for qxcfg to read. The qxcfg helper spawns
// the tool with its output redirected to files and waits for it to end, optionally sending SIGTERM
// after a delay.
extern char** environ;

namespace qx::probe {
namespace {

namespace fs = std::filesystem;
using qx::test::read_all;
using namespace std::chrono_literals;
using test::listening;
using test::Row;
using test::set_row;

constexpr const char* kSlave = "127.0.0.26";
constexpr int kPort = 15026;

// Result of one run: the exit code, or -1 when spawning failed or the tool did not exit normally,
// together with both outputs.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Starts qxcfg with `args`, its output into files of `dir`; with `stop_after`, sends SIGTERM then.
ToolRun qxcfg(const fs::path& dir, std::vector<std::string> args,
              std::chrono::milliseconds stop_after = 0ms) {
    // argv[0] is the tool's path; argv points into `args`, which outlives the spawn, and ends with
    // the null that posix_spawn needs.
    args.insert(args.begin(), QXCFG_PATH);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path out = dir / "out.txt", err = dir / "err.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Descriptors 1 and 2 of the child open the two files truncated, so each run's output replaces
    // the previous one.
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0)
        return run;
    posix_spawn_file_actions_destroy(&files);
    // With a delay, the tool is terminated from outside to test its stop on SIGTERM; waitpid still
    // collects it afterwards.
    if (stop_after > 0ms) {
        std::this_thread::sleep_for(stop_after);
        kill(pid, SIGTERM);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal gives -1, so a status of 0 or 1 shows the tool caught SIGTERM and exited
    // by itself.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_all(out);
    run.err = read_all(err);
    return run;
}

class MonitorCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the test process id; the slave records writes to writes.txt
        // inside it.
        dir_ = fs::temp_directory_path() / ("qx-monitor-cli-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "conf");
        pid_ = test::start_modbus_slave(QX_MODBUS_SLAVE, kSlave, kPort, (dir_ / "writes.txt").string());
        // Checks the slave's port accepts connections before any test runs.
        ASSERT_TRUE(listening(kSlave, kPort)) << "the pymodbus slave did not start";
        // The default table: one read of two holding registers from start 1 on the slave.
        write_table({{kSlave, std::to_string(kPort), "1", "Holding Register", "1", "2"}});
    }
    void TearDown() override {
        test::stop_modbus_slave(pid_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Read requests with poll time 100 ms, placed one after the other.
    void write_table(const std::vector<Row>& rows) {
        AccessTable table;
        // Position is a byte offset in the image and each point takes two bytes, so the rows
        // follow one another without overlap.
        int position = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const int row = static_cast<int>(k) + 1;
            set_row(table, AccessList::Read, row, rows[k]);
            RowTable& grid = table.list(AccessList::Read);
            const auto cell = [&](AccessField f, const std::string& v) {
                grid.set_cell(row, access_column(AccessList::Read, f), v);
            };
            cell(AccessField::PollTime, "100");
            cell(AccessField::MaxError, "3");
            cell(AccessField::Position, std::to_string(position));
            cell(AccessField::Bit, "0");
            cell(AccessField::Mnemonic, "flow " + std::to_string(row));
            position += 2 * std::stoi(rows[k].npoint);
        }
        ASSERT_TRUE(Write_Access_Table(conf() / "ModbusTCPM_SetAccess.xml", table));
        // A 200 ms TCP timeout for the monitor's requests.
        std::ofstream(conf() / "ParGen.xml") << "<Par_Gen><TCP_TimeOut>200</TCP_TimeOut></Par_Gen>";
    }
    fs::path conf() const { return dir_ / "conf"; }

    fs::path dir_;
    pid_t pid_ = 0;
};

TEST_F(MonitorCli, LogsEveryTryAndKeepsTheImage) {
    const fs::path log = dir_ / "log.csv", image = dir_ / "image.txt";
    const ToolRun r = qxcfg(dir_, {"monitor", conf().string(), "--seconds", "1", "--csv", log.string(),
                                   "--image", image.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The summary starts with the read row.
    EXPECT_EQ(r.out.rfind("read 1: ", 0), 0U) << r.out;
    EXPECT_NE(r.out.find(" tries answered, "), std::string::npos) << r.out;

    std::istringstream lines(read_all(log));
    std::string line;
    std::getline(lines, line);
    // The header line; the \r that getline leaves shows lines end in CR LF.
    EXPECT_EQ(line, "time,list,row,mnemonic,address,port,unit,function,start,count,result,ms,values\r");
    int tries = 0;
    while (std::getline(lines, line)) {
        ++tries;
        EXPECT_NE(line.find(",read,1,flow 1,127.0.0.26,15026,1,3,1,2,ok,"), std::string::npos) << line;
        EXPECT_NE(line.find(",1001 1002\r"), std::string::npos) << line;
    }
    // At 100 ms polls a second gives about ten tries; the range 6..13 allows for start-up and a
    // slow machine.
    EXPECT_GE(tries, 6) << "about ten tries in a second at 100 ms";
    EXPECT_LE(tries, 13);
    // 1001, 1002 low byte first from Position 0; the area is 455 bytes: 29 lines of 16.
    const std::string hex = read_all(image);
    EXPECT_EQ(hex.rfind("0000: E9 03 EA 03 00 00", 0), 0U) << hex;
    // 455 bytes at 16 per line make 28 full lines plus one of 7 bytes, so 29 newlines.
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 29);
    EXPECT_EQ(read_all(dir_ / "writes.txt"), "") << "nothing is ever written to a slave";
}

TEST_F(MonitorCli, StopsOnSigtermWithItsSummaryAndFailsWhenARequestMissedAnAnswer) {
    write_table({{kSlave, std::to_string(kPort), "1", "Input Register", "0", "1"},
                 {"127.0.0.22", std::to_string(kPort), "1", "Holding Register", "0", "1"}}); // nobody there
    const auto start = std::chrono::steady_clock::now();
    // JSON output, with the tool stopped by SIGTERM after 800 ms.
    const ToolRun r = qxcfg(dir_, {"monitor", conf().string(), "--json"}, 800ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Status 1: the tool exited by itself after the signal and reports that a request missed an
    // answer.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("[{\"list\":\"read\",\"row\":1,", 0), 0U) << r.out;
    EXPECT_NE(r.out.find("\"row\":2,\"address\":\"127.0.0.22\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"last\":\"refused\""), std::string::npos) << r.out;
}

TEST_F(MonitorCli, RefusesBadArgumentsBeforeSendingAnything) {
    const fs::path existing = dir_ / "existing.csv";
    std::ofstream(existing) << "keep me";
    // Each case pairs the arguments with a text that stderr must contain.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"monitor", (dir_ / "none").string(), "--seconds", "1"}, "is not a folder"},
        {{"monitor", conf().string(), "--seconds", "0"}, "--seconds 0: must be 1..604800"},
        {{"monitor", conf().string(), "--parallel", "300"}, "--parallel 300: must be 1..256"},
        {{"monitor", conf().string(), "--list", "all"}, "--list all: must be read, write or both"},
        {{"monitor", conf().string(), "--frobnicate"}, "unknown option --frobnicate"},
        {{"monitor", conf().string(), "--csv", existing.string()}, "--append"},
        {{"monitor", conf().string(), "--csv", (dir_ / "no folder" / "log.csv").string()}, "log.csv"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ToolRun r = qxcfg(dir_, c.args);
        // Status 2, nothing on stdout and a quick end show the arguments were refused before any
        // request was sent.
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.says;
    }
    // The refused --csv without --append left the existing file unchanged.
    EXPECT_EQ(read_all(existing), "keep me");
}

} // namespace
} // namespace qx::probe
