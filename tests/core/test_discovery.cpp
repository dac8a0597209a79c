// Discovery without a network: ranges as written, and the asking, matching and rounds against units
// behind an in-memory link (addresses of 127.0.66.0/24, never sent anywhere).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "core/update/discovery.h"
#include "testkit/json_checker.h"
#include "testkit/queued_link.h"

using namespace qx::update;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The last MAC byte is the serial's length, so two serials of equal length share a MAC. Version
// 0x0100 prints as 1.00 in unit_line.
Identity unit_called(const std::string& serial) {
    Identity id;
    id.serial = serial;
    id.mac = {0x02, 0x51, 0x58, 0, 0, static_cast<std::uint8_t>(serial.size())};
    id.firmware_valid = true;
    id.firmware_version = 0x0100;
    id.boot_loader_version = 0x0100;
    return id;
}

// Units behind a link: each address answers as its `reply` says to every Identify it hears, after
// losing the first `lose` of them.
class UnitsLink final : public qx::test::QueuedLink {
public:
    // The count in heard includes requests that were dropped because of lose.
    struct Unit {
        // The datagrams it sends back for one request (none: silent).
        std::function<std::vector<std::pair<Endpoint, Bytes>>(const Endpoint& to, const Packet& request)>
            reply;
        int lose = 0;
        int heard = 0;
    };
    // Keys are address values as ipv4_value returns them, so kBlock + n is 127.0.66.n.
    std::map<std::uint32_t, Unit> units;
    // Each send is timestamped, and SendsNoFasterThanItsRate uses the times.
    std::vector<Clock::time_point> sends;
    // When set, send fails at once and records nothing, which stands for a socket that cannot
    // send.
    bool refuse_sends = false;

    // Every datagram must decode as an empty Identify sent to port 10000. An unknown address stays
    // silent. Otherwise heard is incremented first, so with lose = 2 the first two requests are
    // dropped and the third is answered. Replies are delivered onto the link before send returns.
    bool send(const Endpoint& to, std::span<const std::uint8_t> bytes) override {
        if (refuse_sends)
            return false;
        sends.push_back(Clock::now());
        Packet p;
        EXPECT_EQ(decode_packet(bytes, p), DecodeError::None);
        EXPECT_EQ(p.type, static_cast<std::uint8_t>(Command::Identify));
        EXPECT_TRUE(p.payload.empty());
        EXPECT_EQ(to.port, 10000);
        const auto unit = units.find(ipv4_value(to.address));
        if (unit == units.end() || ++unit->second.heard <= unit->second.lose)
            return true;
        for (auto& [from, answer] : unit->second.reply(to, p))
            deliver(from, std::move(answer));
        return true;
    }
};

// The answer echoes the request's sequence number, which the discovery matches on. The default
// type 0x8A is the one every accepted answer here carries.
Bytes answer_packet(const Packet& request, const Bytes& payload, std::uint8_t type = 0x8A) {
    return encode_packet({type, request.sequence, payload});
}

// A unit that answers as `id`.
UnitsLink::Unit answering(const Identity& id) {
    // The Ok answer is sent back from the endpoint that was asked.
    return {[id](const Endpoint& to, const Packet& r) {
        return std::vector<std::pair<Endpoint, Bytes>>{
            {to, answer_packet(r, encode(Answer{AnswerStatus::Ok, encode(id)}))}};
    }};
}

// A unit that answers with these bytes, from `from` when given.
UnitsLink::Unit answering_with(std::function<Bytes(const Packet&)> bytes, std::optional<Endpoint> from = {}) {
    // The from argument lets an answer come from an endpoint other than the one asked.
    return {[bytes, from](const Endpoint& to, const Packet& r) {
        return std::vector<std::pair<Endpoint, Bytes>>{{from.value_or(to), bytes(r)}};
    }};
}

constexpr std::uint32_t kBlock = 0x7F004200; // 127.0.66.0

