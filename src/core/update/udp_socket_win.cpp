/*
 * Implements the same UDP socket with Winsock. Winsock is started on the first open, sockets are
 * created without handle inheritance, and WSAPoll stands in for poll. The SOCKET value is kept in
 * the shared long long handle and turned back through socket_of. receive treats a datagram longer
 * than its buffer differently from the POSIX version, but it leaves the caller with the same
 * oversized length.
 */
#include "core/update/udp_socket.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cstring>

#include "core/common/system_message_win.h"
#include "core/update/udp_endpoint_address.h"
#include "core/update/update_protocol.h"

namespace qx::update {

using detail::poll_timeout;
using detail::to_sockaddr;

namespace {

// Winsock is started once per process and left running until it ends.
bool winsock_started() {
    // The function-local static runs WSAStartup once, thread-safely, and remembers whether it
    // worked; a failure is never retried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET socket_of(long long handle) {
    return static_cast<SOCKET>(handle);
}

} // namespace

void UdpSocket::close() {
    if (handle_ >= 0)
        ::closesocket(socket_of(handle_));
    handle_ = -1;
}

Status UdpSocket::open(const Endpoint& local) {
    close();
    // No socket call works without a started Winsock, so open fails before it tries one.
    if (!winsock_started())
        return Status::failure("Cannot open a UDP socket: Winsock did not start.");
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return Status::failure("Cannot open a UDP socket: " + system_message(WSAGetLastError()) + ".");
    const sockaddr_in a = to_sockaddr(local);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // WSAGetLastError is read before closesocket can change it, so the message names the bind
        // failure.
        const int e = WSAGetLastError();
        ::closesocket(s);
        return Status::failure("Cannot listen on UDP " + local.text() + ": " + system_message(e) + ".");
    }
    handle_ = static_cast<long long>(s);
    return Status::success();
}

bool UdpSocket::send_to(const Endpoint& to, std::span<const std::uint8_t> bytes) {
    if (handle_ < 0)
        return false;
    const sockaddr_in a = to_sockaddr(to);
    const int n =
        ::sendto(socket_of(handle_), reinterpret_cast<const char*>(bytes.data()),
                 static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n == static_cast<int>(bytes.size());
}

bool UdpSocket::receive(std::vector<std::uint8_t>& bytes, Endpoint& from, std::chrono::milliseconds timeout) {
    if (handle_ < 0)
        return false;
    WSAPOLLFD p{socket_of(handle_), POLLRDNORM, 0};
    // POLLRDNORM asks for ordinary data to read, which is how a waiting datagram shows.
    if (::WSAPoll(&p, 1, poll_timeout(timeout)) <= 0)
        return false;
    // One byte more than the longest packet, so that an oversized datagram shows in its length.
    bytes.resize(kMaxPacket + 1);
    sockaddr_in a{};
    int len = sizeof a;
    const int n = ::recvfrom(socket_of(handle_), reinterpret_cast<char*>(bytes.data()),
                             static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&a), &len);
    // Windows reports a datagram longer than the buffer as an error, after filling the buffer.
    if (n < 0 && WSAGetLastError() != WSAEMSGSIZE) {
        bytes.clear();
        return false;
    }
    // Only a real count sets the size. In the oversized case the buffer keeps its full kMaxPacket
    // + 1 bytes, so callers see the same oversized length as on POSIX.
    if (n >= 0)
        bytes.resize(static_cast<std::size_t>(n));
    std::memcpy(from.address.data(), &a.sin_addr.s_addr, 4);
    from.port = ntohs(a.sin_port);
    return true;
}

void UdpSocket::wait_readable(std::span<UdpSocket* const> sockets, std::chrono::milliseconds timeout,
                              std::vector<std::size_t>& ready) {
    ready.clear();
    std::vector<WSAPOLLFD> fds;
    fds.reserve(sockets.size());
    for (const UdpSocket* s : sockets)
        fds.push_back({socket_of(s->handle_), POLLRDNORM, 0});
    // WSAPoll wants the count as ULONG; a time-out or error leaves `ready` empty.
    if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), poll_timeout(timeout)) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & POLLRDNORM)
            ready.push_back(i);
}

} // namespace qx::update
