/*
 * Implements the in-process Modbus TCP fake, whose work is done by one serving thread running
 * serve(). Each pass of that thread applies pending mode changes, then polls a wake socket, every
 * listener and every connection. It then flushes pending answers, parses whole requests and
 * accepts new connections. All shared state is guarded by mutex_, and the serving thread releases
 * it only while blocked in poll. add_slave and set_mode bump changes_asked_, send a byte to the
 * wake socket and wait on changed_ until changes_applied_ catches up, so while the thread runs
 * only it opens or closes sockets. Answers collect in each connection's pending buffer until the
 * socket accepts them.
 */
#include "testkit/fake_modbus.h"

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <system_error>

namespace qx::test {

namespace {

// The few socket calls that differ between Winsock and POSIX. Sockets are kept as long long, -1 for
// none (INVALID_SOCKET converts to -1).
#ifdef _WIN32
using PollEntry = WSAPOLLFD;
// Windows has no SIGPIPE, so sends need no extra flag here.
constexpr int kSendFlags = 0;

SOCKET native(long long s) {
    return static_cast<SOCKET>(s);
}
int last_error() {
    return WSAGetLastError();
}
bool would_block(int error) {
    return error == WSAEWOULDBLOCK;
}
bool sockets_ready() {
    // The function-local static runs WSAStartup once per process, on first use, and every later
    // start() reuses its result.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
long long new_socket(int type) {
    const SOCKET s = WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return -1;
    u_long on = 1;
    // Every socket is non-blocking, so accept, recv and send in the serving loop return at once
    // instead of stalling the single thread.
    ioctlsocket(s, FIONBIO, &on);
    return static_cast<long long>(s);
}
void close_socket(long long s) {
    closesocket(native(s));
}
int poll_sockets(std::vector<PollEntry>& entries) {
    // A timeout of -1 blocks until some entry is ready; a byte sent to the wake socket is what
    // ends the wait when the state changes.
    return WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), -1);
}
#else
using PollEntry = pollfd;
constexpr int kSendFlags = MSG_NOSIGNAL; // a peer gone is told by the result, not by SIGPIPE

int native(long long s) {
    return static_cast<int>(s);
}
int last_error() {
    return errno;
}
bool would_block(int error) {
    // EINTR counts as would-block too, so an interrupted call keeps the connection open and is
    // retried on the next pass.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
bool sockets_ready() {
    return true;
}
long long new_socket(int type) {
    // SOCK_CLOEXEC keeps these sockets out of child processes; SOCK_NONBLOCK makes them
    // non-blocking from the start.
    return socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}
void close_socket(long long s) {
    close(native(s));
}
int poll_sockets(std::vector<PollEntry>& entries) {
    return poll(entries.data(), entries.size(), -1);
}
#endif

std::string error_text(int error) {
    return std::system_category().message(error);
}

// ip and port are given in host order and converted to network order here, so 0x7F000001 yields
// 127.0.0.1.
sockaddr_in socket_address(std::uint32_t ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

// Reads back the port the system chose after a bind to port 0; it is 0 when getsockname fails.
std::uint16_t bound_port(long long s) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (getsockname(native(s), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// Reads a big-endian word, as Modbus sends it: the bytes 0x12 0x34 give 0x1234.
std::uint16_t word_at(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Appends the low 16 bits, high byte first: 1000 becomes 0x03 0xE8.
void append_word(std::string& out, unsigned value) {
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

bool is_bit_table(FakeTable table) {
    return table == FakeTable::Coils || table == FakeTable::DiscreteInputs;
}

// The MBAP header's limits: the length counts the unit and the PDU, whose longest is 253 bytes.
constexpr std::size_t kHeaderSize = 7; // transaction, protocol, length, unit
constexpr unsigned kMaxLength = 254;

} // namespace

// tables is indexed by the FakeTable value. listener is -1 while not listening, and listen_status
// keeps the outcome of the last bind attempt for add_slave, start and set_mode to report.
struct FakeModbus::Slave {
    std::string address;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::uint16_t objects = 0;
    std::array<std::vector<std::uint16_t>, 4> tables;
    ValueFunction value_function;
    FakeMode mode = FakeMode::Answer;
    FakeCounters counters;
    long long listener = -1;
    Status listen_status;

    // A value function, when set, overrides the table and gets counters.answered as its tick. The
    // table index is not checked, so callers keep at below objects.
    std::uint16_t value(FakeTable table, std::uint16_t at) const {
        return value_function ? value_function(table, at, counters.answered)
                              : tables[static_cast<std::size_t>(table)][at];
    }
};

// slave indexes slaves_. A socket of -1 marks a closed connection that is waiting to be erased
// from connections_.
struct FakeModbus::Connection {
    long long socket = -1;
    std::size_t slave = 0;
    std::string received; // bytes of a request not yet whole
    std::string pending;  // answers the socket did not take yet
};

FakeModbus::FakeModbus() = default;

FakeModbus::~FakeModbus() {
    stop();
}

std::uint16_t FakeModbus::initial_value(std::size_t slave, FakeTable table, std::uint16_t address) {
    switch (table) {
    case FakeTable::Coils:
        // Example for slave 1 at address 2: the coil is 1 because (2 + 1) % 3 == 0; the discrete
        // input is 3 % 2 = 1; the holding register is 1000 * 2 + 2 = 2002; the input register is
        // 30000 + 100 + 2 = 30102.
        return (address + slave) % 3 == 0 ? 1 : 0;
    case FakeTable::DiscreteInputs:
        return (address + slave) % 2;
    case FakeTable::HoldingRegisters:
        return static_cast<std::uint16_t>(1000 * (slave + 1) + address);
    case FakeTable::InputRegisters:
        return static_cast<std::uint16_t>(30000 + 100 * slave + address);
    }
    return 0;
}

Result<std::size_t> FakeModbus::add_slave(const std::string& address, std::uint16_t port,
                                          std::uint16_t objects) {
    in_addr ip{};
    // inet_pton returns 1 only for a valid dotted quad, so a bad address fails before any state
    // changes.
    if (inet_pton(AF_INET, address.c_str(), &ip) != 1)
        return Status::failure("\"" + address + "\" is no IPv4 address");
    auto slave = std::make_unique<Slave>();
    slave->address = address;
    slave->ip = ntohl(ip.s_addr);
    if (slave->ip >> 24 != 127)
        return Status::failure(address +
                               " is no loopback address: the fake slaves listen on 127.0.0.0/8 only");
    slave->port = port;
    slave->objects = objects;
    std::unique_lock<std::mutex> lock(mutex_);
    // The index is taken under the lock, so it equals the position the slave is pushed to, and
    // initial_value uses it for the table contents.
    const std::size_t index = slaves_.size();
    for (std::size_t t = 0; t < slave->tables.size(); ++t)
        for (std::uint16_t a = 0; a < objects; ++a)
            slave->tables[t].push_back(initial_value(index, static_cast<FakeTable>(t), a));
    slaves_.push_back(std::move(slave));
    // Has the listener opened, by the serving thread or directly when it is not running, before
    // listen_status is read below.
    apply_and_wait(lock);
    // The slave is reached through slaves_ because the local unique_ptr is empty after the move.
    Slave& added = *slaves_[index];
    // On failure the slave stays in slaves_, but its index is not returned.
    if (!added.listen_status) {
        added.mode = FakeMode::Refuse; // not tried again
        return added.listen_status;
    }
    return index;
}

// Does nothing while already running. The wake socket must exist before the thread starts.
// Listeners are opened on the caller's thread because no serving thread exists yet. running_ is
// set before the thread starts, so later changes go through apply_and_wait.
Status FakeModbus::start() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_)
        return Status::success();
    if (!sockets_ready())
        return Status::failure("the sockets did not start");
    if (const Status s = open_wake_socket(); !s)
        return s;
    stopping_ = false;
    open_ = true;
    apply_locked();
    running_ = true;
    thread_ = std::thread([this] { serve(); });
    // Reports the first slave whose listener failed, while the thread keeps serving the others.
    for (const auto& s : slaves_)
        if (!s->listen_status)
            return s->listen_status;
    return Status::success();
}

void FakeModbus::stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Clearing open_ first makes the serving thread's last pass close every listener and
    // connection before it sees stopping_.
    open_ = false;
    if (running_) {
        stopping_ = true;
        wake();
        // The lock is released for the join because the serving thread needs it to finish its last
        // pass.
        lock.unlock();
        thread_.join();
        lock.lock();
        running_ = false;
        changed_.notify_all(); // a change asked while the thread ended waits no longer
        close_socket(wake_socket_);
        wake_socket_ = -1;
    }
    // Also runs when no thread was started, so a stop() without a start() still closes the
    // listeners that add_slave opened.
    apply_locked();
}

std::uint16_t FakeModbus::port(std::size_t slave) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // at() throws std::out_of_range for an unknown slave index.
    return slaves_.at(slave)->port;
}

const std::string& FakeModbus::address(std::size_t slave) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return slaves_.at(slave)->address;
}

void FakeModbus::set_value(std::size_t slave, FakeTable table, std::uint16_t address, std::uint16_t value) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Bit tables hold only 0 or 1, so writing 5 to a coil stores 1. at() throws unless address is
    // below objects.
    slaves_.at(slave)->tables[static_cast<std::size_t>(table)].at(address) =
        is_bit_table(table) ? (value != 0 ? 1 : 0) : value;
}