// Only the timeout changes. The counts below rely on the default of four rounds.
DiscoverySettings quick(int timeout_ms = 200) {
    DiscoverySettings s;
    s.timeout = std::chrono::milliseconds(timeout_ms);
    return s;
}

} // namespace

// A dash range is inclusive and may cross an octet, a block is widened to its whole network
// whatever its host bits, and a bare address is a one-address range. The default limit is 4096
// addresses, so /20 (2^12 = 4096) is the widest block. The second argument sets the limit: /28
// holds 16 addresses, so it is refused at 15 and accepted at 16.
TEST(AddressRange, WrittenAsRangeBlockOrOneAddress) {
    struct Case {
        const char* text;
        std::uint32_t first;
        std::uint32_t last;
    };
    const Case good[] = {
        {"127.0.66.1-127.0.66.200", 0x7F004201, 0x7F0042C8},
        {"127.0.66.5-127.0.66.5", 0x7F004205, 0x7F004205},
        {"127.0.66.250-127.0.67.10", 0x7F0042FA, 0x7F00430A},
        {"127.0.66.0/24", 0x7F004200, 0x7F0042FF},
        {"127.0.66.77/24", 0x7F004200, 0x7F0042FF}, // any address of the block
        {"192.168.2.205/32", 0xC0A802CD, 0xC0A802CD},
        {"10.0.0.1/31", 0x0A000000, 0x0A000001},
        {"10.1.16.0/20", 0x0A011000, 0x0A011FFF}, // 4096: the most
        {"10.1.0.0-10.1.15.255", 0x0A010000, 0x0A010FFF},
        {"192.168.2.205", 0xC0A802CD, 0xC0A802CD},
    };
    for (const Case& c : good) {
        const qx::Result<AddressRange> r = parse_address_range(c.text);
        ASSERT_TRUE(r) << c.text << ": " << r.error();
        EXPECT_EQ(*r, (AddressRange{c.first, c.last})) << c.text;
    }
    struct Bad {
        const char* text;
        const char* reason;
    };
    // The text is split at the first dash and not trimmed, so spaces stay in the address and any
    // later dash ends up inside the second address.
    const Bad bad[] = {
        {"", "\"\": \"\" is not an IPv4 address (four numbers 0..255 joined by dots)"},
        {"127.0.66", "\"127.0.66\" is not an IPv4 address"},
        {"127.0.66.0/", "the prefix length \"\" is not a number 0..32"},
        {"127.0.66.0/33", "the prefix length \"33\" is not a number 0..32"},
        {"127.0.66.0/-1", "the prefix length \"-1\""},
        {"127.0.66.0/24x", "the prefix length \"24x\""},
        {"127.0.66.0/19", "\"127.0.66.0/19\" holds 8192 addresses; at most 4096 are asked at once"},
        {"0.0.0.0/0", "holds 4294967296 addresses"},
        {"10.1.0.0-10.1.16.0", "holds 4097 addresses"},
        {"127.0.66.9-127.0.66.1", "the range runs backwards"},
        {"127.0.66.1-", "\"\" is not an IPv4 address"},
        {"-127.0.66.1", "\"\" is not an IPv4 address"},
        {"127.0.66.1 - 127.0.66.9", "\"127.0.66.1 \" is not an IPv4 address"},
        {"127.0.66.1-127.0.66.256", "\"127.0.66.256\" is not an IPv4 address"},
        {"127.0.66.1-127.0.66.2-127.0.66.3", "\"127.0.66.2-127.0.66.3\" is not an IPv4 address"},
        {"host.example", "\"host.example\" is not an IPv4 address"},
    };
    for (const Bad& c : bad) {
        const qx::Result<AddressRange> r = parse_address_range(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.text << ": " << r.error();
    }
    EXPECT_FALSE(parse_address_range("127.0.66.0/28", 15));
    EXPECT_TRUE(parse_address_range("127.0.66.0/28", 16));
}

// Sixteen addresses are asked, but only +3 and +9 give a good Identify answer. Addresses +4 to +8
// answer with something that is not a matching answer. Addresses +1 and +2 send a matching answer
// that cannot be used, and they are refused.
TEST(Discovery, TakesOnlyGoodAnswersFromTheAddressAskedAndSortsThem) {
    UnitsLink link;
    const Identity a = unit_called("QX-A"), b = unit_called("QX-B");
    link.units[kBlock + 9] = answering(b);
    link.units[kBlock + 3] = answering(a);
    // Each of these answers something that is not its Identify answer, or not from where it was asked.
    const auto good = [](const Packet& r) {
        return answer_packet(r, encode(Answer{AnswerStatus::Ok, encode(unit_called("X"))}));
    };
    // The source address is right but the port is not 10000.
    link.units[kBlock + 4] = answering_with(good, Endpoint{ipv4_of(kBlock + 4), 2008}); // another port
    // This reply claims to come from +200, which lies outside the range 0 to 15 that was asked.
    link.units[kBlock + 5] =
        answering_with(good, Endpoint{ipv4_of(kBlock + 200), 10000}); // outside the range
    // The sequence number is one higher than the request's, so the reply matches no request.
    link.units[kBlock + 6] = answering_with([](const Packet& r) {
        return encode_packet({0x8A, static_cast<std::uint16_t>(r.sequence + 1),
                              encode(Answer{AnswerStatus::Ok, encode(unit_called("X"))})});
    });
    link.units[kBlock + 7] = answering_with([&](const Packet& r) {
        Bytes bytes = good(r);
        bytes[20] ^= 0x01; // damaged: its CRC-32 no longer matches
        return bytes;
    });
    // The type is 0x81 instead of 0x8A.
    link.units[kBlock + 8] = answering_with([&](const Packet& r) {
        return answer_packet(r, encode(Answer{AnswerStatus::Ok, {0}}), 0x81);
    });
    // And these answer, but not with a usable Identify answer.
    link.units[kBlock + 1] = answering_with([](const Packet& r) {
        return answer_packet(r, encode(Answer{AnswerStatus::BadRequest, {}}));
    });
    // One extra byte after the identity makes the answer oversized, so it is refused instead of
    // ignored.
    link.units[kBlock + 2] = answering_with([](const Packet& r) {
        Bytes data = encode(unit_called("QX-C"));
        data.push_back('!');
        return answer_packet(r, encode(Answer{AnswerStatus::Ok, data}));
    });
    std::vector<std::string> heard;
    // The callback fires once per unit, as each is found.
    const DiscoveryResult r = discover(link, {kBlock, kBlock + 15}, quick(),
                                       [&](const DiscoveredUnit& u) { heard.push_back(u.identity.serial); });
    ASSERT_EQ(r.units.size(), 2u);
    EXPECT_EQ(r.units[0].address, ipv4_of(kBlock + 3));
    EXPECT_EQ(r.units[0].identity, a);
    EXPECT_EQ(r.units[1].address, ipv4_of(kBlock + 9));
    EXPECT_EQ(r.units[1].identity, b);
    EXPECT_EQ(heard, (std::vector<std::string>{"QX-A", "QX-B"})) << "as they came, once each";
    ASSERT_EQ(r.refused.size(), 2u);
    EXPECT_EQ(r.refused[0].address, ipv4_of(kBlock + 1));
    EXPECT_NE(r.refused[0].reason.find("status 1: the device did not understand the request"),
              std::string::npos)
        << r.refused[0].reason;
    EXPECT_EQ(r.refused[1].address, ipv4_of(kBlock + 2));
    EXPECT_NE(r.refused[1].reason.find("oversized"), std::string::npos) << r.refused[1].reason;
    // Every answer that was not one is counted, round after round.
    EXPECT_EQ(r.ignored, 5u * 4u);
    EXPECT_FALSE(r.cancelled);
}

// Each unanswered address is asked once per round for four rounds, so the unit hears min(lost + 1,
// 4) requests. For lost = 3 the fourth round reaches it and sent is 1 + 4 = 5. For lost = 4 all
// four requests are dropped and it is never found, yet sent is still 5.
TEST(Discovery, RoundsFindAUnitWhoseFirstRequestsAreLost) {
    struct Case {
        int lost;   // requests the unit never hears
        bool found; // with four rounds
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.lost);
        UnitsLink link;
        link.units[kBlock + 1] = answering(unit_called("QX000001"));
        link.units[kBlock + 1].lose = c.lost;
        link.units[kBlock + 2] = answering(unit_called("QX000002"));
        const DiscoveryResult r = discover(link, {kBlock + 1, kBlock + 2}, quick());
        ASSERT_EQ(r.units.size(), c.found ? 2u : 1u);
        EXPECT_EQ(link.units[kBlock + 1].heard, std::min(c.lost + 1, 4)) << "asked until it answered";
        EXPECT_EQ(link.units[kBlock + 2].heard, 1) << "never asked again once it answered";
        EXPECT_EQ(r.sent, static_cast<std::uint64_t>(1 + std::min(c.lost + 1, 4)));
    }
}

