/*
 * Implements the UDP socket with POSIX calls. open creates a close-on-exec datagram socket and
 * binds it, send_to sends one datagram, receive polls and then reads one without blocking, and
 * wait_readable polls several sockets at once. A handle below zero means closed, and send_to and
 * receive return false on it. Endpoints become sockaddr_in and waits become poll time-outs through
 * the shared helpers.
 */
#include "core/update/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/update/udp_endpoint_address.h"
#include "core/update/update_protocol.h"

namespace qx::update {

using detail::poll_timeout;
using detail::to_sockaddr;

void UdpSocket::close() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Status UdpSocket::open(const Endpoint& local) {
    // Reopening drops any socket held before, so one object holds at most one descriptor.
    close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Status::failure(std::string("Cannot open a UDP socket: ") + std::strerror(errno) + ".");
    const sockaddr_in a = to_sockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // errno is saved before close, which may overwrite it, so the message names the bind
        // failure.
        const int e = errno;
        ::close(fd);
        return Status::failure("Cannot listen on UDP " + local.text() + ": " + std::strerror(e) + ".");
    }
    handle_ = fd;
    return Status::success();
}

bool UdpSocket::send_to(const Endpoint& to, std::span<const std::uint8_t> bytes) {
    if (handle_ < 0)
        return false;
    const sockaddr_in a = to_sockaddr(to);
    const ssize_t n = ::sendto(static_cast<int>(handle_), bytes.data(), bytes.size(), 0,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
    // A short send and a failed one (-1) both come out false.
    return n == static_cast<ssize_t>(bytes.size());
}

bool UdpSocket::receive(std::vector<std::uint8_t>& bytes, Endpoint& from, std::chrono::milliseconds timeout) {
    if (handle_ < 0)
        return false;
    pollfd p{static_cast<int>(handle_), POLLIN, 0};
    // Zero (the time ran out) and negative (a poll error) both mean no datagram.
    if (::poll(&p, 1, poll_timeout(timeout)) <= 0)
        return false;
    // One byte more than the longest packet, so that an oversized datagram shows in its length.
    bytes.resize(kMaxPacket + 1);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // MSG_DONTWAIT keeps recvfrom from waiting even if the datagram poll announced is no longer
    // there.
    const ssize_t n = ::recvfrom(static_cast<int>(handle_), bytes.data(), bytes.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&a), &len);
    if (n < 0) {
        bytes.clear();
        return false;
    }
    // A datagram longer than the buffer is cut to kMaxPacket + 1 bytes, so the caller sees that
    // length and can reject it as oversized.
    bytes.resize(static_cast<std::size_t>(n));
    std::memcpy(from.address.data(), &a.sin_addr.s_addr, 4);
    from.port = ntohs(a.sin_port);
    return true;
}

void UdpSocket::wait_readable(std::span<UdpSocket* const> sockets, std::chrono::milliseconds timeout,
                              std::vector<std::size_t>& ready) {
    ready.clear();
    std::vector<pollfd> fds;
    fds.reserve(sockets.size());
    for (const UdpSocket* s : sockets)
        fds.push_back({static_cast<int>(s->handle_), POLLIN, 0});
    // Indexes in `ready` follow the order of `sockets`; on a time-out or poll error `ready` stays
    // empty.
    if (::poll(fds.data(), fds.size(), poll_timeout(timeout)) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN)
            ready.push_back(i);
}

} // namespace qx::update
