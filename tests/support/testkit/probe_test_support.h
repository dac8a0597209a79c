#pragma once
// For the prober's tests: access tables filled cell by cell, the pymodbus slave (modbus_slave.py)
// started and stopped, and TCP sockets of the test's own on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "core/tables/access_table.h"

extern char** environ;

namespace qx::probe::test {

struct Row {
    std::string ip, port, unit, type, address, npoint;
};

// Sets the fields the prober reads of `row` in `list`.
inline void set_row(AccessTable& table, AccessList list, int row, const Row& r) {
    RowTable& grid = table.list(list);
    grid.set_cell(row, access_column(list, AccessField::IP_Address), r.ip);
    grid.set_cell(row, access_column(list, AccessField::Port), r.port);
    grid.set_cell(row, access_column(list, AccessField::Slave_ID), r.unit);
    grid.set_cell(row, access_column(list, AccessField::Type), r.type);
    grid.set_cell(row, access_column(list, AccessField::Address), r.address);
    grid.set_cell(row, access_column(list, AccessField::NPoint), r.npoint);
}

// Whether something accepts TCP connections at address:port.
inline bool listening(const char* address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Starts `script` (modbus_slave.py) on address:port, its writes logged to `write_log`, and waits up to
// 15 s for it to listen; its process id, or 0 when it did not start.
inline pid_t start_modbus_slave(const char* script, const char* address, int port,
                                const std::string& write_log) {
    const std::string port_text = std::to_string(port);
    const char* argv[] = {"/usr/bin/python3", script, address, port_text.c_str(), write_log.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return 0;
    for (int i = 0; i < 300 && !listening(address, port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return pid;
}

inline void stop_modbus_slave(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// A TCP socket on 127.0.0.23, on a port of the system's choice; listening, or only bound (then
// nobody takes its port while the test runs and a connection there is refused).
class Listener {
public:
    static constexpr std::uint32_t kAddress = 0x7F000017; // 127.0.0.23

    explicit Listener(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kAddress);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        if (listening)
            listen(fd_, 16);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK); // accepting never waits
    }
    ~Listener() { close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    std::uint16_t port() const { return port_; }

    // Connections made to it so far, taken off its queue without waiting.
    int connections() {
        for (int client; (client = accept(fd_, nullptr, nullptr)) >= 0;) {
            close(client);
            ++accepted_;
        }
        return accepted_;
    }
    // The bytes the next connection sent before its peer closed it (waiting up to half a second for
    // each piece).
    std::string next_connection_bytes() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
            return "(no connection)";
        const int client = accept(fd_, nullptr, nullptr);
        ++accepted_;
        std::string bytes;
        char buffer[256];
        for (pollfd c{client, POLLIN, 0}; poll(&c, 1, 500) > 0;) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        close(client);
        return bytes;
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
    int accepted_ = 0;
};

} // namespace qx::probe::test