// With all eight answering in the first round, the run returns long before the 3000 ms timeout.
// Address +8 has no unit, so it is asked in each of the four rounds (8 + 4 sends) and the run
// lasts at least the 400 ms timeout.
TEST(Discovery, EndsWhenEveryAddressAnsweredOrAtTheTimeOut) {
    UnitsLink link;
    for (std::uint32_t i = 0; i < 8; ++i)
        link.units[kBlock + i] = answering(unit_called("U" + std::to_string(i)));
    auto start = Clock::now();
    EXPECT_EQ(discover(link, {kBlock, kBlock + 7}, quick(3000)).units.size(), 8u);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "everyone answered: no need to wait";
    // One silent address keeps it listening to the end, and is asked once a round.
    start = Clock::now();
    const DiscoveryResult r = discover(link, {kBlock, kBlock + 8}, quick(400));
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.units.size(), 8u);
    EXPECT_EQ(r.sent, 8u + 4u);
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

// No unit answers, so 300 addresses in one round give exactly 300 sends. At 1000 per second the
// n-th send must come at least n ms after the first; only every 25th send is checked.
TEST(Discovery, SendsNoFasterThanItsRate) {
    UnitsLink link;
    DiscoverySettings s = quick(100);
    s.rounds = 1;
    s.rate = 1000;
    const DiscoveryResult r = discover(link, {kBlock, kBlock + 299}, s);
    ASSERT_EQ(r.sent, 300u);
    ASSERT_EQ(link.sends.size(), 300u);
    // The n-th datagram no earlier than n / rate after the first (a millisecond of slack).
    for (std::size_t n = 0; n < link.sends.size(); n += 25)
        EXPECT_GE(link.sends[n] - link.sends[0],
                  std::chrono::milliseconds(static_cast<int>(n)) - std::chrono::milliseconds(1))
            << n;
}

