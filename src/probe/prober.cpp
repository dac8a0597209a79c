#include "probe/prober.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "core/common/text.h"
#include "core/settings/par_gen.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qx::probe {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool is_timeout(int error) {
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
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            const int ready = poll(&waiting, 1, timeout_ms);
            socklen_t length = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0)
                error = errno;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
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

// One connection to one slave; closed and freed with the object.
class Connection {
public:
    Connection(const SlaveGroup& slave, int timeout_ms)
        : context_(modbus_new_tcp(dotted(slave.ip).c_str(), slave.port)), ip_(slave.ip), port_(slave.port),
          timeout_ms_(timeout_ms) {
        if (!context_)
            return;
        const auto seconds = static_cast<std::uint32_t>(timeout_ms / 1000);
        const auto micros = static_cast<std::uint32_t>(timeout_ms % 1000) * 1000;
        modbus_set_response_timeout(context_, seconds, micros);
        // No separate limit between bytes: the whole answer must come within the response time-out.
        modbus_set_byte_timeout(context_, 0, 0);
    }
    ~Connection() {
        if (context_) {
            modbus_close(context_);
            modbus_free(context_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection (again); nothing when it is open, else the failure.
    std::optional<ProbeResult> open() { return open_timed(nullptr); }
    // The same; `ms` gets the time the opening took.
    std::optional<ProbeResult> open_timed(double* ms) {
        if (open_)
            return std::nullopt;
        if (!context_)
            return connect_failure(errno, 0);
        const Clock::time_point start = Clock::now();
#ifdef _WIN32
        if (modbus_connect(context_) != 0) {
            const int error = errno;
            modbus_close(context_);
            return connect_failure(error, ms_since(start));
        }
#else
        const int fd = connect_socket(ip_, port_, timeout_ms_);
        if (fd < 0)
            return connect_failure(errno, ms_since(start));
        modbus_set_socket(context_, fd);
#endif
        open_ = true;
        if (ms)
            *ms = ms_since(start);
        return std::nullopt;
    }

    // The read of one request; Ok with values or its failure. A failure other than an exception
    // closes the connection.
    ProbeResult read(const ProbeRequest& q) {
        ProbeResult r;
        if (modbus_set_slave(context_, q.unit) != 0)
            return read_failure(errno, 0);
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
        const int error = errno;
        const double ms = ms_since(start);
        if (got != q.count) {
            ProbeResult failure = read_failure(got < 0 ? error : EMBBADDATA, ms);
            if (failure.outcome != Outcome::Exception) {
                modbus_close(context_);
                open_ = false;
            }
            return failure;
        }
        r.outcome = Outcome::Ok;
        r.ms = ms;
        if (q.bits())
            std::copy(bits.begin(), bits.end(), r.values.begin());
        return r;
    }

private:
    modbus_t* context_;
    std::uint32_t ip_;
    std::uint16_t port_;
    int timeout_ms_;
    bool open_ = false;
};

} // namespace

std::vector<ProbeResult> probe_requests(const std::vector<ProbeRequest>& plan, const ProbeOptions& options) {
    std::vector<ProbeResult> results(plan.size());
    std::mutex report_mutex;
    const auto report = [&](std::size_t index, ProbeResult result) {
        results[index] = std::move(result);
        if (options.progress) {
            const std::lock_guard<std::mutex> lock(report_mutex);
            options.progress(index, results[index]);
        }
    };
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    for (std::size_t i = 0; i < plan.size(); ++i)
        if (!plan[i].probed())
            report(i, {Outcome::Invalid, 0, {}, 0, plan[i].invalid});

    const std::vector<SlaveGroup> groups = group_by_slave(plan);
    const int timeout_ms = std::max(1, options.timeout_ms);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t g = next++; g < groups.size(); g = next++) {
            const SlaveGroup& slave = groups[g];
            if (options.connect_only) {
                const ProbeResult r = cancelled() ? ProbeResult{Outcome::Cancelled, 0, {}, 0, {}}
                                                  : connect_check(slave.ip, slave.port, timeout_ms);
                for (const std::size_t request : slave.requests)
                    report(request, r);
                continue;
            }
            Connection connection(slave, timeout_ms);
            std::size_t k = 0;
            for (; k < slave.requests.size() && !cancelled(); ++k) {
                if (const std::optional<ProbeResult> refused = connection.open()) {
                    // Not asked again: every request left gets the connection's result.
                    for (; k < slave.requests.size(); ++k)
                        report(slave.requests[k], *refused);
                    break;
                }
                if (cancelled())
                    break;
                report(slave.requests[k], connection.read(plan[slave.requests[k]]));
            }
            for (; k < slave.requests.size(); ++k)
                report(slave.requests[k], {Outcome::Cancelled, 0, {}, 0, {}});
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options.parallel)), groups.size());
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    return results;
}

ProbeResult connect_check(std::uint32_t ip, std::uint16_t port, int timeout_ms) {
    Connection connection(SlaveGroup{ip, port, {}}, std::max(1, timeout_ms));
    ProbeResult r;
    if (std::optional<ProbeResult> failure = connection.open_timed(&r.ms))
        return *failure;
    r.outcome = Outcome::Ok;
    return r;
}

int configured_timeout_ms(const ParGenRecord& settings) {
    const int configured = parse_int_or(settings[ParGenField::TCP_TimeOut], 0);
    return configured >= 1 && configured <= 600000 ? configured : kDefaultTimeoutMs;
}

} // namespace qx::probe
