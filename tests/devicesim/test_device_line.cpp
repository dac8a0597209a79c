// A line of simulated devices in one process, over real UDP on 127.0.61.0/24 and 127.0.63.0/24 to
// 127.0.65.0/24 (a block of its own for each test, as the tests run side by side): each device at its
// address as itself, faults for all or for one, seeded loss, and the restart at the address of a
// loaded configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "core/update/crc32.h"
#include "devicesim/device_line.h"
#include "testkit/test_support.h"
#include "update_test_support.h"

using namespace qx::update;
using namespace qx::devicesim;

namespace {

using Bytes = std::vector<std::uint8_t>;
// The device `offset` places after the first of block 127.0.`block`.1.
Ipv4 at(std::uint8_t block, std::size_t offset) {
    // Offset 0 is 127.0.block.1 itself and offset 4 is 127.0.block.5; the optional from
    // address_after is taken as present.
    return *address_after({127, 0, block, 1}, offset);
}

// A line served by a thread of its own, with what it said.
class RunningLine {
public:
    // The flashes are opened and every socket bound in the constructor, so a test may send as soon
    // as it returns. The serving thread starts only when both steps succeeded, and ready() reports
    // whether they did.
    explicit RunningLine(LineOptions options) : line_(std::move(options)) {
        const qx::Status opened = line_.open_flashes();
        EXPECT_TRUE(opened) << opened.error;
        const qx::Status listening =
            line_.listen([this](const DeviceLine::Unit& u, const std::string& t) { note(u, t); });
        EXPECT_TRUE(listening) << listening.error;
        ready_ = opened && listening;
        if (ready_)
            thread_ = std::thread([this] {
                line_.run(stop_, {}, [this](const DeviceLine::Unit& u, const std::string& t) { note(u, t); });
            });
    }
    // Joins the serving thread before line_ and the notes it writes to are destroyed.
    ~RunningLine() { stop(); }
    // Ends the serving thread; the line may be looked at from here on.
    void stop() {
        // run() watches this flag; joining after setting it waits for run() to return, so the
        // line's stats read after stop() no longer change.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool ready() const { return ready_; }
    DeviceLine& line() { return line_; }
    // Returns a copy taken under the lock, because the serving thread may still be appending.
    std::vector<std::string> notes() {
        const std::lock_guard lock(mutex_);
        return notes_;
    }

private:
    // Runs on the serving thread. Each note is prefixed with the unit's serial, which is the form
    // the restart test searches for.
    void note(const DeviceLine::Unit& unit, const std::string& text) {
        const std::lock_guard lock(mutex_);
        notes_.push_back(unit.serial + ": " + text);
    }
    DeviceLine line_;
    // Atomic because the test thread writes it while the serving thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    bool ready_ = false;
    std::mutex mutex_;
    std::vector<std::string> notes_;
};

// One request to `to`'s application port; its answer when one comes within `wait`.
class Asker {
public:
    // Port 0 lets the system pick the asker's own port.
    Asker() { EXPECT_TRUE(socket_.open({{127, 0, 0, 1}, 0})); }
    std::optional<Answer> ask(const Ipv4& to, Command command, const Bytes& payload = {},
                              std::chrono::milliseconds wait = std::chrono::milliseconds(300)) {
        // Unlock goes to the boot loader port 2008; every other command sent here goes to the
        // application port 10000.
        const Endpoint device{to, command == Command::Unlock ? std::uint16_t{2008} : std::uint16_t{10000}};
        // A fresh sequence number for each request, so a late answer to an earlier request is not
        // taken for this one.
        ++sequence_;
        socket_.send_to(device, encode_packet({static_cast<std::uint8_t>(command), sequence_, payload}));
        const auto until = std::chrono::steady_clock::now() + wait;
        Bytes bytes;
        Endpoint from;
        // Each receive waits only for what is left of `wait`. Datagrams from another endpoint,
        // undecodable ones and those with another sequence are skipped.
        while (std::chrono::steady_clock::now() < until) {
            if (!socket_.receive(bytes, from,
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     until - std::chrono::steady_clock::now())))
                break;
            Packet p;
            if (from == device && decode_packet(bytes, p) == DecodeError::None && p.sequence == sequence_)
                return decode_answer(p.payload);
        }
        return std::nullopt;
    }
    std::optional<Identity> identify(const Ipv4& to) {
        const auto a = ask(to, Command::Identify);
        if (!a)
            return std::nullopt;
        // Data that do not decode as an identity fail the test and count as no answer.
        const qx::Result<Identity> id = decode_identity(a->data);
        EXPECT_TRUE(id) << id.error();
        return id ? std::optional<Identity>(*id) : std::nullopt;
    }

