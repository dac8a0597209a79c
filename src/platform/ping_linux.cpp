// ICMP echo on Linux: an unprivileged ICMP datagram socket where the system allows one
// (net.ipv4.ping_group_range), otherwise a raw socket (needs CAP_NET_RAW), otherwise the system's
// ping program, which may hold the capability itself. Only a checked dotted IPv4 address ever reaches
// any of them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "platform/ping_linux.h"
#include "platform/system_services.h"

namespace qx::platform {
namespace {

// ICMP types: 8 is an echo request, 0 an echo reply.
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

// The one's-complement sum of big-endian 16-bit words with the carries folded back in. For
// example, the words 0xFFFF and 0x0001 sum to 0x10000, which folds to 0x0001 and is returned as
// 0xFFFE.
std::uint16_t internet_checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high byte of a word whose low byte is zero.
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Closes the socket on every return path of the lambda that opens it.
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

// One echo over an open ICMP socket; `raw` sockets see the IP header and every echo of the host.
class SocketEcho {
public:
    PingResult send(int fd, bool raw, const sockaddr_in& target, std::chrono::milliseconds timeout) {
        PingResult result;
        // Identifier and sequence: the kernel replaces the identifier of a datagram socket with its own,
        // so replies are matched by sequence and payload there.
        const auto id = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
        // The counter starts each pinger's first echo at 1 and wraps from 65535 to 0. The per-echo
        // change keeps a late reply to an earlier echo from matching this one.
        const auto sequence = static_cast<std::uint16_t>(++sequence_);
        // 8 header bytes plus a 32-byte payload.
        std::array<std::uint8_t, 40> packet{};
        packet[0] = kEchoRequest;
        packet[4] = static_cast<std::uint8_t>(id >> 8);
        packet[5] = static_cast<std::uint8_t>(id);
        packet[6] = static_cast<std::uint8_t>(sequence >> 8);
        packet[7] = static_cast<std::uint8_t>(sequence);
        for (std::size_t i = 8; i < packet.size(); ++i)
            packet[i] = static_cast<std::uint8_t>('a' + i % 26);
        // The checksum is computed while bytes 2 and 3 are still zero, as the packet was
        // zero-initialised.
        const std::uint16_t sum = internet_checksum(packet.data(), packet.size());
        packet[2] = static_cast<std::uint8_t>(sum >> 8);
        packet[3] = static_cast<std::uint8_t>(sum);

        if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                     sizeof target) < 0) {
            // The outcome stays at its default, Failed; for example, no route to the address.
            result.status =
                Status::failure(std::string("Cannot send the echo request: ") + std::strerror(errno));
            return result;
        }

