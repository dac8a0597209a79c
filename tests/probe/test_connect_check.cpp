// Whether a slave accepts a TCP connection: against listeners of the test's own on loopback (one
// listening, one bound without listening, so that nobody takes its port meanwhile).
#include <gtest/gtest.h>

#include "probe/prober.h"
#include "testkit/probe_test_support.h"

namespace qx::probe {
namespace {

using test::Listener;
constexpr std::uint32_t kLoopback23 = Listener::kAddress;

TEST(ConnectCheck, ListeningAndNotListening) {
    Listener listening(true);
    const Listener closed(false);
    ASSERT_NE(listening.port(), 0);
    ASSERT_NE(closed.port(), 0);

    const ProbeResult accepted = connect_check(kLoopback23, listening.port(), 300);
    EXPECT_EQ(accepted.outcome, Outcome::Ok);
    EXPECT_GE(accepted.ms, 0);
    EXPECT_LT(accepted.ms, 300);
    EXPECT_EQ(listening.next_connection_bytes(), "");

    const ProbeResult refused = connect_check(kLoopback23, closed.port(), 300);
    EXPECT_EQ(refused.outcome, Outcome::Refused);
}

// The prober in connection-only mode: every request of a slave gets its connection's result and no
// byte reaches the slave.
TEST(ConnectCheck, ProberSendsNothingWhenOnlyConnecting) {
    Listener listening(true);
    const Listener closed(false);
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
    EXPECT_EQ(listening.next_connection_bytes(), "");
}

} // namespace
} // namespace qx::probe
