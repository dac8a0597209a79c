// ICMP echo on Linux: an unprivileged ICMP datagram socket where the system allows one
// (net.ipv4.ping_group_range), otherwise a raw socket (needs CAP_NET_RAW).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/system_services.h"

namespace qx::platform {
namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

std::uint16_t internet_checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

class SocketGuard {
public:
    explicit SocketGuard(int fd) : fd_(fd) {}
    ~SocketGuard() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class LinuxPinger final : public Pinger {
public:
    PingResult ping(const std::string& ipv4, std::chrono::milliseconds timeout) override {
        PingResult result;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        if (::inet_pton(AF_INET, ipv4.c_str(), &target.sin_addr) != 1) {
            result.outcome = PingOutcome::BadAddress;
            return result;
        }

        bool raw = false;
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            raw = true;
        }
        if (fd < 0) {
            result.error = std::string("Cannot open an ICMP socket: ") + std::strerror(errno);
            return result;
        }
        SocketGuard guard(fd);

        // Identifier and sequence: the kernel replaces the identifier of a datagram socket with its own,
        // so replies are matched by sequence and payload there.
        const auto id = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
        const auto sequence = static_cast<std::uint16_t>(++sequence_);
        std::array<std::uint8_t, 40> packet{};
        packet[0] = kEchoRequest;
        packet[4] = static_cast<std::uint8_t>(id >> 8);
        packet[5] = static_cast<std::uint8_t>(id);
        packet[6] = static_cast<std::uint8_t>(sequence >> 8);
        packet[7] = static_cast<std::uint8_t>(sequence);
        for (std::size_t i = 8; i < packet.size(); ++i)
            packet[i] = static_cast<std::uint8_t>('a' + i % 26);
        const std::uint16_t sum = internet_checksum(packet.data(), packet.size());
        packet[2] = static_cast<std::uint8_t>(sum >> 8);
        packet[3] = static_cast<std::uint8_t>(sum);

        if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                     sizeof target) < 0) {
            result.error = std::string("Cannot send the echo request: ") + std::strerror(errno);
            return result;
        }

        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::array<std::uint8_t, 1500> reply{};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.outcome = PingOutcome::NoReply;
                return result;
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                result.outcome = PingOutcome::NoReply;
                return result;
            }
            sockaddr_in from{};
            socklen_t from_size = sizeof from;
            const ssize_t got =
                ::recvfrom(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
            if (got <= 0 || from.sin_addr.s_addr != target.sin_addr.s_addr)
                continue;
            std::size_t offset = 0;
            if (raw) {
                offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4; // IP header length
            }
            const auto size = static_cast<std::size_t>(got);
            if (size < offset + packet.size())
                continue;
            const std::uint8_t* icmp = reply.data() + offset;
            const bool echo_reply = icmp[0] == kEchoReply;
            const bool same_sequence = icmp[6] == packet[6] && icmp[7] == packet[7];
            const bool same_id = !raw || (icmp[4] == packet[4] && icmp[5] == packet[5]);
            const bool same_payload = std::memcmp(icmp + 8, packet.data() + 8, packet.size() - 8) == 0;
            if (echo_reply && same_sequence && same_id && same_payload) {
                result.outcome = PingOutcome::Reply;
                return result;
            }
        }
    }

private:
    std::uint16_t sequence_ = 0;
};

} // namespace

std::unique_ptr<Pinger> detail::make_pinger() {
    return std::make_unique<LinuxPinger>();
}

} // namespace qx::platform