// The first unit found sets cancel from the callback, and the run then returns well inside its
// 5000 ms timeout. It reports cancelled, keeps that one unit, and has sent fewer than the 100
// requests in the range.
TEST(Discovery, ACancelOrAFailingSocketEndsItWithWhatItHas) {
    UnitsLink link;
    link.units[kBlock] = answering(unit_called("QX000001"));
    std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    const DiscoveryResult r = discover(
        link, {kBlock, kBlock + 99}, quick(5000), [&](const DiscoveredUnit&) { cancel = true; }, &cancel);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.units.size(), 1u);
    EXPECT_LT(r.sent, 100u);

    UnitsLink dead;
    dead.refuse_sends = true;
    // Four addresses over four rounds give 16 failed sends. Failed sends are not counted in sent.
    const DiscoveryResult none = discover(dead, {kBlock, kBlock + 3}, quick(40));
    EXPECT_EQ(none.sent, 0u);
    EXPECT_EQ(none.send_failures, 4u * 4u);
    EXPECT_TRUE(none.units.empty());
}

// identify_unit repeats the request, so a unit that drops its first two requests is still found. A
// refused answer and silence each give their own error text, and the silent case names the timeout
// in ms.
TEST(Discovery, OneUnitAtItsAddress) {
    UnitsLink link;
    link.units[kBlock + 1] = answering(unit_called("QX000001"));
    link.units[kBlock + 1].lose = 2;
    link.units[kBlock + 2] = answering_with([](const Packet& r) {
        return answer_packet(r, encode(Answer{AnswerStatus::BadRequest, {}}));
    });
    const qx::Result<Identity> found = identify_unit(link, ipv4_of(kBlock + 1), quick());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->serial, "QX000001");
    const qx::Result<Identity> old = identify_unit(link, ipv4_of(kBlock + 2), quick());
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error(),
              "127.0.66.2 answered, but the Identify answer is refused: status 1: the device did not "
              "understand the request");
    const qx::Result<Identity> none = identify_unit(link, ipv4_of(kBlock + 3), quick(40));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "no unit answered at 127.0.66.3 within 40 ms");
}