    // Identify to the first `count` devices of `block` at once: the offsets of those that answered
    // within 300 ms.
    std::set<std::size_t> answering(std::uint8_t block, std::size_t count) {
        // One sequence number and one encoded request serve every device.
        ++sequence_;
        const Bytes request = encode_packet({static_cast<std::uint8_t>(Command::Identify), sequence_, {}});
        for (std::size_t i = 0; i < count; ++i)
            socket_.send_to({at(block, i), 10000}, request);
        std::set<std::size_t> answered;
        Bytes bytes;
        Endpoint from;
        // Receives until 300 ms pass with nothing arriving. Each datagram is matched to the offset
        // whose endpoint sent it, and the set keeps a repeated answer only once.
        while (socket_.receive(bytes, from, std::chrono::milliseconds(300)))
            for (std::size_t i = 0; i < count; ++i)
                if (from == Endpoint{at(block, i), 10000})
                    answered.insert(i);
        return answered;
    }

private:
    UdpSocket socket_;
    std::uint16_t sequence_ = 0;
};

// Only the count and the first address are set; every other option keeps its default.
LineOptions line_of(std::uint8_t block, std::size_t devices) {
    LineOptions o;
    o.devices = devices;
    o.first = at(block, 0);
    return o;
}

} // namespace

TEST(DeviceLine, OptionsThatMakeNoLineAreRefused) {
    struct Case {
        const char* what;
        std::function<void(LineOptions&)> change;
        const char* fault; // empty: a line
    };
    // Each case changes a default line of one device at 127.0.61.1. An empty fault text means the
    // options must make a line; any other text must appear in the fault.
    const Case cases[] = {
        {"one device", [](LineOptions&) {}, ""},
        {"the most devices", [](LineOptions& o) { o.devices = kMaxLineDevices; }, ""},
        {"no device", [](LineOptions& o) { o.devices = 0; }, "a line holds 1 to 1024 devices, not 0"},
        {"too many", [](LineOptions& o) { o.devices = kMaxLineDevices + 1; }, "not 1025"},
        {"not on loopback",
         [](LineOptions& o) {
             o.first = {10, 0, 0, 1};
         },
         "loopback only"},
        {"past the end of loopback",
         [](LineOptions& o) {
             // From .250 to .255 there are six addresses, so 6 devices end exactly at the end of
             // loopback and 7 run one past it.
             o.first = {127, 255, 255, 250};
             o.devices = 7;
         },
         "7 devices from 127.255.255.250 run past 127.255.255.255"},
        {"to the end of loopback",
         [](LineOptions& o) {
             o.first = {127, 255, 255, 250};
             o.devices = 6;
         },
         ""},
        {"more serials than devices",
         [](LineOptions& o) {
             o.serials = {"A", "B"};
         },
         "2 serial numbers for 1 devices"},
        {"a serial no file may be named", [](LineOptions& o) { o.serials = {"../x"}; },
         "\"../x\" is not a serial number"},
        {"a given serial that a later device is given too",
         [](LineOptions& o) {
             o.devices = 3;
             // Device index 2 would get QX000003 by default, so the serial given to the first
             // device collides with the third's.
             o.serials = {"QX000003"};
         },
         "two devices with the serial number QX000003"},
        {"a fault for a serial not in the line", [](LineOptions& o) { o.fault_serial = "QX000002"; },
         "no device of the line has the serial number \"QX000002\""},
    };
    for (const Case& c : cases) {
        LineOptions o = line_of(61, 1);
        c.change(o);
        const std::string fault = line_options_fault(o);
        if (*c.fault == '\0') {
            EXPECT_EQ(fault, "") << c.what;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
        }
    }
    EXPECT_EQ(address_after({127, 0, 61, 255}, 1), (Ipv4{127, 0, 62, 0}));
    // Serials and MACs number devices from one. Index 0 is QX000001 and index 999 is QX001000, and
    // index 299 ends its MAC in 0x012C, which is 300.
    EXPECT_EQ(line_serial(0), "QX000001");
    EXPECT_EQ(line_serial(999), "QX001000");
    EXPECT_EQ(line_mac(299), (std::array<std::uint8_t, 6>{0x02, 0x51, 0x58, 0x00, 0x01, 0x2C}));
}

