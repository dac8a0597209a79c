// Whether a slave accepts a TCP connection: against listeners of the test's own on loopback (one
// listening, one bound without listening, so that nobody takes its port meanwhile).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "probe/prober.h"

namespace qx::probe {
namespace {

constexpr std::uint32_t kLoopback23 = 0x7F000017; // 127.0.0.23

// A TCP socket bound to 127.0.0.23 on a port of the system's choice, listening or not.
class Endpoint {
public:
    explicit Endpoint(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback23);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        if (listening)
            listen(fd_, 8);
    }
    ~Endpoint() { close(fd_); }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;
    std::uint16_t port() const { return port_; }
    // The bytes the first connection sent before the peer closed it (or the wait ran out).
    std::string first_connection_bytes() const {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0)
            return "(no connection)";
        std::string bytes;
        char buffer[256];
        for (pollfd p{client, POLLIN, 0}; poll(&p, 1, 500) > 0;) {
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
};

TEST(ConnectCheck, ListeningAndNotListening) {
    const Endpoint listening(true);
    const Endpoint closed(false);
    ASSERT_NE(listening.port(), 0);
    ASSERT_NE(closed.port(), 0);

    const ProbeResult accepted = connect_check(kLoopback23, listening.port(), 300);
    EXPECT_EQ(accepted.outcome, Outcome::Ok);
    EXPECT_GE(accepted.ms, 0);
    EXPECT_LT(accepted.ms, 300);
    EXPECT_EQ(listening.first_connection_bytes(), "");

    const ProbeResult refused = connect_check(kLoopback23, closed.port(), 300);
    EXPECT_EQ(refused.outcome, Outcome::Refused);
}

// The prober in connection-only mode: every request of a slave gets its connection's result and no
// byte reaches the slave.
TEST(ConnectCheck, ProberSendsNothingWhenOnlyConnecting) {
    const Endpoint listening(true);
    const Endpoint closed(false);
    const auto request = [](int row, std::uint16_t port) {
        ProbeRequest q;
        q.row = row;
        q.address = "127.0.0.23";
        q.ip = kLoopback23;
        q.port = port;
        q.unit = 1;
        q.function = 3;
        q.count = 1;
        return q;
    };
    ProbeRequest invalid = request(4, 0);
    invalid.invalid = "no address";
    const std::vector<ProbeRequest> plan{request(1, listening.port()), request(2, closed.port()),
                                         request(3, listening.port()), invalid};
    ProbeOptions options;
    options.timeout_ms = 300;
    options.connect_only = true;
    std::size_t reported = 0;
    options.progress = [&](std::size_t, const ProbeResult&) { ++reported; };
    const std::vector<ProbeResult> r = probe_requests(plan, options);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(reported, 4u);
    EXPECT_EQ(r[0].outcome, Outcome::Ok);
    EXPECT_EQ(r[1].outcome, Outcome::Refused);
    EXPECT_EQ(r[2].outcome, Outcome::Ok);
    EXPECT_EQ(r[3].outcome, Outcome::Invalid);
    EXPECT_EQ(listening.first_connection_bytes(), "");
}

} // namespace
} // namespace qx::probe