TEST(Discovery, AUnitAsALineAndAsJson) {
    Identity id = unit_called("QX000007");
    id.mac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x07};
    id.firmware_version = 0x0203;
    // No configuration, so the line says "not configured", and the JSON carries settings {} and an
    // image CRC of 00000000.
    const DiscoveredUnit plain{{127, 0, 66, 7}, id};
    id.configuration_valid = true;
    id.image_crc = 0x0A1B2C3D;
    // The fields are IP address, subnet mask, gateway and DNet_ID, in that order, as the expected
    // texts show.
    id.settings = {{10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 254}, 12};
    const DiscoveredUnit configured{{127, 0, 66, 17}, id};
    id.program = RunningProgram::BootLoader;
    id.firmware_valid = false;
    id.firmware_version = 0;
    id.settings.gateway = {255, 255, 255, 255};
    const DiscoveredUnit bare{{127, 0, 66, 117}, id};
    struct Case {
        const DiscoveredUnit& unit;
        const char* line;
        const char* json;
    };
    const Case cases[] = {
        {plain,
         "127.0.66.7       QX000007    02-51-58-00-00-07  firmware 2.03  boot loader 1.00  in application  "
         "not configured",
         R"({"address":"127.0.66.7","serial":"QX000007","mac":"02-51-58-00-00-07","firmware":"2.03","boot_loader":"1.00","program":"application","configured":false,"image_crc":"00000000","settings":{}})"},
        {configured,
         "127.0.66.17      QX000007    02-51-58-00-00-07  firmware 2.03  boot loader 1.00  in application  "
         "image 0A1B2C3D  IP 10.1.2.3  mask 255.255.0.0  gateway 10.1.0.254  DNet_ID 12",
         R"({"address":"127.0.66.17","serial":"QX000007","mac":"02-51-58-00-00-07","firmware":"2.03","boot_loader":"1.00","program":"application","configured":true,"image_crc":"0A1B2C3D","settings":{"ip_address":"10.1.2.3","subnet_mask":"255.255.0.0","gateway":"10.1.0.254","DNet_ID":12}})"},
        {bare,
         "127.0.66.117     QX000007    02-51-58-00-00-07  firmware none  boot loader 1.00  in boot loader  "
         "image 0A1B2C3D  IP 10.1.2.3  mask 255.255.0.0  gateway none  DNet_ID 12",
         R"({"address":"127.0.66.117","serial":"QX000007","mac":"02-51-58-00-00-07","firmware":null,"boot_loader":"1.00","program":"boot_loader","configured":true,"image_crc":"0A1B2C3D","settings":{"ip_address":"10.1.2.3","subnet_mask":"255.255.0.0","gateway":"255.255.255.255","DNet_ID":12}})"},
    };
    for (const Case& c : cases) {
        // In the expected lines the address fills 17 columns and the serial is padded to the given
        // width of 10. Fields are joined by two spaces.
        EXPECT_EQ(unit_line(c.unit, 10), c.line);
        EXPECT_EQ(unit_json(c.unit), c.json);
        EXPECT_TRUE(qx::test::JsonChecker(unit_json(c.unit)).valid());
    }
}