TEST(DeviceLine, EachDeviceAnswersAtItsAddressAsItself) {
#ifdef _WIN32
    GTEST_SKIP()
        << "under Wine every 127.x address binds as 127.0.0.1, so a line has no addresses of its own";
#endif
    LineOptions o = line_of(61, 5);
    // The two given serials name the first two devices; the other three get their default serials
    // from their index.
    o.serials = {"Press-A", "Press-B"};
    o.device.firmware_version = 0x0302;
    RunningLine running(o);
    ASSERT_TRUE(running.ready());
    Asker asker;
    const std::string serials[] = {"Press-A", "Press-B", "QX000003", "QX000004", "QX000005"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::optional<Identity> id = asker.identify(at(61, i));
        ASSERT_TRUE(id);
        EXPECT_EQ(id->serial, serials[i]);
        EXPECT_EQ(id->mac, line_mac(i));
        EXPECT_EQ(id->firmware_version, 0x0302);
        EXPECT_EQ(id->program, RunningProgram::Application);
    }
    // Offset 5 is a sixth address, outside a line of five, so identify waits out its 300 ms and
    // gets nothing.
    EXPECT_FALSE(asker.identify(at(61, 5))) << "no sixth device";
}

TEST(DeviceLine, FaultsApplyToEveryDeviceOrToTheOneNamed) {
#ifdef _WIN32
    GTEST_SKIP()
        << "under Wine every 127.x address binds as 127.0.0.1, so a line has no addresses of its own";
#endif
    struct Case {
        const char* what;
        std::function<void(LineOptions&)> fault;
        // Whether the device at `index` shows the fault, asked through `asker`.
        std::function<bool(Asker&, std::size_t)> shows;
    };
    // Each case sets one fault on a line of three at 127.0.63.x, and `shows` probes a single
    // device for it.
    const Case cases[] = {
        {"stops answering", [](LineOptions& o) { o.faults.stop_after = 1; },
         [](Asker& a, std::size_t i) {
             // With stop_after 1 the first Identify is answered and the next is not.
             EXPECT_TRUE(a.identify(at(63, i)));
             return !a.identify(at(63, i)).has_value();
         }},
        {"refuses the protection code", [](LineOptions& o) { o.device.refuse_protection = true; },
         [](Asker& a, std::size_t i) {
             // Unlock is only served on the boot port, so GoToBoot has to come first. The fault
             // shows as ProtectionRefused to the default code.
             EXPECT_TRUE(a.ask(at(63, i), Command::GoToBoot));
             const auto unlock = a.ask(at(63, i), Command::Unlock,
                                       encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode}));
             EXPECT_TRUE(unlock);
             return unlock && unlock->status == AnswerStatus::ProtectionRefused;
         }},
        {"answers late", [](LineOptions& o) { o.faults.delay = std::chrono::milliseconds(150); },
         [](Asker& a, std::size_t i) {
             const auto start = std::chrono::steady_clock::now();
             // The 1000 ms wait leaves room for the 150 ms delay; the fault shows only as the
             // answer taking at least that long.
             EXPECT_TRUE(a.ask(at(63, i), Command::Identify, {}, std::chrono::milliseconds(1000)));
             return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(150);
         }},
        {"loses every answer", [](LineOptions& o) { o.faults.loss = 0.9999999; },
         [](Asker& a, std::size_t i) { return !a.identify(at(63, i)).has_value(); }},
    };
    for (const Case& c : cases) {
        // Each fault runs twice, first for every device and then only for QX000002, the default
        // serial of index 1. Device 1 therefore shows it in both runs and devices 0 and 2 only in
        // the first.
        for (const std::optional<std::string>& named :
             {std::optional<std::string>(), std::optional<std::string>("QX000002")}) {
            SCOPED_TRACE(std::string(c.what) + (named ? " for " + *named : " for all"));
            LineOptions o = line_of(63, 3);
            c.fault(o);
            o.fault_serial = named;
            // A new line for each run, so the fault and its state do not carry into the next run.
            RunningLine running(o);
            ASSERT_TRUE(running.ready());
            Asker asker;
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(c.shows(asker, i), !named || i == 1) << "device " << i;
        }
    }
}

