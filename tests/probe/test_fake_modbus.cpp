// The test kit's fake Modbus TCP slaves (testkit/fake_modbus.h), checked through the prober and the
// monitor (libmodbus as the client) and, for the framing, through a raw socket of the test's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "probe/monitor.h"
#include "probe/prober.h"
#include "testkit/fake_modbus.h"

namespace qx::probe {
namespace {

using namespace std::chrono_literals;
using test::FakeCounters;
using test::FakeModbus;
using test::FakeMode;
using test::FakeTable;

// Runs two fake Modbus TCP slaves on distinct loopback addresses and checks what they serve. It
// does so by probing them with single requests, by running the monitor against them, and by
// writing raw frames over a socket of the test's own. SetUp adds slave 0 and slave 1, each with
// kObjects objects per table, then starts the fake, and every test addresses the slaves by those
// indices. The fake's counters (requests, answered, exceptions, connections opened and closed) are
// the state the tests compare against. wait_for blocks until a counter condition holds, so tests
// need no fixed sleeps, and set_mode switches a slave between Answer, Silent and Refuse while it
// runs.
constexpr const char* kSlaveA = "127.0.6.1";
constexpr const char* kSlaveB = "127.0.6.2";
// Objects per table of each slave: addresses 0..99 are served, and any read whose start plus count
// passes 100 gets exception 2.
constexpr std::uint16_t kObjects = 100;

// A read of the fake slave `slave`.
ProbeRequest read_of(const FakeModbus& fake, std::size_t slave, int function, int start, int count) {
    // Builds one read of the given slave: its loopback address as text and as an integer, its
    // port, unit 1 and row 1.
    ProbeRequest q;
    q.row = 1;
    q.address = fake.address(slave);
    in_addr ip{};
    inet_pton(AF_INET, q.address.c_str(), &ip);
    // inet_pton yields network byte order; ntohl turns it into the host-order integer kept in ip.
    q.ip = ntohl(ip.s_addr);
    q.port = fake.port(slave);
    q.unit = 1;
    q.function = static_cast<std::uint8_t>(function);
    q.start = static_cast<std::uint16_t>(start);
    q.count = static_cast<std::uint16_t>(count);
    return q;
}

// Probes the one request with its own timeout; probe_requests returns one result per request, so
// front() is the only result.
ProbeResult probe_one(const ProbeRequest& q, int timeout_ms = 1000) {
    ProbeOptions options;
    options.timeout_ms = timeout_ms;
    return probe_requests({q}, options).front();
}

// Expected values of an unchanged slave: function codes 1 to 4 map to FakeTable values 0 to 3 by
// subtracting 1, so slave 1, function 4, start 2, count 2 asks initial_value for input registers 2
// and 3.
std::vector<std::uint16_t> initial_values(std::size_t slave, int function, int start, int count) {
    std::vector<std::uint16_t> v;
    for (int k = start; k < start + count; ++k)
        v.push_back(FakeModbus::initial_value(slave, static_cast<FakeTable>(function - 1),
                                              static_cast<std::uint16_t>(k)));
    return v;
}

class FakeSlaves : public ::testing::Test {
protected:
    // Both slaves are added before start(); the asserted indices 0 and 1 are what every test
    // passes as `slave`.
    void SetUp() override {
        const auto a = fake_.add_slave(kSlaveA, 0, kObjects);
        ASSERT_TRUE(a) << a.error();
        const auto b = fake_.add_slave(kSlaveB, 0, kObjects);
        ASSERT_TRUE(b) << b.error();
        ASSERT_EQ(*a, 0U);
        ASSERT_EQ(*b, 1U);
        // Serving begins only after both slaves exist; a failed Status carries its reason in
        // error.
        const Status started = fake_.start();
        ASSERT_TRUE(started) << started.error;
    }