        // The deadline is fixed once, so replies that do not match never extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::array<std::uint8_t, 1500> reply{};
        for (;;) {
            // The cast truncates, so 0.9 ms left counts as none and ends the wait as NoReply.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.outcome = PingOutcome::NoReply;
                return result;
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            // An interrupted poll is retried with the time still left.
            if (ready < 0 && errno == EINTR)
                continue;
            // Zero means the time ran out, and any other poll error is also treated as no reply.
            if (ready <= 0) {
                result.outcome = PingOutcome::NoReply;
                return result;
            }
            sockaddr_in from{};
            socklen_t from_size = sizeof from;
            const ssize_t got =
                ::recvfrom(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
            // Replies from other hosts are skipped; a raw socket receives every ICMP message the
            // host gets.
            if (got <= 0 || from.sin_addr.s_addr != target.sin_addr.s_addr)
                continue;
            std::size_t offset = 0;
            if (raw) {
                // The low nibble counts 32-bit words, so a first byte of 0x45 puts the ICMP header
                // at offset 20.
                offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4; // IP header length
            }
            const auto size = static_cast<std::size_t>(got);
            // Anything shorter than what was sent is skipped, which also keeps the comparisons
            // below inside the received bytes.
            if (size < offset + packet.size())
                continue;
            const std::uint8_t* icmp = reply.data() + offset;
            const bool echo_reply = icmp[0] == kEchoReply;
            const bool same_sequence = icmp[6] == packet[6] && icmp[7] == packet[7];
            // The identifier is compared only on raw sockets, because the kernel rewrites it on
            // datagram sockets.
            const bool same_id = !raw || (icmp[4] == packet[4] && icmp[5] == packet[5]);
            // The payload check rejects another program's echo to the same host that happens to
            // carry the same sequence.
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

std::string reason(int error) {
    return std::strerror(error);
}

// The milliseconds as seconds with a decimal point, whatever the locale.
std::string seconds_text(std::chrono::milliseconds timeout) {
    // Zero or negative timeouts become 1 ms. For example, 1500 gives "1.500", 50 gives "0.050"
    // after padding the fraction, and 0 gives "0.001".
    const long long ms = std::max<long long>(timeout.count(), 1);
    std::string fraction = std::to_string(ms % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(ms / 1000) + "." + fraction;
}

// These English texts match because the ping program runs with LC_ALL=C.
bool permission_refused(const QString& text) {
    return text.contains(QStringLiteral("Operation not permitted")) ||
           text.contains(QStringLiteral("Permission denied"));
}

class LinuxPinger final : public Pinger {
public:
    explicit LinuxPinger(IcmpMethods methods) : methods_(std::move(methods)) {}

    PingResult ping(const std::string& ipv4, std::chrono::milliseconds timeout) override {
        PingResult result;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        // Only a dotted IPv4 address passes, so a host name is never resolved here.
        if (::inet_pton(AF_INET, ipv4.c_str(), &target.sin_addr) != 1) {
            result.outcome = PingOutcome::BadAddress;
            return result;
        }

        // Collects each refused socket, for example "raw ICMP socket: Operation not permitted; ",
        // so a final failure can list every way that was tried.
        std::string refusals;
        // Returns true once the socket opens, even if the echo then fails. That result is final
        // and no later way is tried.
        const auto try_socket = [&](int type, bool raw, const char* name) -> bool {
            // SOCK_CLOEXEC keeps the socket out of the ping program and any other program started
            // while it is open.
            const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd < 0) {
                refusals += std::string(name) + ": " + reason(errno) + "; ";
                return false;
            }
            SocketGuard guard(fd);
            result = echo_.send(fd, raw, target, timeout);
            result.method = name;
            return true;
        };
        if (methods_.datagram_socket && try_socket(SOCK_DGRAM, false, "ICMP datagram socket"))
            return result;
        if (methods_.raw_socket && try_socket(SOCK_RAW, true, "raw ICMP socket"))
            return result;
        // Only the first executable candidate runs; its failure is not followed by another
        // candidate.
        for (const std::filesystem::path& program : methods_.ping_programs) {
            if (::access(program.c_str(), X_OK) == 0)
                return ping_program(program, ipv4, timeout, refusals);
        }
        // With every way refused, the status reads, for example, "ICMP datagram socket: Permission
        // denied; raw ICMP socket: Operation not permitted; no ping program".
        result.outcome = PingOutcome::Unavailable;
        result.status = Status::failure(refusals + "no ping program");
        return result;
    }

private:
    // The system's ping program, one echo, numeric output. The address is passed as one argument
    // after "--", never through a shell.
    static PingResult ping_program(const std::filesystem::path& program, const std::string& ipv4,
                                   std::chrono::milliseconds timeout, const std::string& refusals) {
        PingResult result;
        result.method = "ping program " + program.string();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // "0.400" and English reasons
        process.setProcessEnvironment(environment);
        // Merged channels let an error that the program writes to stderr reach `output` and the
        // permission check.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The options ask for numeric output, quiet mode, a single echo, and a reply wait of the
        // given seconds.
        const QStringList arguments{QStringLiteral("-n"), QStringLiteral("-q"),
                                    QStringLiteral("-c"), QStringLiteral("1"),
                                    QStringLiteral("-W"), QString::fromStdString(seconds_text(timeout)),
                                    QStringLiteral("--"), QString::fromStdString(ipv4)};
        process.start(QString::fromStdString(program.string()), arguments, QIODevice::ReadOnly);
        // The program gets 2 s to start; a missing or unreadable file fails here.
        if (!process.waitForStarted(2000)) {
            result.outcome = PingOutcome::Unavailable;
            result.status =
                Status::failure(refusals + program.string() + ": " + process.errorString().toStdString());
            return result;
        }
        // The program's own wait plus 2 s of margin. For example, a 1000 ms timeout waits up to
        // 3000 ms.
        if (!process.waitForFinished(static_cast<int>(timeout.count()) + 2000)) {
            process.kill();
            // Waits briefly for the killed program to end after the kill.
            process.waitForFinished(1000);
            result.outcome = PingOutcome::NoReply;
            return result;
        }
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            result.outcome = PingOutcome::Reply;
        } else if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 1) {
            result.outcome = PingOutcome::NoReply; // sent, nothing came back
        } else {
            // The program could not send either: without permission nothing can, otherwise this
            // address cannot be reached (no route, a send error).
            result.outcome = permission_refused(output) ? PingOutcome::Unavailable : PingOutcome::Failed;
            // The socket refusals are added only for Unavailable, where they show that every way
            // lacked permission.
            result.status =
                Status::failure((result.outcome == PingOutcome::Unavailable ? refusals : std::string()) +
                                program.string() + ": " + output.toStdString());
        }
        return result;
    }

    IcmpMethods methods_;
    SocketEcho echo_;
};

} // namespace

// Folders of PATH come first, so a user's own ping takes precedence. For example,
// "/opt/bin::/usr/bin" gives /opt/bin/ping and /usr/bin/ping, skipping the empty entry. Duplicates
// are kept, which does no harm because the first executable one wins.
std::vector<std::filesystem::path> default_ping_programs() {
    std::vector<std::filesystem::path> programs;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            if (!folder.empty())
                programs.push_back(std::filesystem::path(std::string(folder)) / "ping");
            // A trailing colon leaves an empty rest, which ends the loop.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"})
        programs.push_back(std::filesystem::path(folder) / "ping");
    return programs;
}

std::unique_ptr<Pinger> make_linux_pinger(IcmpMethods methods) {
    return std::make_unique<LinuxPinger>(std::move(methods));
}

// Both sockets are allowed, with ping candidates from PATH and the system folders.
std::unique_ptr<Pinger> detail::make_pinger() {
    IcmpMethods methods;
    methods.ping_programs = default_ping_programs();
    return make_linux_pinger(std::move(methods));
}

} // namespace qx::platform