TEST(DeviceLine, LossIsDrawnFromItsSeedAlone) {
#ifdef _WIN32
    GTEST_SKIP()
        << "under Wine every 127.x address binds as 127.0.0.1, so a line has no addresses of its own";
#endif
    // Which of 40 devices answer a first Identify: the same set for the same seed, another for another.
    const auto answering = [](std::uint64_t seed) {
        LineOptions o = line_of(64, 40);
        o.faults.loss = 0.5;
        o.faults.loss_seed = seed;
        RunningLine running(o);
        EXPECT_TRUE(running.ready());
        // A new Asker sends a single Identify to each of the 40 devices.
        const std::set<std::size_t> answered = Asker().answering(64, 40);
        // Stopping first makes the stats final: each of the 40 requests is either answered or
        // counted in `lost`.
        running.stop();
        EXPECT_EQ(running.line().stats().lost + answered.size(), 40u);
        return answered;
    };
    const std::set<std::size_t> first = answering(7);
    EXPECT_EQ(answering(7), first);
    EXPECT_NE(answering(8), first);
    // With loss 0.5 about 20 of the 40 answer; the bounds only rule out a loss that drops almost
    // none or almost all.
    EXPECT_GT(first.size(), 8u);
    EXPECT_LT(first.size(), 32u);
}

TEST(DeviceLine, ADeviceRestartsAtTheLoopbackAddressOfItsConfiguration) {
#ifdef _WIN32
    GTEST_SKIP()
        << "under Wine every 127.x address binds as 127.0.0.1, so a line has no addresses of its own";
#endif
    const qx::test::TempDir dir;
    const Ipv4 moved{127, 0, 65, 77};
    const Bytes loopback_image = qx::test::compiled_sample([&](qx::ParamBlock& p) { p.IP_Address = moved; });
    const Bytes plant_image = qx::test::compiled_sample(); // 10.1.2.3
    LineOptions o = line_of(65, 3);
    // The flashes are files in the temporary directory, so the second line started below reads
    // what this one wrote.
    o.flash_dir = dir.path();
    const TransferSettings fast{std::chrono::milliseconds(100), 5, std::chrono::milliseconds(0)};
    {
        RunningLine running(o);
        ASSERT_TRUE(running.ready());
        for (const auto& [index, image] :
             {std::pair<std::size_t, const Bytes*>{1, &loopback_image}, {0, &plant_image}}) {
            UdpLink link;
            const TransferOutcome out =
                TransferClient(link, fast).run(qx::test::update_job(at(65, index), {{2, *image}}, true));
            ASSERT_EQ(out.result, UpdateResult::Ok) << out.message;
        }
        // It keeps its old address while the boot loader may still be asked to repeat GoToApp.
        Asker asker;
        std::optional<Identity> there;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The move does not happen at once, so Identify is retried at the new address for up to 5
        // s.
        while (!there && std::chrono::steady_clock::now() < until)
            there = asker.identify(moved);
        ASSERT_TRUE(there);
        EXPECT_EQ(there->serial, "QX000002");
        // The CRC shows that the device now answering at the new address holds this very image.
        EXPECT_EQ(there->image_crc, crc32(loopback_image));
        EXPECT_FALSE(asker.identify(at(65, 1))) << "gone from its old address";
        // A configuration for the plant network: the device stays where the simulator can reach it.
        const std::optional<Identity> stayed = asker.identify(at(65, 0));
        ASSERT_TRUE(stayed);
        // The device reports the plant address from its configuration while it still answers on
        // its loopback address.
        EXPECT_EQ(stayed->settings.ip_address, (Ipv4{10, 1, 2, 3}));
        const std::vector<std::string> notes = running.notes();
        EXPECT_NE(
            std::find(notes.begin(), notes.end(),
                      "QX000002: restarted at 127.0.65.77, its configuration's address (was 127.0.65.2)"),
            notes.end());
        EXPECT_NE(
            std::find(notes.begin(), notes.end(),
                      "QX000001: stays at 127.0.65.1: its configuration's address 10.1.2.3 lies outside "
                      "127.0.0.0/8"),
            notes.end());
    }
    // Started again on the same flashes: the device is where its configuration puts it at once.
    RunningLine again(o);
    ASSERT_TRUE(again.ready());
    Asker asker;
    ASSERT_TRUE(asker.identify(moved));
    EXPECT_EQ(asker.identify(moved)->serial, "QX000002");
    EXPECT_FALSE(asker.identify(at(65, 1)));
    EXPECT_EQ(asker.identify(at(65, 2))->serial, "QX000003");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "QX000002.flash"));
}
