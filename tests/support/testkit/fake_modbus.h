#pragma once
// Modbus TCP slaves inside the test's own process, for tests and benchmarks: any number of them, each
// listening on its own loopback address and port, all served by one thread with poll(). A slave
// answers the four read functions (1 read coils, 2 read discrete inputs, 3 read holding registers,
// 4 read input registers) from four tables of `objects` entries each, numbered from 0:
//
//   - a read beyond the table is answered with exception 2 (illegal data address), a count outside
//     1..2000 bits or 1..125 registers with exception 3, any other function with exception 1;
//   - answers echo the request's transaction id and unit; requests may arrive in pieces or several
//     in one segment; a header that is no Modbus TCP header (protocol id not 0, length outside
//     2..254) closes the connection;
//   - every unit id is answered.
//
// The values are deterministic: initial_value() until the test sets others, or a value function of
// the slave's tick (the reads it answered before this one) when one is set. A slave can be told to
// go silent (it accepts connections and takes requests, but never answers), to refuse (its listener
// and its connections are closed, so a connect is refused) and to answer again (listening on the
// same port). The counters say how many requests and connections each slave saw.
//
// Only loopback addresses (127.0.0.0/8) are accepted. Nothing here ever writes to a table on a
// request: the fake has no write function.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/common/result.h"

namespace qx::test {

// The four tables, in the order of the functions that read them (1..4).
enum class FakeTable { Coils, DiscreteInputs, HoldingRegisters, InputRegisters };

enum class FakeMode {
    Answer, // accepts connections and answers
    Silent, // accepts connections and takes requests, never answers
    Refuse, // not listening: a connect is refused
};

struct FakeCounters {
    std::uint64_t requests = 0;   // whole requests taken, answered or not
    std::uint64_t answered = 0;   // answered with values
    std::uint64_t exceptions = 0; // answered with an exception
    std::uint64_t connections_opened = 0;
    std::uint64_t connections_closed = 0; // by either side

    std::uint64_t connections_open() const { return connections_opened - connections_closed; }
};

class FakeModbus {
public:
    // A slave's value at `address` of `table` when the slave answers its `tick`-th read (from 0).
    // Called on the serving thread with the server's state locked: it must not call the server.
    using ValueFunction =
        std::function<std::uint16_t(FakeTable table, std::uint16_t address, std::uint64_t tick)>;

    static constexpr std::uint16_t kDefaultObjects = 1000;

    FakeModbus();
    // Stops.
    ~FakeModbus();
    FakeModbus(const FakeModbus&) = delete;
    FakeModbus& operator=(const FakeModbus&) = delete;

    // A slave listening on `address` (dotted, 127.x.y.z) and `port` (0: a free port the system picks,
    // then port() tells it), holding `objects` objects in each table; its index (0, 1, ... in the
    // order added), or why it cannot listen. It may be added before or after start(); before,
    // connections wait in its listener's queue.
    Result<std::size_t> add_slave(const std::string& address, std::uint16_t port = 0,
                                  std::uint16_t objects = kDefaultObjects);

    // Serves the slaves on one thread until stop(). Listeners closed by an earlier stop() listen again
    // on their ports. False when the thread could not be set up.
    Status start();
    // Closes every connection and listener and waits for the serving thread.
    void stop();

    std::uint16_t port(std::size_t slave) const;
    const std::string& address(std::size_t slave) const;

    // The value a slave holds before anything is set: registers 1000 * (slave + 1) + address
    // (holding) and 30000 + 100 * slave + address (input), modulo 65536; coils 1 where (address +
    // slave) % 3 == 0, discrete inputs 1 where (address + slave) is odd.
    static std::uint16_t initial_value(std::size_t slave, FakeTable table, std::uint16_t address);

    // Sets one value (bits: 0 or not 0); the next answer carries it. Without effect while a value
    // function is set.
    void set_value(std::size_t slave, FakeTable table, std::uint16_t address, std::uint16_t value);
    // The values answered from now on come from `f`; an empty function goes back to the table.
    void set_value_function(std::size_t slave, ValueFunction f);

    // Goes silent, refuses or answers again; when it returns, the change holds (a refusing slave's
    // connections are closed). The failure says why a slave cannot listen again on its port.
    Status set_mode(std::size_t slave, FakeMode mode);

    FakeCounters counters(std::size_t slave) const;
    // Waits until `done` holds for the slave's counters, at most `timeout`; whether it held.
    bool wait_for(std::size_t slave, const std::function<bool(const FakeCounters&)>& done,
                  std::chrono::milliseconds timeout) const;

    // The CPU time the serving thread has used so far, in seconds; 0 while it does not run, -1 where
    // the system cannot tell one thread's time from another's.
    double thread_cpu_seconds() const;

private:
    struct Slave;
    struct Connection;

    // Brings the sockets in line with the slaves' modes; on the serving thread while it runs.
    void apply_locked();
    // Has the serving thread apply the changes made, and waits for it (or applies them here).
    void apply_and_wait(std::unique_lock<std::mutex>& lock);
    void serve();
    void accept_on(std::size_t slave);
    // False when the connection is to be closed.
    bool receive_on(Connection& c);
    bool send_pending(Connection& c);
    void take_request(Connection& c, const std::uint8_t* frame, std::size_t size);
    void close_connection(Connection& c);
    Status open_wake_socket();
    void wake();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_; // counters moved, or changes applied
    std::vector<std::unique_ptr<Slave>> slaves_;
    std::vector<std::unique_ptr<Connection>> connections_;
    long long wake_socket_ = -1; // a loopback UDP socket that sends to itself to end a poll()
    bool open_ = true;           // listeners wanted: from the start until stop(), and again after start()
    bool running_ = false;
    bool stopping_ = false;
    std::uint64_t changes_asked_ = 0;
    std::uint64_t changes_applied_ = 0;
    std::thread thread_;
};

} // namespace qx::test
