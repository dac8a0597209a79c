// What the UDP socket is on every system; the system calls are in udp_socket_posix.cpp and
// udp_socket_win.cpp.
#include "core/update/udp_socket.h"

namespace qx::update {

UdpSocket::~UdpSocket() {
    close();
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

std::string Endpoint::text() const {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]) + ":" + std::to_string(port);
}

} // namespace qx::update