void FakeModbus::set_value_function(std::size_t slave, ValueFunction f) {
    const std::lock_guard<std::mutex> lock(mutex_);
    slaves_.at(slave)->value_function = std::move(f);
}

// Silent keeps an open listener, so only the mode changes; Refuse and a return from Refuse close
// or reopen sockets in apply_and_wait. The returned status comes from the last bind attempt, which
// is renewed only when a listener had to be opened.
Status FakeModbus::set_mode(std::size_t slave, FakeMode mode) {
    std::unique_lock<std::mutex> lock(mutex_);
    slaves_.at(slave)->mode = mode;
    apply_and_wait(lock);
    return slaves_[slave]->listen_status;
}

FakeCounters FakeModbus::counters(std::size_t slave) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return slaves_.at(slave)->counters;
}

bool FakeModbus::wait_for(std::size_t slave, const std::function<bool(const FakeCounters&)>& done,
                          std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    const Slave& s = *slaves_.at(slave);
    // done runs under the lock on each notification; the serving thread notifies after every poll
    // round and after every applied change.
    return changed_.wait_for(lock, timeout, [&] { return done(s.counters); });
}

double FakeModbus::thread_cpu_seconds() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!running_)
        return 0;
#ifdef _WIN32
    return -1;
#else
    clockid_t clock = 0;
    timespec t{};
    // Reads the serving thread's CPU clock from outside that thread. const_cast is needed only
    // because native_handle() is not const.
    if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

