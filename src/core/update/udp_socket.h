#pragma once
// One IPv4 UDP socket: the only operating-system code of the updater and the device simulator.
// udp_socket_posix.cpp implements it for Linux; a Windows build adds its own file.
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/common/file_io.h"

namespace qx::update {

struct Endpoint {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
    bool is_loopback() const { return address[0] == 127; }
    std::string text() const;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Opens the socket bound to `local` (port 0: any free port). The error names the address.
    Status open(const Endpoint& local);
    bool is_open() const { return handle_ >= 0; }
    void close();

    bool send_to(const Endpoint& to, std::span<const std::uint8_t> bytes);

    // Waits at most `timeout` for one datagram; false when none came.
    bool receive(std::vector<std::uint8_t>& bytes, Endpoint& from, std::chrono::milliseconds timeout);

    // Waits at most `timeout` for a datagram on any of `sockets`; `ready` gets the index of every
    // socket with one waiting (none when the time ran out).
    static void wait_readable(std::span<UdpSocket* const> sockets, std::chrono::milliseconds timeout,
                              std::vector<std::size_t>& ready);

private:
    long long handle_ = -1;
};

} // namespace qx::update
