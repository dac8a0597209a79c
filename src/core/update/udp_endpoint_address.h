#pragma once
// What both socket files share, included after their system's socket headers: an endpoint as the
// system's IPv4 address, and a wait as poll's time-out.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/update/udp_socket.h"

namespace qx::update::detail {

inline sockaddr_in to_sockaddr(const Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    std::memcpy(&a.sin_addr.s_addr, e.address.data(), 4); // already in network order
    return a;
}

// Milliseconds for poll: never negative.
inline int poll_timeout(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
}

} // namespace qx::update::detail