void FakeModbus::apply_locked() {
    for (std::size_t i = 0; i < slaves_.size(); ++i) {
        Slave& s = *slaves_[i];
        // For each slave: when it is not wanted, its listener and connections are closed; when it
        // is wanted and has no listener, a new one is opened and listen_status records the
        // outcome. Closed connections are erased only at the end.
        const bool wanted = open_ && s.mode != FakeMode::Refuse;
        if (!wanted) {
            if (s.listener >= 0)
                close_socket(s.listener);
            s.listener = -1;
            for (auto& c : connections_)
                if (c->slave == i)
                    close_connection(*c);
            continue;
        }
        // An existing listener is kept, so switching between Silent and Answer needs no new bind.
        if (s.listener >= 0)
            continue;
        s.listen_status = Status::success();
        const long long listener = new_socket(SOCK_STREAM);
#ifndef _WIN32
        // Listening again on the port while connections of the last time wait out their TIME_WAIT.
        const int on = 1;
        setsockopt(native(listener), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
#endif
        const sockaddr_in a = socket_address(s.ip, s.port);
        if (listener < 0 || bind(native(listener), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            listen(native(listener), 64) != 0) {
            s.listen_status = Status::failure("cannot listen on " + s.address + ":" + std::to_string(s.port) +
                                              ": " + error_text(last_error()));
            if (listener >= 0)
                close_socket(listener);
            continue;
        }
        s.listener = listener;
        // The port the system chose is stored, so a slave added with port 0 listens again on that
        // same port after Refuse.
        if (s.port == 0)
            s.port = bound_port(listener);
    }
    std::erase_if(connections_, [](const auto& c) { return c->socket < 0; });
}

void FakeModbus::apply_and_wait(std::unique_lock<std::mutex>& lock) {
    if (!running_) {
        apply_locked();
        return;
    }
    // Takes a ticket, wakes the poll and waits for the serving thread. For example, ticket 3
    // returns once a pass has copied a changes_asked_ of 3 or more into changes_applied_.
    // !running_ ends the wait when stop() has ended the thread.
    const std::uint64_t asked = ++changes_asked_;
    wake();
    changed_.wait(lock, [&] { return changes_applied_ >= asked || !running_; });
}

Status FakeModbus::open_wake_socket() {
    wake_socket_ = new_socket(SOCK_DGRAM);
    // Binds a UDP socket to a loopback port the system picks, then connects it to its own address.
    // A plain send() then delivers the byte back to the same socket and makes its poll entry
    // readable.
    sockaddr_in a = socket_address(0x7F000001, 0);
    bool ok = wake_socket_ >= 0 && bind(native(wake_socket_), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (ok) {
        a.sin_port = htons(bound_port(wake_socket_));
        ok = connect(native(wake_socket_), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    if (ok)
        return Status::success();
    // The message is built before close_socket, so last_error() still holds the code of the call
    // that failed.
    const Status failed = Status::failure("no waking socket on 127.0.0.1: " + error_text(last_error()));
    if (wake_socket_ >= 0)
        close_socket(wake_socket_);
    wake_socket_ = -1;
    return failed;
}

void FakeModbus::wake() {
    // Callers already hold mutex_; this only reads the descriptor and sends a single byte.
    if (wake_socket_ >= 0)
        send(native(wake_socket_), "w", 1, kSendFlags);
}

void FakeModbus::serve() {
    std::vector<PollEntry> entries;
    std::vector<std::size_t> listening; // the slave of each listener's entry
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        apply_locked();
        // Every change asked before this pass is now applied, which releases the callers waiting
        // in apply_and_wait.
        changes_applied_ = changes_asked_;
        changed_.notify_all();
        // Checked after apply_locked, so the last pass, with open_ false, closes every socket
        // before the thread ends.
        if (stopping_)
            break;
        entries.clear();
        listening.clear();
        // Entry 0 is the wake socket, followed by one entry per listening slave, then one per
        // connection in connections_ order. The index arithmetic below relies on this layout.
        entries.push_back({native(wake_socket_), POLLIN, 0});
        for (std::size_t i = 0; i < slaves_.size(); ++i) {
            if (slaves_[i]->listener >= 0) {
                entries.push_back({native(slaves_[i]->listener), POLLIN, 0});
                listening.push_back(i);
            }
        }
        for (const auto& c : connections_) {
            // POLLOUT is asked only while answers are pending; otherwise a writable socket would
            // end every poll at once and the loop would spin.
            const short events = static_cast<short>(c->pending.empty() ? POLLIN : POLLIN | POLLOUT);
            entries.push_back({native(c->socket), events, 0});
        }
        // Only this thread changes the sockets, so the entries stay right while it waits.
        lock.unlock();
        const int ready = poll_sockets(entries);
        lock.lock();
        // An error, or no entry ready, just starts another pass.
        if (ready <= 0)
            continue;
        if (entries[0].revents != 0) {
            char drained[64];
            // Drains every queued wake byte, so one pass absorbs any number of wakes; the
            // non-blocking recv ends the loop once the socket is empty.
            while (recv(native(wake_socket_), drained, sizeof drained, 0) > 0) {
            }
        }
        // The connections first: accepting adds to their end.
        const std::size_t first_connection = 1 + listening.size();
        for (std::size_t k = first_connection; k < entries.size(); ++k) {
            // connections_ still matches the entries: only this thread adds or erases connections,
            // and it has not done so since building them.
            Connection& c = *connections_[k - first_connection];
            if (c.socket < 0)
                continue;
            const short events = entries[k].revents;
            bool keep = true;
            if (events & POLLOUT)
                keep = send_pending(c);
            // POLLERR and POLLHUP also go through recv, which then returns 0 or an error and has
            // the connection closed.
            if (keep && (events & (POLLIN | POLLERR | POLLHUP)))
                keep = receive_on(c);
            if (!keep)
                close_connection(c);
        }
        std::erase_if(connections_, [](const auto& c) { return c->socket < 0; });
        // Listener entries sit at positions 1 to listening.size(), and listening maps each of them
        // back to its slave.
        for (std::size_t k = 0; k < listening.size(); ++k)
            if (entries[1 + k].revents != 0)
                accept_on(listening[k]);
        // Wakes any wait_for caller, since the counters may have moved.
        changed_.notify_all();
    }
}

void FakeModbus::accept_on(std::size_t slave) {
    Slave& s = *slaves_[slave];
    for (;;) {
        // Loops until accept fails, which on the non-blocking listener ends with would-block, so
        // one readiness takes a whole burst of connects.
        const auto accepted = static_cast<long long>(accept(native(s.listener), nullptr, nullptr));
        if (accepted < 0)
            return;
#ifdef _WIN32
        u_long on = 1;
        ioctlsocket(native(accepted), FIONBIO, &on);
#else
        // Sets close-on-exec and non-blocking on the accepted socket with separate calls, since
        // accept() here takes no flags.
        fcntl(native(accepted), F_SETFD, FD_CLOEXEC);
        fcntl(native(accepted), F_SETFL, fcntl(native(accepted), F_GETFL) | O_NONBLOCK);
#endif
        const int nodelay = 1;
        // Small answers go out at once instead of waiting behind Nagle's algorithm, which would
        // slow request and reply loops.
        setsockopt(native(accepted), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nodelay),
                   sizeof nodelay);
        auto c = std::make_unique<Connection>();
        c->socket = accepted;
        c->slave = slave;
        connections_.push_back(std::move(c));
        ++s.counters.connections_opened;
    }
}

bool FakeModbus::receive_on(Connection& c) {
    char buffer[4096];
    const auto got = recv(native(c.socket), buffer, sizeof buffer, 0);
    if (got == 0)
        return false; // the peer closed
    if (got < 0)
        return would_block(last_error());
    c.received.append(buffer, static_cast<std::size_t>(got));
    // Every whole request; the rest waits for its next piece.
    std::size_t at = 0;
    // Example: a read of 10 holding registers has a length field of 6, so 6 + 6 = 12 bytes make
    // one frame. With 15 bytes received, 12 are taken and 3 wait for more.
    while (c.received.size() - at >= kHeaderSize) {
        const auto* header = reinterpret_cast<const std::uint8_t*>(c.received.data() + at);
        const unsigned length = word_at(header + 4);
        // A length below 2 could not hold even the unit and a function code.
        if (word_at(header + 2) != 0 || length < 2 || length > kMaxLength)
            return false; // no Modbus TCP: nothing after it can be framed
        if (c.received.size() - at < 6 + length)
            break;
        take_request(c, header, 6 + length);
        at += 6 + length;
    }
    // Taken frames are erased in one step after the loop, so the header pointers into received
    // stay valid while it runs.
    c.received.erase(0, at);
    // Tries to send the answers at once; whatever the socket refuses stays in pending and brings
    // POLLOUT on the next pass.
    return send_pending(c);
}

bool FakeModbus::send_pending(Connection& c) {
    while (!c.pending.empty()) {
        const auto sent =
            send(native(c.socket), c.pending.data(), static_cast<int>(c.pending.size()), kSendFlags);
        // Would-block keeps the connection and leaves the rest in pending; any other error returns
        // false, and the connection is closed.
        if (sent < 0)
            return would_block(last_error());
        c.pending.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}

void FakeModbus::take_request(Connection& c, const std::uint8_t* frame, std::size_t size) {
    Slave& s = *slaves_[c.slave];
    ++s.counters.requests;
    // A silent slave counts the request but appends nothing to pending.
    if (s.mode != FakeMode::Answer)
        return;
    // size is 6 + length, which is at least 8, so pdu[0] is frame[7] and lies inside the frame.
    const std::uint8_t* pdu = frame + kHeaderSize;
    const std::size_t pdu_size = size - kHeaderSize;
    const std::uint8_t function = pdu[0];
    std::string answer;
    const auto exception = [&](std::uint8_t code) {
        answer = {static_cast<char>(function | 0x80), static_cast<char>(code)};
        ++s.counters.exceptions;
    };
    if (function < 1 || function > 4) {
        exception(1); // illegal function
    } else if (pdu_size != 5) {
        // A read PDU is a function code, a start and a count: 1 + 2 + 2 = 5 bytes.
        exception(3); // illegal data value: a read has an address and a count
    } else {
        const auto table = static_cast<FakeTable>(function - 1);
        const bool bits = is_bit_table(table);
        const unsigned start = word_at(pdu + 1);
        const unsigned count = word_at(pdu + 3);
        if (count < 1 || count > (bits ? 2000U : 125U)) {
            exception(3);
        } else if (start + count > s.objects) {
            exception(2); // illegal data address
        } else {
            answer += static_cast<char>(function);
            if (bits) {
                // Bits are packed least significant first. Ten coils need (10 + 7) / 8 = 2 bytes,
                // and coil k sets bit k % 8 of byte k / 8, so coil 9 is bit 1 of the second byte.
                std::string packed((count + 7) / 8, '\0');
                for (unsigned k = 0; k < count; ++k)
                    if (s.value(table, static_cast<std::uint16_t>(start + k)) != 0)
                        packed[k / 8] = static_cast<char>(packed[k / 8] | 1 << (k % 8));
                answer += static_cast<char>(packed.size());
                answer += packed;
            } else {
                // The byte count is 2 * count, at most 250 for 125 registers, so it fits in one
                // byte.
                answer += static_cast<char>(2 * count);
                for (unsigned k = 0; k < count; ++k)
                    append_word(answer, s.value(table, static_cast<std::uint16_t>(start + k)));
            }
            // answered moves only after the values are read, so a value function sees this read's
            // tick as the number of reads answered before it.
            ++s.counters.answered;
        }
    }
    // The header: transaction id echoed, protocol 0, the length of unit and PDU, the unit echoed.
    c.pending.append(reinterpret_cast<const char*>(frame), 4);
    // The length counts the unit byte plus the answer. For example, reading 3 registers gives an
    // answer of 1 + 1 + 6 = 8 bytes and a length of 9.
    append_word(c.pending, static_cast<unsigned>(1 + answer.size()));
    c.pending += static_cast<char>(frame[6]);
    c.pending += answer;
}

void FakeModbus::close_connection(Connection& c) {
    // A connection already at -1 is neither closed nor counted twice, so connections_closed never
    // counts one connection more than once.
    if (c.socket < 0)
        return;
    close_socket(c.socket);
    c.socket = -1;
    ++slaves_[c.slave]->counters.connections_closed;
}

} // namespace qx::test