    FakeModbus fake_;
};

TEST_F(FakeSlaves, ServesTheFourReadsWithinItsRangeAndException2BeyondIt) {
    struct Case {
        std::size_t slave;
        int function, start, count;
        int exception; // 0: answered with values
    };
    // Each table of each slave is read inside the range, up to the full 0+100. The last four cases
    // pass the end (95+6 reaches 101, 100+1 starts past it, 99+2 reaches 101, and 65535+1 starts
    // far beyond), and each expects exception 2.
    const Case cases[] = {
        {0, 1, 0, 10, 0}, {1, 1, 5, 17, 0},  {0, 2, 3, 9, 0},  {1, 2, 90, 10, 0},
        {0, 3, 0, 10, 0}, {1, 3, 95, 5, 0},  {0, 4, 7, 3, 0},  {1, 4, 0, 100, 0},
        {0, 1, 95, 6, 2}, {0, 3, 100, 1, 2}, {1, 4, 99, 2, 2}, {0, 2, 65535, 1, 2},
    };
    for (const Case& c : cases) {
        const ProbeResult r = probe_one(read_of(fake_, c.slave, c.function, c.start, c.count));
        const std::string where = "slave " + std::to_string(c.slave) + ", function " +
                                  std::to_string(c.function) + ", " + std::to_string(c.start) + "+" +
                                  std::to_string(c.count);
        if (c.exception == 0) {
            EXPECT_EQ(r.outcome, Outcome::Ok) << where << ": " << r.detail;
            EXPECT_EQ(r.values, initial_values(c.slave, c.function, c.start, c.count)) << where;
        } else {
            EXPECT_EQ(r.outcome, Outcome::Exception) << where;
            EXPECT_EQ(r.exception, c.exception) << where;
        }
    }
    // Slave 0 got seven of the twelve reads: four in range answered with values and three beyond
    // it answered with exceptions, so requests equals answered plus exceptions.
    const FakeCounters a = fake_.counters(0);
    EXPECT_EQ(a.answered, 4U);
    EXPECT_EQ(a.exceptions, 3U);
    EXPECT_EQ(a.requests, 7U);
}

TEST_F(FakeSlaves, ValuesSetAndValueFunctionsAreServed) {
    // set_value overrides one address while its neighbours keep their initial values, as the read
    // of holding registers 3..5 shows.
    fake_.set_value(0, FakeTable::HoldingRegisters, 4, 0xBEEF);
    fake_.set_value(0, FakeTable::Coils, 1, 7); // any value but 0 is a 1
    EXPECT_EQ(
        probe_one(read_of(fake_, 0, 3, 3, 3)).values,
        (std::vector<std::uint16_t>{FakeModbus::initial_value(0, FakeTable::HoldingRegisters, 3), 0xBEEF,
                                    FakeModbus::initial_value(0, FakeTable::HoldingRegisters, 5)}));
    // Coil 1 reads 1 from the stored 7; coils 0 and 2 keep the initial values these expectations
    // take as 1 and 0.
    EXPECT_EQ(probe_one(read_of(fake_, 0, 1, 0, 3)).values, (std::vector<std::uint16_t>{1, 1, 0}));

    // The tick is the count of reads the slave answered before.
    fake_.set_value_function(1, [](FakeTable table, std::uint16_t address, std::uint64_t tick) {
        // Input registers return 100 times the tick plus the address, and every other table
        // returns the tick's parity, so successive reads show the tick moving.
        return static_cast<std::uint16_t>(table == FakeTable::InputRegisters ? 100 * tick + address
                                                                             : tick % 2);
    });
    // Slave 1 has answered nothing yet, so tick 0 gives addresses 2 and 3 as 2 and 3; the next
    // read has tick 1 and gives 102 and 103.
    EXPECT_EQ(probe_one(read_of(fake_, 1, 4, 2, 2)).values, (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(probe_one(read_of(fake_, 1, 4, 2, 2)).values, (std::vector<std::uint16_t>{102, 103}));
    // Discrete inputs come after two answered reads: tick 2 gives 0 for both addresses, and the
    // following read's tick 3 gives 1.
    EXPECT_EQ(probe_one(read_of(fake_, 1, 2, 0, 2)).values, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(probe_one(read_of(fake_, 1, 2, 0, 2)).values, (std::vector<std::uint16_t>{1, 1}));
    // An empty function removes the override, and reads return the initial values again.
    fake_.set_value_function(1, {});
    EXPECT_EQ(probe_one(read_of(fake_, 1, 4, 2, 2)).values, initial_values(1, 4, 2, 2));
}

TEST_F(FakeSlaves, TheMonitorReadsWhatItServesAndSeesItChange) {
    // One request per slave on different tables, each polled every 20 ms.
    std::vector<MonitorRequest> plan(2);
    plan[0].request = read_of(fake_, 0, 3, 10, 4);
    plan[1].request = read_of(fake_, 1, 4, 0, 2);
    for (MonitorRequest& m : plan)
        m.poll_ms = 20;
    Monitor monitor(plan, {});
    monitor.start();
    // Waits on the fake's counter rather than a fixed sleep, failing after 2 s.
    ASSERT_TRUE(fake_.wait_for(
        1, [](const FakeCounters& c) { return c.answered >= 2; }, 2s));
    EXPECT_EQ(monitor.state(0).values, initial_values(0, 3, 10, 4));
    // The value changes while the monitor runs. Waiting for two further answers after `seen` makes
    // the later of them a read that began after the change.
    fake_.set_value(1, FakeTable::InputRegisters, 1, 4242);
    const std::uint64_t seen = fake_.counters(1).answered;
    ASSERT_TRUE(fake_.wait_for(
        1, [&](const FakeCounters& c) { return c.answered >= seen + 2; }, 2s));
    monitor.stop();
    EXPECT_EQ(monitor.state(1).values,
              (std::vector<std::uint16_t>{FakeModbus::initial_value(1, FakeTable::InputRegisters, 0), 4242}));
    // One connection per slave, kept over every poll; stop() closed it.
    for (std::size_t s = 0; s < 2; ++s) {
        // The close made by stop() may reach the slave's side slightly later, so the closed count
        // is awaited rather than read at once.
        ASSERT_TRUE(fake_.wait_for(
            s, [](const FakeCounters& c) { return c.connections_closed == 1; }, 2s))
            << "slave " << s;
        // A single opening across all polls shows the monitor keeps its connection instead of
        // reconnecting for each try.
        EXPECT_EQ(fake_.counters(s).connections_opened, 1U) << "slave " << s;
        // A read that stop() cut short reached the slave but is no try of the monitor's.
        EXPECT_GE(fake_.counters(s).requests, monitor.state(s).counters.tries) << "slave " << s;
        // At most one request more than the monitor's tries: the one in flight when stop() ended
        // it.
        EXPECT_LE(fake_.counters(s).requests, monitor.state(s).counters.tries + 1) << "slave " << s;
    }
}

TEST_F(FakeSlaves, SilentTimesOutRefusedIsRefusedAndBothComeBack) {
    // One register of slave 0, read first to show the slave answers before its mode changes.
    const ProbeRequest q = read_of(fake_, 0, 3, 0, 1);
    ASSERT_EQ(probe_one(q).outcome, Outcome::Ok);

    // Silent keeps accepting connections and reading requests but sends no answer.
    ASSERT_TRUE(fake_.set_mode(0, FakeMode::Silent));
    const FakeCounters before = fake_.counters(0);
    // A 150 ms timeout keeps the expected timeout short.
    EXPECT_EQ(probe_one(q, 150).outcome, Outcome::Timeout);
    const FakeCounters silent = fake_.counters(0);
    EXPECT_EQ(silent.connections_opened, before.connections_opened + 1) << "a silent slave accepts";
    EXPECT_EQ(silent.requests, before.requests + 1) << "and takes the request";
    EXPECT_EQ(silent.answered, before.answered);
    EXPECT_EQ(probe_one(read_of(fake_, 1, 3, 0, 1)).outcome, Outcome::Ok) << "the other slave still answers";

    // Refuse stops accepting, so the connect is refused and no connection is counted; the
    // connection left by the silent try is gone too, since none stays open.
    ASSERT_TRUE(fake_.set_mode(0, FakeMode::Refuse));
    EXPECT_EQ(probe_one(q).outcome, Outcome::Refused);
    EXPECT_EQ(fake_.counters(0).connections_opened, silent.connections_opened);
    EXPECT_EQ(fake_.counters(0).connections_open(), 0U);

    // The port is saved before switching back, to show Answer listens again on the same one.
    const std::uint16_t port = fake_.port(0);
    ASSERT_TRUE(fake_.set_mode(0, FakeMode::Answer));
    EXPECT_EQ(fake_.port(0), port) << "back on the same port";
    const ProbeResult back = probe_one(q);
    EXPECT_EQ(back.outcome, Outcome::Ok);
    EXPECT_EQ(back.values, initial_values(0, 3, 0, 1));
}

TEST_F(FakeSlaves, RefusingClosesTheConnectionsTheMonitorKeeps) {
    std::vector<MonitorRequest> plan(1);
    plan[0].request = read_of(fake_, 0, 3, 0, 1);
    // Polls every 20 ms with a 200 ms timeout, so a refused or hanging try ends quickly.
    plan[0].poll_ms = 20;
    MonitorOptions options;
    options.timeout_ms = 200;
    Monitor monitor(plan, options);
    monitor.start();
    ASSERT_TRUE(fake_.wait_for(
        0, [](const FakeCounters& c) { return c.answered >= 2; }, 2s));
    // Switching to Refuse closes the connection the monitor holds at once: none is open right
    // after set_mode.
    ASSERT_TRUE(fake_.set_mode(0, FakeMode::Refuse));
    EXPECT_EQ(fake_.counters(0).connections_open(), 0U);
    const auto refused = [&] { return monitor.state(0).counters.refused >= 2; };
    // The monitor offers no wait, so its state is checked up to 100 times 20 ms, 2 s in all, until
    // two refused tries.
    for (int i = 0; i < 100 && !refused(); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(refused());
    ASSERT_TRUE(fake_.set_mode(0, FakeMode::Answer));
    // Replies are counted from the moment the slave answers again; two more show the monitor
    // reconnected by itself.
    const std::uint64_t replies = monitor.state(0).counters.replies;
    const auto answered_again = [&] { return monitor.state(0).counters.replies >= replies + 2; };
    for (int i = 0; i < 100 && !answered_again(); ++i)
        std::this_thread::sleep_for(20ms);
    monitor.stop();
    EXPECT_TRUE(answered_again());
    // The last result, read after stop, is an answer rather than the refusal.
    EXPECT_EQ(monitor.state(0).last.outcome, Outcome::Ok);
}

// A TCP client of the test's own, to send bytes as they are.
class RawClient {
public:
    // Connects in the constructor and only records whether it worked, so a test can assert either
    // a connection or a refused connect.
    RawClient(const std::string& address, std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // The destructor closes the socket; copying is deleted so the descriptor has a single owner
    // that closes it once.
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    void send_bytes(const std::vector<std::uint8_t>& bytes) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE;
        // the whole buffer must go out in one call.
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Up to `count` bytes, waiting up to half a second for each piece; fewer when the peer closed
    // or went quiet.
    std::vector<std::uint8_t> receive(std::size_t count) {
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[512];
        // Each poll waits up to 500 ms. The loop ends when count bytes have arrived, poll times
        // out, or recv reports a close (0) or an error.
        for (pollfd p{fd_, POLLIN, 0}; bytes.size() < count && poll(&p, 1, 500) > 0;) {
            // Never reads past count, so bytes of a later answer stay in the socket for the next
            // receive.
            const ssize_t n = recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    // Whether the peer closed the connection within half a second.
    bool closed_by_peer() {
        pollfd p{fd_, POLLIN, 0};
        std::uint8_t byte = 0;
        // A readable socket whose recv returns 0 has been closed in order by the peer; data or a
        // timeout both give false.
        return poll(&p, 1, 500) > 0 && recv(fd_, &byte, 1, 0) == 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

// `a` is taken by value, so the result grows that copy and leaves the caller's vector unchanged.
std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FakeSlaves, FramesRequestsInPiecesAndTogetherAndEchoesTheirIds) {
    // Holding registers 2 and 3 are set so the answer's data is known.
    fake_.set_value(0, FakeTable::HoldingRegisters, 2, 0x1234);
    fake_.set_value(0, FakeTable::HoldingRegisters, 3, 0xABCD);
    // Each frame opens with a two-byte transaction id, a two-byte protocol id of 0 and a two-byte
    // length counting unit, function and data, followed by the unit and function bytes.
    const std::vector<std::uint8_t> read_holding = {0x12, 0x34, 0, 0, 0, 6, 9, 3, 0, 2, 0, 2};
    // The answer echoes transaction id 0x1234 and unit 9; its length of 7 counts unit, function,
    // byte count 4 and four data bytes.
    const std::vector<std::uint8_t> answer_holding = {0x12, 0x34, 0,    0,    0,    7,   9,
                                                      3,    4,    0x12, 0x34, 0xAB, 0xCD};
    // Coils 0..9 of slave 0: 1 at 0, 3, 6, 9.
    const std::vector<std::uint8_t> read_coils = {0xFF, 0x01, 0, 0, 0, 6, 255, 1, 0, 0, 0, 10};
    // Ten coils need two data bytes, since coils are packed eight per byte.
    const std::vector<std::uint8_t> answer_coils = {0xFF, 0x01, 0, 0, 0, 5, 255, 1, 2, 0x49, 0x02};
    // Function 6 is not served: the answer sets the function's high bit, giving 0x86, and carries
    // exception 1.
    const std::vector<std::uint8_t> write_register = {0x00, 0x07, 0, 0, 0, 6, 1, 6, 0, 2, 0, 1};
    const std::vector<std::uint8_t> illegal_function = {0x00, 0x07, 0, 0, 0, 3, 1, 0x86, 1};
    // Input registers 99 and 100 pass the end at 100, so the answer is 0x84 with exception 2.
    const std::vector<std::uint8_t> beyond = {0x00, 0x08, 0, 0, 0, 6, 1, 4, 0, 99, 0, 2};
    const std::vector<std::uint8_t> illegal_address = {0x00, 0x08, 0, 0, 0, 3, 1, 0x84, 2};

    RawClient client(kSlaveA, fake_.port(0));
    ASSERT_TRUE(client.connected());
    // One byte at a time.
    for (const std::uint8_t b : read_holding) {
        // Each byte goes in its own send, 2 ms apart, so the fake must gather one request across
        // many reads.
        client.send_bytes({b});
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(client.receive(answer_holding.size()), answer_holding);
    // Three requests in one segment, the last one cut short and finished later.
    const std::vector<std::uint8_t> three = concat(concat(read_coils, write_register), beyond);
    // The last four bytes of the third request are held back: the first two requests are answered,
    // and the third waits for its rest.
    client.send_bytes(std::vector<std::uint8_t>(three.begin(), three.end() - 4));
    EXPECT_EQ(client.receive(answer_coils.size() + illegal_function.size()),
              concat(answer_coils, illegal_function));
    // The rest completes the third request, which is answered on its own.
    client.send_bytes(std::vector<std::uint8_t>(three.end() - 4, three.end()));
    EXPECT_EQ(client.receive(illegal_address.size()), illegal_address);
    // A count of 0 (libmodbus sends none such: this client does).
    client.send_bytes({0x00, 0x09, 0, 0, 0, 6, 1, 3, 0, 0, 0, 0});
    // A count of 0 is an illegal data value: exception 3 with function 0x83.
    EXPECT_EQ(client.receive(9), (std::vector<std::uint8_t>{0x00, 0x09, 0, 0, 0, 3, 1, 0x83, 3}));
    // Five requests: two answered with values (holding registers and coils) and three exceptions
    // (function 6, beyond the range, count 0).
    EXPECT_EQ(fake_.counters(0).requests, 5U);
    EXPECT_EQ(fake_.counters(0).answered, 2U);
    EXPECT_EQ(fake_.counters(0).exceptions, 3U);
    // Nothing was written.
    EXPECT_EQ(probe_one(read_of(fake_, 0, 3, 2, 1)).values, (std::vector<std::uint16_t>{0x1234}));
}

TEST_F(FakeSlaves, AHeaderThatIsNoModbusClosesTheConnection) {
    // Each header breaks the framing differently: a nonzero protocol id, a length too short to
    // hold a function code, and a length larger than a Modbus frame allows.
    const std::vector<std::vector<std::uint8_t>> headers = {
        {0, 1, 0, 1, 0, 6, 1, 3, 0, 0, 0, 1}, // protocol id 1
        {0, 1, 0, 0, 0, 1, 1},                // length 1: no function
        {0, 1, 0, 0, 1, 0, 1, 3},             // length 256
    };
    for (const auto& header : headers) {
        // A new connection for each header, since the fake closes the one that got a bad header.
        RawClient client(kSlaveB, fake_.port(1));
        ASSERT_TRUE(client.connected());
        client.send_bytes(header);
        EXPECT_TRUE(client.closed_by_peer()) << "header of " << header.size() << " bytes";
    }
    // All three connections must be counted as closed, and none of the headers counted as a
    // request.
    EXPECT_TRUE(fake_.wait_for(
        1, [&](const FakeCounters& c) { return c.connections_closed == headers.size(); }, 2s));
    EXPECT_EQ(fake_.counters(1).requests, 0U);
}

TEST_F(FakeSlaves, StopClosesEverySocketAndStartListensAgain) {
    RawClient client(kSlaveA, fake_.port(0));
    ASSERT_TRUE(client.connected());
    // The accepted connection is awaited through connections_opened, so stop() has one to close.
    ASSERT_TRUE(fake_.wait_for(
        0, [](const FakeCounters& c) { return c.connections_opened == 1; }, 2s));
    // stop() closes both listeners and the accepted connection: the client sees an orderly close,
    // and new connects to either port fail.
    fake_.stop();
    EXPECT_TRUE(client.closed_by_peer());
    EXPECT_EQ(fake_.counters(0).connections_open(), 0U);
    EXPECT_FALSE(RawClient(kSlaveA, fake_.port(0)).connected());
    EXPECT_FALSE(RawClient(kSlaveB, fake_.port(1)).connected());
    // start() listens again on each slave's port, as the read of slave 1 through port(1) shows.
    ASSERT_TRUE(fake_.start());
    EXPECT_EQ(probe_one(read_of(fake_, 1, 4, 0, 1)).values, initial_values(1, 4, 0, 1));
}

TEST(FakeModbus, ListensOnLoopbackOnly) {
    // A fake of its own, outside the fixture: add_slave must refuse a non-loopback address, the
    // wildcard address, a name and an empty string.
    FakeModbus fake;
    for (const char* address : {"10.1.2.3", "0.0.0.0", "localhost", ""}) {
        const auto added = fake.add_slave(address);
        EXPECT_FALSE(added) << address;
    }
    // No port given, so the fake picks a free one and port() is nonzero.
    const auto first = fake.add_slave("127.0.6.3");
    ASSERT_TRUE(first) << first.error();
    EXPECT_NE(fake.port(*first), 0) << "a free port picked";
    // A second slave on the same address and port cannot listen, and the error names the address
    // it tried.
    const auto taken = fake.add_slave("127.0.6.3", fake.port(*first));
    ASSERT_FALSE(taken);
    EXPECT_NE(taken.error().find("cannot listen on 127.0.6.3:"), std::string::npos) << taken.error();
}

} // namespace
} // namespace qx::probe
