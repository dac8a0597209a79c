/*
 * Wraps a libmodbus TCP context for one slave and turns every failure into a ProbeResult. Off
 * Windows, connect_socket connects the socket itself, so that the system's reason for a failure is
 * kept, and then hands the socket to the context. On Windows, modbus_connect is used.
 * connect_failure and read_failure map errno values to outcomes. The live descriptor is mirrored
 * in `socket_` under a mutex, so interrupt() can shut it down from another thread while close()
 * runs.
 */
#include "probe/slave_connection.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <winsock2.h>
#endif

namespace qx::probe {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool is_timeout(int error) {
    // EINPROGRESS and EAGAIN/EWOULDBLOCK count as time-outs as well: a wait that ended with
    // nothing yet done.
    return error == ETIMEDOUT || error == EINPROGRESS || error == EAGAIN || error == EWOULDBLOCK;
}

// The result of a connection that could not be made.
ProbeResult connect_failure(int error, double ms) {
    ProbeResult r;
    r.ms = ms;
    if (error == ECONNREFUSED) {
        r.outcome = Outcome::Refused;
    } else if (is_timeout(error)) {
        r.outcome = Outcome::Timeout;
    } else {
        r.outcome = Outcome::Unreachable;
        r.detail = modbus_strerror(error);
    }
    return r;
}

// The result of a read that got no values.
ProbeResult read_failure(int error, double ms) {
    ProbeResult r;
    r.ms = ms;
    // libmodbus reports a Modbus exception as MODBUS_ENOBASE plus its code. For example,
    // MODBUS_ENOBASE + 2 gives exception 2.
    if (error > MODBUS_ENOBASE && error <= EMBXGTAR) {
        r.outcome = Outcome::Exception;
        r.exception = error - MODBUS_ENOBASE;
    } else if (is_timeout(error)) {
        r.outcome = Outcome::Timeout;
    } else {
        r.outcome = Outcome::Failed;
        r.detail = modbus_strerror(error);
    }
    return r;
}

#ifndef _WIN32
// Connects a TCP socket within the time-out and gives it, or -1 with errno set to the system's own
// reason (libmodbus's own connect reports every late failure as a refusal, hiding an unreachable
// host).
int connect_socket(std::uint32_t ip, std::uint16_t port, int timeout_ms) {
    // The socket is non-blocking, so connect() returns EINPROGRESS at once and poll() bounds the
    // wait.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ip);
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        // Any other immediate error from connect() is kept as it is.
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            const int ready = poll(&waiting, 1, timeout_ms);
            socklen_t length = sizeof error;
            // If poll() returns 0, nothing happened within the time-out. Otherwise SO_ERROR holds
            // the connect's real outcome, which is 0 on success.
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0)
                error = errno;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    // errno is set after close(), which could otherwise overwrite it.
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    // libmodbus waits with select() before each receive: a blocking socket, without Nagle's delay.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}
#endif

} // namespace

SlaveConnection::SlaveConnection(std::uint32_t ip, std::uint16_t port, int timeout_ms)
    : context_(modbus_new_tcp(dotted(ip).c_str(), port)), ip_(ip), port_(port), timeout_ms_(timeout_ms) {
    if (!context_)
        return;
    // For example, 1500 ms becomes 1 s and 500000 µs.
    const auto seconds = static_cast<std::uint32_t>(timeout_ms / 1000);
    const auto micros = static_cast<std::uint32_t>(timeout_ms % 1000) * 1000;
    modbus_set_response_timeout(context_, seconds, micros);
    // No separate limit between bytes: the whole answer must come within the response time-out.
    modbus_set_byte_timeout(context_, 0, 0);
}

SlaveConnection::~SlaveConnection() {
    if (context_) {
        modbus_close(context_);
        modbus_free(context_);
    }
}

std::optional<ProbeResult> SlaveConnection::open(double* ms) {
    if (open_)
        return std::nullopt;
    // A null context means modbus_new_tcp failed, and its errno is reported.
    if (!context_)
        return connect_failure(errno, 0);
    const Clock::time_point start = Clock::now();
#ifdef _WIN32
    if (modbus_connect(context_) != 0) {
        const int error = errno;
        // The context is closed before errno is reported, so a later open() starts clean.
        modbus_close(context_);
        return connect_failure(error, ms_since(start));
    }
#else
    const int fd = connect_socket(ip_, port_, timeout_ms_);
    if (fd < 0)
        return connect_failure(errno, ms_since(start));
    modbus_set_socket(context_, fd);
#endif
    {
        // Published under the lock, so interrupt() sees either -1 or the descriptor in use.
        const std::lock_guard<std::mutex> lock(socket_mutex_);
        socket_ = modbus_get_socket(context_);
    }
    open_ = true;
    if (ms)
        *ms = ms_since(start);
    return std::nullopt;
}

void SlaveConnection::close() {
    const std::lock_guard<std::mutex> lock(socket_mutex_);
    // Cleared before modbus_close, so interrupt() cannot shut down a descriptor that has already
    // been closed.
    socket_ = -1;
    if (context_ && open_)
        modbus_close(context_);
    open_ = false;
}

void SlaveConnection::interrupt() {
    const std::lock_guard<std::mutex> lock(socket_mutex_);
    const int fd = socket_;
    if (fd >= 0)
#ifdef _WIN32
        shutdown(static_cast<SOCKET>(fd), SD_BOTH);
#else
        // shutdown() rather than close(): the descriptor stays owned by the context, and a blocked
        // receive returns at once.
        shutdown(fd, SHUT_RDWR);
#endif
}

ProbeResult SlaveConnection::read(const ProbeRequest& q) {
    ProbeResult r;
    if (modbus_set_slave(context_, q.unit) != 0)
        return read_failure(errno, 0);
    // A byte buffer is needed only for the bit functions 1 and 2; registers are read straight into
    // `values`.
    std::vector<std::uint8_t> bits(q.bits() ? q.count : 0);
    r.values.resize(q.count);
    const Clock::time_point start = Clock::now();
    int got = -1;
    // The read functions only: nothing here can write to a slave.
    switch (q.function) {
    case 1:
        got = modbus_read_bits(context_, q.start, q.count, bits.data());
        break;
    case 2:
        got = modbus_read_input_bits(context_, q.start, q.count, bits.data());
        break;
    case 3:
        got = modbus_read_registers(context_, q.start, q.count, r.values.data());
        break;
    case 4:
        got = modbus_read_input_registers(context_, q.start, q.count, r.values.data());
        break;
    default:
        errno = EINVAL;
        break;
    }
    // errno is captured straight after the libmodbus call, before anything else can change it.
    const int error = errno;
    const double ms = ms_since(start);
    // A short but non-negative count is treated as bad data and becomes Failed. An exception keeps
    // the connection open because the slave answered completely; any other failure closes it.
    if (got != q.count) {
        ProbeResult failure = read_failure(got < 0 ? error : EMBBADDATA, ms);
        if (failure.outcome != Outcome::Exception)
            close();
        return failure;
    }
    r.outcome = Outcome::Ok;
    r.ms = ms;
    if (q.bits())
        std::copy(bits.begin(), bits.end(), r.values.begin());
    return r;
}

} // namespace qx::probe
