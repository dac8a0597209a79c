/*
 * Tests drive a simulated device's request handler directly, with no sockets: each request is
 * encoded as a packet, handed to handle() with a port and a peer, and the answer decoded. The
 * DeviceTest fixture fills a factory-fresh flash before the model that reads it is built, and
 * sends every request to whichever model `device` points at, with a sequence number that rises by
 * one per request. Through it the tests cover ports and modes, the unlock session tied to one
 * peer, area bounds, in-order data with resumption, CSS marking and Identify. TransferTest and
 * ReadConfigurationTest run the updater's transfer client over a link into the model. The link can
 * drop, corrupt or stop packets, and the tests check each run's result, message and the state it
 * leaves the device in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <utility>

#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/update/crc32.h"
#include "core/update/device_map.h"
#include "devicesim/device_model.h"
#include "testkit/image_test_support.h"
#include "update_test_support.h"

using namespace qx::update;
using namespace qx::devicesim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The application, boot loader and data ports. A request to any other port gets no answer.
constexpr std::uint16_t kApp = 10000, kBoot = 2008, kData = 2007;
// kUpdater is the peer that opens the session. kStranger is another peer on the same host, used to
// show that a session belongs to one peer and that Identify needs none.
const Endpoint kUpdater{{127, 0, 0, 1}, 40000};
const Endpoint kStranger{{127, 0, 0, 1}, 40001};

// Byte i is (i * 13 + seed) mod 256, so seed 1 gives 1, 14, 27, ...; different seeds give
// different files of the same length.
Bytes pattern(std::size_t n, int seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
    return b;
}

// A factory-fresh flash, ready before the device model that reads it is made.
struct FactoryFlash {
    FactoryFlash() { flash.make_factory(kDefaultProtectionCode); }
    Flash flash;
};

// Bases are built before members, so inheriting FactoryFlash is what makes the flash factory-fresh
// before `model` reads it.
class DeviceTest : public ::testing::Test, protected FactoryFlash {
protected:
    // Sends one request; nothing when the device stays silent.
    std::optional<Answer> ask(std::uint16_t port, Command c, const Bytes& payload = {},
                              const Endpoint& peer = kUpdater) {
        // The sequence is raised before each send. The answer must echo it, with a type equal to
        // the command plus kAnswerFlag.
        const Bytes datagram = encode_packet({static_cast<std::uint8_t>(c), ++sequence, payload});
        const auto raw = device->handle(port, peer, datagram);
        if (!raw)
            return std::nullopt;
        Packet p;
        EXPECT_EQ(decode_packet(*raw, p), DecodeError::None);
        EXPECT_EQ(p.type, static_cast<std::uint8_t>(c) | kAnswerFlag);
        EXPECT_EQ(p.sequence, sequence);
        return decode_answer(p.payload);
    }
    AnswerStatus status(std::uint16_t port, Command c, const Bytes& payload = {},
                        const Endpoint& peer = kUpdater) {
        const auto a = ask(port, c, payload, peer);
        // Silence turns into a cast status value instead of an empty optional, so callers compare
        // statuses directly.
        return a ? a->status : static_cast<AnswerStatus>(0xEE);
    }
    // GoToBoot must come first, because the boot port stays silent while the application runs.
    void enter_and_unlock() {
        ASSERT_EQ(status(kApp, Command::GoToBoot), AnswerStatus::Ok);
        ASSERT_EQ(
            status(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode})),
            AnswerStatus::Ok);
    }
    // WriteBegin, every Data, Commit.
    void write(std::uint8_t bank, std::uint32_t start, const Bytes& bytes) {
        const std::uint32_t crc = crc32(bytes);
        const auto begin =
            ask(kBoot, Command::WriteBegin,
                encode(AreaRequest{bank, 0, start, static_cast<std::uint32_t>(bytes.size()), crc}));
        ASSERT_TRUE(begin && begin->status == AnswerStatus::Ok);
        // WriteBegin answers with the address to resume from, and the loop starts at that offset;
        // for a fresh area it is `start` itself, offset 0. Chunks are kMaxData bytes, the last one
        // shorter.
        for (std::size_t at = *decode_u32(begin->data) - start; at < bytes.size(); at += kMaxData) {
            const std::size_t n = std::min(kMaxData, bytes.size() - at);
            ASSERT_EQ(status(kData, Command::Data,
                             encode(DataRequest{static_cast<std::uint32_t>(start + at),
                                                Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                      bytes.begin() + static_cast<std::ptrdiff_t>(at + n))})),
                      AnswerStatus::Ok);
        }
        // Commit repeats the start, length and CRC given to WriteBegin.
        ASSERT_EQ(status(kBoot, Command::Commit,
                         encode(CommitRequest{start, static_cast<std::uint32_t>(bytes.size()), crc})),
                  AnswerStatus::Ok);
    }

    // Identify from a peer that holds no session: the answer as a reader takes it.
    Identity identify(const Endpoint& peer = kStranger) {
        const auto a = ask(kApp, Command::Identify, {}, peer);
        EXPECT_TRUE(a);
        if (!a)
            return {};
        EXPECT_EQ(a->status, AnswerStatus::Ok);
        const qx::Result<Identity> id = decode_identity(a->data);
        EXPECT_TRUE(id) << id.error();
        return id ? *id : Identity{};
    }

    // Tests change these and then build models of their own. `model` is built from them at
    // construction, so later changes do not reach it.
    DeviceOptions options;
    DeviceModel model{flash, options};
    DeviceModel* device = &model; // the one the requests go to
    // ask() raises this before use, so the first request carries 101.
    std::uint16_t sequence = 100;
};

} // namespace

TEST_F(DeviceTest, ApplicationAnswersOnlyGoToBoot) {
    EXPECT_EQ(model.mode(), Mode::Application);
    // In the application the boot and data ports are silent, so Unlock and Read get no answer at
    // all.
    EXPECT_FALSE(
        ask(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode})));
    EXPECT_FALSE(ask(kData, Command::Read, encode(ReadRequest{0x8000, 16})));
    const auto a = ask(kApp, Command::GoToBoot);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->data, Bytes{0}); // restarting
    EXPECT_EQ(model.mode(), Mode::BootLoader);
    EXPECT_EQ(ask(kApp, Command::GoToBoot)->data, Bytes{1}); // already there
}

// A wrong code and another address both refuse, and after a refusal WriteBegin stays Locked. After
// the right unlock, writes and reads are open only to the peer that unlocked.
TEST_F(DeviceTest, EveryChangeNeedsTheProtectionCodeFromTheSamePeer) {
    ASSERT_EQ(status(kApp, Command::GoToBoot), AnswerStatus::Ok);
    const Bytes area = encode(AreaRequest{2, 0, 0x60000, 100, 0});
    EXPECT_EQ(status(kBoot, Command::WriteBegin, area), AnswerStatus::Locked);
    EXPECT_EQ(status(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, 0x33})),
              AnswerStatus::ProtectionRefused);
    EXPECT_EQ(status(kBoot, Command::Unlock, encode(UnlockRequest{0x78001, kDefaultProtectionCode})),
              AnswerStatus::ProtectionRefused);
    EXPECT_EQ(status(kBoot, Command::WriteBegin, area), AnswerStatus::Locked);
    EXPECT_EQ(
        status(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode})),
        AnswerStatus::Ok);
    EXPECT_EQ(status(kBoot, Command::WriteBegin, area, kStranger), AnswerStatus::Locked);
    EXPECT_EQ(status(kData, Command::Read, encode(ReadRequest{0x8000, 16}), kStranger), AnswerStatus::Locked);
    EXPECT_EQ(status(kBoot, Command::WriteBegin, area), AnswerStatus::Ok);
}

TEST_F(DeviceTest, RefuseProtectionOptionRefusesTheRightCode) {
    // Only the options differ; the refusing model shares the fixture's flash.
    options.refuse_protection = true;
    DeviceModel refusing(flash, options);
    const auto raw =
        refusing.handle(kBoot, kUpdater,
                        encode_packet({static_cast<std::uint8_t>(Command::Unlock), 1,
                                       encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode})}));
    // Still in the application: nothing answers on the boot port.
    EXPECT_FALSE(raw);
    // The answer to GoToBoot is ignored; only the switch to the boot loader matters.
    refusing.handle(kApp, kUpdater, encode_packet({static_cast<std::uint8_t>(Command::GoToBoot), 2, {}}));
    Packet p;
    const auto answer = refusing.handle(kBoot, kUpdater,
                                        encode_packet({static_cast<std::uint8_t>(Command::Unlock), 3,
                                                       encode(UnlockRequest{kProtectionAddress, 0x5A})}));
    ASSERT_TRUE(answer);
    ASSERT_EQ(decode_packet(*answer, p), DecodeError::None);
    EXPECT_EQ(decode_answer(p.payload)->status, AnswerStatus::ProtectionRefused);
}

TEST_F(DeviceTest, WritesStayInsideTheirBankAndOutOfProtectedAreas) {
    enter_and_unlock();
    struct Case {
        std::uint8_t bank;
        std::uint8_t memory;
        std::uint32_t start;
        std::uint32_t length;
        AnswerStatus expected;
    };
    // Bank 1 is the firmware area from 0x8000 and bank 2 the configuration area from 0x60000. An
    // area must lie inside its own bank and clear of the protected areas: 0x60000 + 0x10001 ends
    // at 0x70001, one byte into the boot records at 0x70000, and 0xFFFFFFF0 + 0x20 wraps in 32
    // bits to 0x10. Bank 3, memory 1 and length 0 are malformed requests.
    const Case cases[] = {
        {1, 0, 0x8000, kFirmwareArea.size, AnswerStatus::Ok},
        {1, 0, 0x8000, kFirmwareArea.size + 1, AnswerStatus::OutsideArea},
        {1, 0, 0x7000, 0x2000, AnswerStatus::ProtectedArea}, // into the boot loader
        {1, 0, 0x0, 0x100, AnswerStatus::ProtectedArea},
        {2, 0, 0x60000, 35072, AnswerStatus::Ok},
        {2, 0, 0x60000, 0x10001, AnswerStatus::ProtectedArea}, // runs into the boot records
        {2, 0, 0x5F000, 0x2000, AnswerStatus::OutsideArea},
        {2, 0, 0x78000, 16, AnswerStatus::ProtectedArea}, // the protection area
        {2, 0, 0x70000, 16, AnswerStatus::ProtectedArea}, // the boot records
        {2, 0, 0x8000, 16, AnswerStatus::OutsideArea},    // firmware area through bank 2
        {1, 0, 0x60000, 16, AnswerStatus::OutsideArea},
        {2, 0, 0xFFFFFFF0u, 0x20, AnswerStatus::OutsideArea}, // wraps around
        {3, 0, 0x60000, 16, AnswerStatus::BadRequest},
        {2, 1, 0x60000, 16, AnswerStatus::BadRequest},
        {2, 0, 0x60000, 0, AnswerStatus::BadRequest},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            status(kBoot, Command::WriteBegin, encode(AreaRequest{c.bank, c.memory, c.start, c.length, 0})),
            c.expected)
            << std::hex << c.start << " " << c.length;
        // Erase must judge every area exactly as WriteBegin does.
        EXPECT_EQ(status(kBoot, Command::Erase, encode(AreaRequest{c.bank, c.memory, c.start, c.length, 0})),
                  c.expected)
            << std::hex << c.start << " " << c.length;
    }
    // After every attempt the protection byte still holds the default code, and a Read of it is
    // refused as outside any area.
    EXPECT_EQ(flash.read(kProtectionAddress, 1)[0], kDefaultProtectionCode);
    EXPECT_EQ(status(kData, Command::Read, encode(ReadRequest{kProtectionAddress, 1})),
              AnswerStatus::OutsideArea);
}

TEST_F(DeviceTest, DataInOrderRepeatsAcknowledgedGapsRefused) {
    enter_and_unlock();
    const Bytes bytes = pattern(3000, 1);
    ASSERT_EQ(status(kBoot, Command::WriteBegin, encode(AreaRequest{2, 0, 0x60000, 3000, crc32(bytes)})),
              AnswerStatus::Ok);
    const auto chunk = [&](std::uint32_t at, std::size_t n) {
        return encode(DataRequest{
            0x60000 + at, Bytes(bytes.begin() + at, bytes.begin() + static_cast<std::ptrdiff_t>(at + n))});
    };
    // The second chunk is sent first. It is refused as out of order, and the answer carries the
    // address still expected, 0x60000.
    auto a = ask(kData, Command::Data, chunk(1024, 1024));
    EXPECT_EQ(a->status, AnswerStatus::OutOfOrder);
    EXPECT_EQ(decode_u32(a->data), 0x60000u);
    a = ask(kData, Command::Data, chunk(0, 1024));
    EXPECT_EQ(a->status, AnswerStatus::Ok);
    // 0x60000 + 1024 = 0x60400, the next address wanted.
    EXPECT_EQ(decode_u32(a->data), 0x60400u);
    a = ask(kData, Command::Data, chunk(0, 1024)); // its answer was lost: acknowledged, not written again
    EXPECT_EQ(a->status, AnswerStatus::Ok);
    EXPECT_EQ(decode_u32(a->data), 0x60400u);
    EXPECT_EQ(status(kBoot, Command::Commit, encode(CommitRequest{0x60000, 3000, crc32(bytes)})),
              AnswerStatus::NoTransfer); // incomplete
    // Data at an address outside the open transfer is NoTransfer. 2 bytes at 0x60000 + 2999 end at
    // offset 3001, one past the 3000 announced, so that is OutsideArea.
    EXPECT_EQ(status(kData, Command::Data, encode(DataRequest{0x50000, {1}})), AnswerStatus::NoTransfer);
    EXPECT_EQ(status(kData, Command::Data, encode(DataRequest{0x60000 + 2999, {1, 2}})),
              AnswerStatus::OutsideArea);
}

TEST_F(DeviceTest, AnAreaIsInvalidFromWriteBeginUntilItsCssAndResumesWhereItStopped) {
    enter_and_unlock();
    ASSERT_TRUE(model.firmware_valid());
    const Bytes firmware = pattern(5000, 2);
    const std::uint32_t crc = crc32(firmware);
    // CSS only after a verified write in this session.
    EXPECT_EQ(status(kBoot, Command::WriteCss, encode(CssRequest{kFirmwareCssAddress, kCssValidate})),
              AnswerStatus::CssRefused);
    ASSERT_EQ(status(kBoot, Command::WriteBegin, encode(AreaRequest{1, 0, 0x8000, 5000, crc})),
              AnswerStatus::Ok);
    EXPECT_FALSE(model.firmware_valid()); // before a single byte arrived
    // GoToApp is refused while the firmware is not valid.
    EXPECT_EQ(status(kBoot, Command::GoToApp), AnswerStatus::NoApplication);
    ASSERT_EQ(status(kData, Command::Data,
                     encode(DataRequest{0x8000, Bytes(firmware.begin(), firmware.begin() + 1024)})),
              AnswerStatus::Ok);
    // The updater went away; a new session resumes the same transfer where it stopped.
    DeviceModel restarted(flash, options);
    EXPECT_EQ(restarted.mode(), Mode::BootLoader); // no valid firmware: the boot loader stays
    // The transfer record is kept in the flash, so a new model on the same flash finds it in
    // progress at 0x8000 + 1024 = 0x8400.
    EXPECT_EQ(restarted.record(1).state, RecordState::InProgress);
    EXPECT_EQ(restarted.record(1).next, 0x8400u);
    // ask() still reaches the fixture's model, which shares the flash. The same length and CRC
    // resume at 0x8400.
    const auto again = ask(kBoot, Command::WriteBegin, encode(AreaRequest{1, 0, 0x8000, 5000, crc}));
    EXPECT_EQ(decode_u32(again->data), 0x8400u);
    // Another file restarts from the beginning.
    const auto other = ask(kBoot, Command::WriteBegin, encode(AreaRequest{1, 0, 0x8000, 5000, crc ^ 1}));
    EXPECT_EQ(decode_u32(other->data), 0x8000u);
    write(1, 0x8000, firmware);
    // A committed write leaves the firmware invalid until a CSS marks it.
    EXPECT_FALSE(model.firmware_valid());
    // A CSS for the configuration is refused because no verified write of it happened in this
    // session. A value other than kCssValidate is a bad request.
    EXPECT_EQ(status(kBoot, Command::WriteCss, encode(CssRequest{kConfigurationCssAddress, kCssValidate})),
              AnswerStatus::CssRefused);
    EXPECT_EQ(status(kBoot, Command::WriteCss, encode(CssRequest{kFirmwareCssAddress, 0x0C})),
              AnswerStatus::BadRequest);
    EXPECT_EQ(status(kBoot, Command::WriteCss, encode(CssRequest{kFirmwareCssAddress, kCssValidate})),
              AnswerStatus::Ok);
    EXPECT_TRUE(model.firmware_valid());
    EXPECT_EQ(status(kBoot, Command::GoToApp), AnswerStatus::Ok);
    EXPECT_EQ(model.mode(), Mode::Application);
}

TEST_F(DeviceTest, AWrongCrcIsAMismatchAndIsNotResumed) {
    // A stuck address at 0x60010, inside the 2048 bytes written from 0x60000, makes Commit find a
    // CRC other than the one announced.
    options.stuck_address = 0x60010;
    DeviceModel faulty(flash, options);
    const Bytes bytes = pattern(2048, 3);
    const std::uint32_t crc = crc32(bytes);
    // A local sender, because ask() goes to the fixture's model and this test needs its own faulty
    // one; every request here must be answered.
    auto send = [&](std::uint16_t port, Command c, const Bytes& payload) {
        Packet p;
        const auto raw =
            faulty.handle(port, kUpdater, encode_packet({static_cast<std::uint8_t>(c), ++sequence, payload}));
        EXPECT_TRUE(raw);
        EXPECT_EQ(decode_packet(*raw, p), DecodeError::None);
        return *decode_answer(p.payload);
    };
    send(kApp, Command::GoToBoot, {});
    send(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode}));
    send(kBoot, Command::WriteBegin, encode(AreaRequest{2, 0, 0x60000, 2048, crc}));
    send(kData, Command::Data, encode(DataRequest{0x60000, Bytes(bytes.begin(), bytes.begin() + 1024)}));
    send(kData, Command::Data, encode(DataRequest{0x60400, Bytes(bytes.begin() + 1024, bytes.end())}));
    const Answer a = send(kBoot, Command::Commit, encode(CommitRequest{0x60000, 2048, crc}));
    EXPECT_EQ(a.status, AnswerStatus::VerifyMismatch);
    EXPECT_NE(decode_u32(a.data), crc);
    EXPECT_FALSE(faulty.configuration_valid());
    // A mismatch drops the record, so the next WriteBegin starts over at 0x60000 instead of
    // resuming.
    EXPECT_EQ(faulty.record(2).state, RecordState::None);
    EXPECT_EQ(
        decode_u32(send(kBoot, Command::WriteBegin, encode(AreaRequest{2, 0, 0x60000, 2048, crc})).data),
        0x60000u);
}

TEST_F(DeviceTest, DamagedOrRepeatedPacketsAndWrongPorts) {
    enter_and_unlock();
    // A fixed sequence of 500, so the very same datagram can be sent twice.
    Bytes datagram = encode_packet(
        {static_cast<std::uint8_t>(Command::WriteBegin), 500, encode(AreaRequest{2, 0, 0x60000, 1024, 0})});
    const auto first = model.handle(kBoot, kUpdater, datagram);
    ASSERT_TRUE(first);
    // The same request again gets the same bytes back, whatever happened in between.
    EXPECT_EQ(model.handle(kBoot, kUpdater, datagram), first);
    // One flipped bit makes the datagram fail to decode, and the model stays silent rather than
    // answering.
    datagram[20] ^= 1;
    EXPECT_FALSE(model.handle(kBoot, kUpdater, datagram));
    // Commit on the data port, Read on the boot port, Unlock on the application port and a 15-byte
    // area payload are bad requests. A port the model does not serve gets no answer.
    EXPECT_EQ(status(kData, Command::Commit, encode(CommitRequest{0x60000, 1024, 0})),
              AnswerStatus::BadRequest);
    EXPECT_EQ(status(kBoot, Command::Read, encode(ReadRequest{0x60000, 4})), AnswerStatus::BadRequest);
    EXPECT_EQ(status(kApp, Command::Unlock, encode(UnlockRequest{kProtectionAddress, 0x5A})),
              AnswerStatus::BadRequest);
    EXPECT_EQ(status(kBoot, Command::WriteBegin, Bytes(15, 0)), AnswerStatus::BadRequest);
    EXPECT_FALSE(
        model.handle(1234, kUpdater, encode_packet({static_cast<std::uint8_t>(Command::GoToBoot), 1, {}})));
}

TEST_F(DeviceTest, IdentifyIsAnsweredInEveryStateWithoutASession) {
    struct Case {
        const char* what;
        std::function<void()> prepare; // on the factory-fresh flash and model
        RunningProgram program;
        bool firmware_valid;
    };
    const Case cases[] = {
        {"application", [] {}, RunningProgram::Application, true},
        {"boot loader after GoToBoot", [&] { ASSERT_EQ(status(kApp, Command::GoToBoot), AnswerStatus::Ok); },
         RunningProgram::BootLoader, true},
        {"boot loader in a session", [&] { enter_and_unlock(); }, RunningProgram::BootLoader, true},
        {"boot loader writing the firmware",
         [&] {
             enter_and_unlock();
             ASSERT_EQ(status(kBoot, Command::WriteBegin, encode(AreaRequest{1, 0, 0x8000, 4096, 1})),
                       AnswerStatus::Ok);
         },
         RunningProgram::BootLoader, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new factory flash and a new model, and points `device` at it so
        // ask() reaches that model.
        flash.make_factory(kDefaultProtectionCode);
        DeviceModel fresh(flash, options);
        device = &fresh;
        c.prepare();
        const Identity id = identify();
        EXPECT_EQ(id.program, c.program);
        EXPECT_EQ(id.firmware_valid, c.firmware_valid);
        // The firmware version reads as 0 while the firmware is not valid.
        EXPECT_EQ(id.firmware_version, c.firmware_valid ? 0x0100 : 0);
        EXPECT_EQ(id.boot_loader_version, kBootLoaderVersion);
        EXPECT_EQ(id.serial, "QX000001");
        EXPECT_EQ(id.mac, (std::array<std::uint8_t, 6>{0x02, 0x51, 0x58, 0x00, 0x00, 0x01}));
        EXPECT_FALSE(id.configuration_valid);
        EXPECT_EQ(id.image_crc, 0u);
        EXPECT_EQ(id.settings, AddressSettings{});
    }
    // A new firmware that is not valid yet keeps the boot loader running after a restart.
    DeviceModel restarted(flash, options);
    EXPECT_EQ(restarted.identity().program, RunningProgram::BootLoader);
    // What a unit is told to be, it says.
    options.serial = "Line-7_B";
    options.mac = {0x02, 0x51, 0x58, 0x01, 0x02, 0x03};
    options.firmware_version = 0x0203;
    flash.make_factory(kDefaultProtectionCode);
    DeviceModel told_unit(flash, options);
    device = &told_unit;
    const Identity told = identify();
    EXPECT_EQ(told.serial, "Line-7_B");
    EXPECT_EQ(told.mac, options.mac);
    EXPECT_EQ(told.firmware_version, 0x0203);
    // Only on the application port, and only without a payload.
    enter_and_unlock();
    // Identify on the boot or data port, or with a payload, is a bad request.
    EXPECT_EQ(status(kBoot, Command::Identify), AnswerStatus::BadRequest);
    EXPECT_EQ(status(kData, Command::Identify), AnswerStatus::BadRequest);
    EXPECT_EQ(status(kApp, Command::Identify, Bytes{0}), AnswerStatus::BadRequest);
}

TEST_F(DeviceTest, IdentifyChangesNothing) {
    // A copy of the whole flash, compared byte for byte at the end.
    const auto whole_flash = [&] {
        const auto all = flash.read(0, kFlashSize);
        return Bytes(all.begin(), all.end());
    };
    const Bytes before = whole_flash();
    // In the application: it stays there, and the boot loader's ports stay silent.
    identify();
    EXPECT_EQ(model.mode(), Mode::Application);
    EXPECT_FALSE(
        ask(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode})));
    // Between a GoToBoot and its repeat: the repeat still gets the kept answer ("restarting"), so the
    // updater still waits for the boot loader.
    const Bytes go_to_boot = encode_packet({static_cast<std::uint8_t>(Command::GoToBoot), 7, {}});
    // Sent through handle() directly, so the identical datagram with the same sequence can be
    // repeated.
    const auto first = model.handle(kApp, kUpdater, go_to_boot);
    ASSERT_TRUE(first);
    identify(kUpdater);
    identify();
    EXPECT_EQ(model.handle(kApp, kUpdater, go_to_boot), first);
    // A session stays open and stays the updater's.
    ASSERT_EQ(
        status(kBoot, Command::Unlock, encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode})),
        AnswerStatus::Ok);
    identify();
    EXPECT_EQ(status(kData, Command::Read, encode(ReadRequest{0x8000, 16})), AnswerStatus::Ok);
    // The stranger is still Locked, so the session stayed with kUpdater across the Identify
    // requests.
    EXPECT_EQ(status(kData, Command::Read, encode(ReadRequest{0x8000, 16}), kStranger), AnswerStatus::Locked);
    EXPECT_EQ(model.mode(), Mode::BootLoader);
    // Not a byte of the flash changed, and nothing happened worth telling.
    EXPECT_EQ(whole_flash(), before);
    // Drains the model's events; none may mention Identify.
    const std::vector<DeviceEvent> events = model.take_events();
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const DeviceEvent& e) {
        return e.text.find("Identify") != std::string::npos;
    }));
}

using qx::test::compiled_sample;

Bytes as_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The updater's transfer client against the device model, without sockets.
class TransferTest : public DeviceTest {
protected:
    UpdaterJob job_for(std::vector<std::pair<std::uint8_t, Bytes>> files, bool read_back) {
        return qx::test::update_job({127, 0, 0, 1}, std::move(files), read_back);
    }
    TransferSettings fast{std::chrono::milliseconds(1), 4, std::chrono::milliseconds(0)};
    // A compiled sample image, a configuration the device's own checks accept.
    Bytes image = compiled_sample();
};

TEST_F(TransferTest, FirmwareAndConfigurationWithLossesEndInTheApplication) {
    // The configuration must be an image the device takes.
    const Bytes firmware = pattern(10000, 4), config = image;
    for (const bool read_back : {false, true}) {
        // 0 drops nothing, while 5 and 3 make the link drop packets at those intervals, so the
        // client has to retry.
        for (const std::uint64_t drop : {0, 5, 3}) {
            flash.make_factory(kDefaultProtectionCode);
            DeviceModel device(flash, options);
            qx::test::ModelLink link(device);
            link.drop_every = drop;
            TransferClient client(link, fast);
            const TransferOutcome out = client.run(job_for({{1, firmware}, {2, config}}, read_back));
            ASSERT_EQ(out.result, UpdateResult::Ok) << out.message << " drop " << drop;
            // The configuration was written at 0x60000 and the firmware at 0x8000.
            EXPECT_TRUE(std::equal(config.begin(), config.end(), flash.read(0x60000, 35072).begin()));
            EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), flash.read(0x8000, 10000).begin()));
            EXPECT_TRUE(device.firmware_valid());
            EXPECT_TRUE(device.configuration_valid());
            EXPECT_EQ(device.mode(), Mode::Application);
            if (drop) {
                // Retries show as more sends than requests.
                EXPECT_GT(client.stats().sends, client.stats().requests);
            }
        }
    }
}

TEST_F(TransferTest, AStoppedDeviceIsNoAnswerAndTheNextRunResumes) {
    const Bytes config = image;
    qx::test::ModelLink link(model);
    // The link goes silent after 20 packets, after some configuration data has been written.
    link.stop_after = 20;
    const TransferOutcome out = TransferClient(link, fast).run(job_for({{2, config}}, true));
    EXPECT_EQ(out.result, UpdateResult::NoAnswer) << out.message;
    EXPECT_NE(out.message.find("Operation 1 of 1 (Configuration): no answer"), std::string::npos)
        << out.message;
    EXPECT_FALSE(model.configuration_valid());
    // The record holds the next address, and the second run must pick up from there.
    const std::uint32_t resumed_at = model.record(2).next;
    EXPECT_GT(resumed_at, 0x60000u);

    qx::test::ModelLink again(model);
    std::vector<std::string> notes;
    TransferClient second(again, fast, [&](const Progress& p) {
        if (!p.note.empty())
            notes.push_back(p.note);
    });
    ASSERT_EQ(second.run(job_for({{2, config}}, true)).result, UpdateResult::Ok);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("resuming at"), std::string::npos);
    EXPECT_TRUE(model.configuration_valid());
    EXPECT_TRUE(std::equal(config.begin(), config.end(), flash.read(0x60000, 35072).begin()));
    // Fewer data packets than a whole transfer: the written part was not sent again.
    EXPECT_LT(second.stats().requests, 35u + 35u + 6u);
}

TEST_F(TransferTest, RefusalMismatchAndCancelHaveTheirOwnResults) {
    const Bytes config = pattern(4096, 7);
    {
        UpdaterJob job = job_for({{2, config}}, true);
        job.protection_code = 0x33;
        qx::test::ModelLink link(model);
        const TransferOutcome out = TransferClient(link, fast).run(job);
        EXPECT_EQ(out.result, UpdateResult::Refused);
        EXPECT_NE(out.message.find("protection code"), std::string::npos) << out.message;
        // The refused code left the configuration area at 0xFF throughout, untouched.
        const auto area = flash.read(0x60000, 4096);
        EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
    {
        options.stuck_address = 0x60123;
        DeviceModel faulty(flash, options);
        qx::test::ModelLink link(faulty);
        const TransferOutcome out = TransferClient(link, fast).run(job_for({{2, config}}, true));
        EXPECT_EQ(out.result, UpdateResult::VerifyMismatch) << out.message;
        EXPECT_FALSE(faulty.configuration_valid());
    }
    {
        std::atomic<bool> cancel{false};
        qx::test::ModelLink link(model);
        TransferClient client(
            link, fast,
            [&](const Progress& p) {
                // The callback raises the flag the client was given once 2048 bytes are written,
                // and the client stops at its next check.
                if (p.phase == Phase::Writing && p.bytes_done >= 2048)
                    cancel = true;
            },
            &cancel);
        const TransferOutcome out = client.run(job_for({{2, config}}, true));
        EXPECT_EQ(out.result, UpdateResult::Cancelled);
        EXPECT_FALSE(model.configuration_valid()); // the device knows the area is not whole
        EXPECT_EQ(model.record(2).state, RecordState::InProgress);
    }
}

// Reading the configuration area back into a file.
class ReadConfigurationTest : public TransferTest {
protected:
    // Loads `bytes` into the configuration area the way the updater does, read back included.
    void load(DeviceModel& device, const Bytes& bytes) {
        qx::test::ModelLink link(device);
        ASSERT_EQ(TransferClient(link, fast).run(job_for({{2, bytes}}, true)).result, UpdateResult::Ok);
    }
    // Puts `bytes` into the configuration area with a verified transfer record, as a device whose boot
    // loader runs no checks of its own on an image would hold them.
    void plant(const Bytes& bytes) {
        // Writes the bytes and a verified record straight into the flash, past the request
        // handler, so the image checks that Commit runs never see them.
        flash.write(kConfigurationArea.start, bytes);
        const auto size = static_cast<std::uint32_t>(bytes.size());
        // Bank 2's record sits 0x40 into the boot record area: state, a byte and a 16-bit field of
        // zero, start, size, CRC and the next address, start + size, which means all of it was
        // written.
        flash.write(kBootRecordArea.start + 0x40, ByteWriter()
                                                      .u8(static_cast<std::uint8_t>(RecordState::Verified))
                                                      .u8(0)
                                                      .u16(0)
                                                      .u32(kConfigurationArea.start)
                                                      .u32(size)
                                                      .u32(crc32(bytes))
                                                      .u32(kConfigurationArea.start + size)
                                                      .take());
    }
    // The reading run's job: the operations of the ordinary job, without their files.
    UpdaterJob read_job() { return job_for({{1, Bytes{}}, {2, Bytes{}}}, true); }
    // The commands the device received, in order.
    static std::vector<Command> commands(const qx::test::ModelLink& link) {
        std::vector<Command> out;
        for (const Packet& p : link.received)
            out.push_back(static_cast<Command>(p.type));
        return out;
    }
};

TEST_F(ReadConfigurationTest, GivesTheFlashBytesThroughLossesAndLeavesTheDeviceInItsApplication) {
    ASSERT_EQ(image.size(), qx::kImageSize);
    struct Case {
        std::uint64_t drop_every;
        std::uint64_t corrupt_every;
        std::uint16_t max_data;
    };
    // Clean, dropping every third packet, corrupting every fourth, and both with a device that
    // takes at most 500 bytes per Read.
    for (const Case c : {Case{0, 0, 1024}, Case{3, 0, 1024}, Case{0, 4, 1024}, Case{5, 7, 500}}) {
        SCOPED_TRACE(testing::Message() << "drop " << c.drop_every << " corrupt " << c.corrupt_every
                                        << " largest " << c.max_data);
        flash.make_factory(kDefaultProtectionCode);
        DeviceOptions small = options;
        small.max_data = c.max_data;
        DeviceModel device(flash, small);
        // Loaded through the updater itself, so the device ends in its application with a valid
        // configuration.
        load(device, image);
        ASSERT_EQ(device.mode(), Mode::Application);

        qx::test::ModelLink link(device);
        link.drop_every = c.drop_every;
        link.corrupt_every = c.corrupt_every;
        std::vector<Progress> seen;
        TransferClient client(link, fast, [&](const Progress& p) { seen.push_back(p); });
        Bytes out;
        const TransferOutcome result = client.read_configuration(read_job(), out);
        ASSERT_EQ(result.result, UpdateResult::Ok) << result.message;
        EXPECT_EQ(out, image);
        EXPECT_EQ(device.mode(), Mode::Application);
        EXPECT_TRUE(device.configuration_valid());
        if (c.drop_every || c.corrupt_every) {
            EXPECT_GT(client.stats().sends, client.stats().requests);
        }
        // Nothing that writes, every Read in pieces the device takes, and GoToApp last.
        std::size_t reads = 0;
        for (const Packet& p : link.received) {
            const auto command = static_cast<Command>(p.type);
            EXPECT_TRUE(command == Command::GoToBoot || command == Command::Unlock ||
                        command == Command::Read || command == Command::GoToApp)
                << command_name(command);
            if (command == Command::Read) {
                ++reads;
                EXPECT_LE(decode_read(p.payload)->length, c.max_data);
            }
        }
        EXPECT_EQ(commands(link).back(), Command::GoToApp);
        // At least size / max_data rounded up; for example, 1001 bytes at 500 a read need (1001 +
        // 499) / 500 = 3 reads.
        EXPECT_GE(reads, (qx::kImageSize + c.max_data - 1) / c.max_data);
        // The reading phase counts up to the whole image.
        ASSERT_FALSE(seen.empty());
        const auto last_reading = std::find_if(seen.rbegin(), seen.rend(),
                                               [](const Progress& p) { return p.phase == Phase::Reading; });
        ASSERT_NE(last_reading, seen.rend());
        // The last Reading progress counts up to the whole image.
        EXPECT_EQ(last_reading->bytes_done, qx::kImageSize);
        EXPECT_EQ(last_reading->bytes_total, qx::kImageSize);
        EXPECT_EQ(last_reading->operation_name, "Configuration");
    }
}

TEST_F(ReadConfigurationTest, NoValidConfigurationIsNoConfigurationAndTheDeviceGoesBack) {
    struct Case {
        const char* what;
        std::function<void(DeviceModel&)> prepare;
        bool reads; // whether the device's flags let the read go on to the bytes
        const char* message;
    };
    const Case cases[] = {
        {"never configured", [](DeviceModel&) {}, false, "holds no valid configuration"},
        {"a verified range that is no image", [&](DeviceModel&) { plant(pattern(qx::kImageSize, 9)); }, true,
         "are refused. Not a configuration image"},
        {"an image whose checksum does not match",
         [&](DeviceModel& d) {
             Bytes changed = image;
             // Flipping one bit of the stored checksum keeps a verified record, yet the image
             // fails its check.
             changed[qx::kParamBlockOffset + qx::kChecksumOffset] ^= 0x01;
             plant(changed);
             ASSERT_TRUE(d.configuration_valid());
         },
         true, "are refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flash.make_factory(kDefaultProtectionCode);
        DeviceModel device(flash, options);
        c.prepare(device);
        qx::test::ModelLink link(device);
        // `out` starts non-empty to show that a failed read clears it.
        Bytes out{1, 2, 3};
        const TransferOutcome result = TransferClient(link, fast).read_configuration(read_job(), out);
        EXPECT_EQ(result.result, UpdateResult::NoConfiguration) << result.message;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_TRUE(out.empty());
        const std::vector<Command> sent = commands(link);
        // Only when the flags say the configuration is valid does the client go on to Read.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), Command::Read) > 0, c.reads);
        EXPECT_EQ(sent.back(), Command::GoToApp);
        EXPECT_EQ(device.mode(), Mode::Application);
    }
}

TEST_F(ReadConfigurationTest, AConfigurationReadWholeIsKeptWhenTheDeviceCannotStartItsFirmware) {
    load(model, image);
    flash.erase(kFirmwareCssAddress, 20); // the firmware is no longer valid
    ASSERT_FALSE(model.firmware_valid());
    qx::test::ModelLink link(model);
    Bytes out;
    const TransferOutcome r = TransferClient(link, fast).read_configuration(read_job(), out);
    // The bytes are kept, but the result reports that GoToApp was sent and the device stayed in
    // its boot loader.
    EXPECT_EQ(r.result, UpdateResult::ReadButNotRestarted) << r.message;
    EXPECT_EQ(out, image);
    EXPECT_NE(r.message.find("stays in its boot loader"), std::string::npos) << r.message;
    EXPECT_EQ(commands(link).back(), Command::GoToApp);
    EXPECT_EQ(model.mode(), Mode::BootLoader);
}

TEST_F(ReadConfigurationTest, FailuresKeepTheFirstCauseAndStillSendTheDeviceBack) {
    load(model, image);
    {
        SCOPED_TRACE("no configuration operation");
        qx::test::ModelLink link(model);
        Bytes out;
        // A job with only a firmware operation has nothing to read, so it is refused before any
        // packet is sent.
        const TransferOutcome r =
            TransferClient(link, fast).read_configuration(job_for({{1, {}}}, false), out);
        EXPECT_EQ(r.result, UpdateResult::BadJob) << r.message;
        EXPECT_EQ(link.sent, 0u);
    }
    {
        SCOPED_TRACE("start address too close to the end of the area");
        UpdaterJob job = read_job();
        // operations[1] is the configuration. A start 0x1000 before the end of the area leaves
        // less room than an image needs, so nothing is sent.
        job.operations[1].start_address = kConfigurationArea.end() - 0x1000;
        qx::test::ModelLink link(model);
        Bytes out;
        EXPECT_EQ(TransferClient(link, fast).read_configuration(job, out).result, UpdateResult::BadJob);
        EXPECT_EQ(link.sent, 0u);
    }
    {
        SCOPED_TRACE("the device stops answering while reading");
        qx::test::ModelLink link(model);
        link.stop_after = 10;
        Bytes out;
        const TransferOutcome r = TransferClient(link, fast).read_configuration(read_job(), out);
        EXPECT_EQ(r.result, UpdateResult::NoAnswer);
        EXPECT_NE(r.message.find("to Read after"), std::string::npos) << r.message;
        EXPECT_TRUE(out.empty());
        // Ten sends reached the device. After that every attempt at the Read went unanswered, then
        // every attempt at GoToApp.
        EXPECT_EQ(link.sent, 10u + fast.attempts * 2u); // the Read, then GoToApp all the same
    }
    {
        SCOPED_TRACE("cancelled while reading");
        std::atomic<bool> cancel{false};
        qx::test::ModelLink link(model);
        TransferClient client(
            link, fast,
            [&](const Progress& p) {
                // Raised once 4096 bytes have been read; the client must still send GoToApp.
                if (p.phase == Phase::Reading && p.bytes_done >= 4096)
                    cancel = true;
            },
            &cancel);
        Bytes out;
        EXPECT_EQ(client.read_configuration(read_job(), out).result, UpdateResult::Cancelled);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(commands(link).back(), Command::GoToApp);
        EXPECT_EQ(model.mode(), Mode::Application);
    }
    {
        SCOPED_TRACE("protection code refused: nothing read, the restarted device sent back all the same");
        ASSERT_EQ(model.mode(), Mode::Application);
        UpdaterJob job = read_job();
        job.protection_code = 0x33;
        qx::test::ModelLink link(model);
        Bytes out;
        EXPECT_EQ(TransferClient(link, fast).read_configuration(job, out).result, UpdateResult::Refused);
        const std::vector<Command> sent = commands(link);
        // Refused at Unlock: no Read, yet GoToApp is still sent.
        EXPECT_EQ(sent, (std::vector<Command>{Command::GoToBoot, Command::Unlock, Command::GoToApp}));
        EXPECT_EQ(model.mode(), Mode::Application);
    }
}

TEST_F(TransferTest, TheDeviceRefusesAConfigurationImageItsOwnChecksRefuse) {
    // Each is the right bytes by its CRC-32, yet no image the application could run.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a request of function code 0",
         as_bytes(qx::test::with_function_code(std::string(image.begin(), image.end()), 1, 0)),
         "request #1: function code 0 is not a function the converter serves"},
        {"no image at all", pattern(qx::kImageSize, 8), "checksum mismatch"},
        {"an image cut short", Bytes(image.begin(), image.begin() + 4096), "wrong size: 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter_and_unlock();
        const std::uint32_t crc = crc32(c.bytes);
        const auto size = static_cast<std::uint32_t>(c.bytes.size());
        ASSERT_EQ(status(kBoot, Command::WriteBegin, encode(AreaRequest{2, 0, 0x60000, size, crc})),
                  AnswerStatus::Ok);
        // Data are sent by hand, so the refusal comes from the device at Commit and not from the
        // client.
        for (std::uint32_t at = 0; at < size; at += kMaxData) {
            const auto n = std::min<std::uint32_t>(kMaxData, size - at);
            ASSERT_EQ(status(kData, Command::Data,
                             encode(DataRequest{0x60000 + at,
                                                Bytes(c.bytes.begin() + at, c.bytes.begin() + at + n)})),
                      AnswerStatus::Ok);
        }
        const Bytes commit = encode(CommitRequest{0x60000, size, crc});
        const auto answer = ask(kBoot, Command::Commit, commit);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, AnswerStatus::ImageRefused);
        const std::string why = decode_refusal_text(answer->data);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // The refusal text fits in kMaxRefusalText bytes.
        EXPECT_LE(answer->data.size(), kMaxRefusalText);
        EXPECT_FALSE(model.configuration_valid());
        // The record is gone: a later load starts afresh, and nothing can mark the image valid.
        EXPECT_EQ(model.record(2).state, RecordState::None);
        EXPECT_EQ(status(kBoot, Command::Commit, commit), AnswerStatus::NoTransfer);
        EXPECT_EQ(
            status(kBoot, Command::WriteCss, encode(CssRequest{kConfigurationCssAddress, kCssValidate})),
            AnswerStatus::CssRefused);
        const auto again = ask(kBoot, Command::WriteBegin, encode(AreaRequest{2, 0, 0x60000, size, crc}));
        ASSERT_TRUE(again);
        EXPECT_EQ(decode_u32(again->data), 0x60000u);
        const std::vector<DeviceEvent> events = model.take_events();
        EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                                 [](const DeviceEvent& e) { return e.kind == DeviceEvent::Kind::Verified; }));
    }
    // A firmware is opaque to the device: the same bytes in bank 1 are verified.
    write(1, 0x8000, pattern(qx::kImageSize, 8));
}

TEST_F(TransferTest, ARefusedImageEndsTheUpdateWithItsOwnResultAndTheReason) {
    const Bytes refused =
        as_bytes(qx::test::with_function_code(std::string(image.begin(), image.end()), 0, 0));
    std::vector<DeviceState> states;
    qx::test::ModelLink link(model);
    TransferClient client(link, fast);
    // Every state change is recorded, and the last one must equal the state the client reports.
    client.on_state_change([&](const DeviceState& s) { states.push_back(s); });
    const TransferOutcome out = client.run(job_for({{2, refused}}, true));
    EXPECT_EQ(out.result, UpdateResult::ImageRefused) << out.message;
    EXPECT_NE(
        out.message.find("Operation 1 of 1 (Configuration): Commit: the device refused the configuration "
                         "image: request #0: function code 0 is not a function the converter serves"),
        std::string::npos)
        << out.message;
    EXPECT_NE(out.message.find("it now holds no valid configuration."), std::string::npos) << out.message;
    EXPECT_FALSE(model.configuration_valid());
    // No read back and no CSS after the refusal.
    EXPECT_EQ(
        std::count_if(link.received.begin(), link.received.end(),
                      [](const Packet& p) { return p.type == static_cast<std::uint8_t>(Command::Read); }),
        0);
    // Firmware bank untouched, configuration bank refused, device left in its boot loader.
    EXPECT_EQ(client.device_state(),
              (DeviceState{DeviceProgram::BootLoader, BankState::Unchanged, BankState::Refused}));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), client.device_state());
}

TEST_F(TransferTest, TheDeviceStateFollowsHowFarTheRunGot) {
    // How far a run got decides what it left the device in.
    struct Case {
        const char* what;
        std::function<void(qx::test::ModelLink&, std::atomic<bool>&, const Progress&)> on_progress;
        std::uint64_t stop_after;
        UpdateResult result;
        DeviceState state;
    };
    // Each case cancels at a point in the run or stops the link, and lists the program and both
    // banks' states the run should leave. With 11 packets the configuration bank is erased but its
    // first data goes unanswered.
    const Case cases[] = {
        {"done", {}, 0, UpdateResult::Ok, {DeviceProgram::Application, BankState::Valid, BankState::Valid}},
        {"cancelled before anything was erased",
         [](qx::test::ModelLink&, std::atomic<bool>& cancel, const Progress& p) {
             // Cancelled while connecting, the client cannot know which program runs.
             if (p.phase == Phase::Connecting)
                 cancel = true;
         },
         0,
         UpdateResult::Cancelled,
         {DeviceProgram::Unknown, BankState::Unchanged, BankState::Unchanged}},
        {"cancelled while writing the firmware",
         [](qx::test::ModelLink&, std::atomic<bool>& cancel, const Progress& p) {
             if (p.phase == Phase::Writing && p.bytes_done >= 2048)
                 cancel = true;
         },
         0,
         UpdateResult::Cancelled,
         {DeviceProgram::BootLoader, BankState::HalfWritten, BankState::Unchanged}},
        {"cancelled while writing the configuration",
         [](qx::test::ModelLink&, std::atomic<bool>& cancel, const Progress& p) {
             // Operation 2 is the configuration, the second of the job.
             if (p.operation == 2 && p.phase == Phase::Writing && p.bytes_done >= 2048)
                 cancel = true;
         },
         0,
         UpdateResult::Cancelled,
         {DeviceProgram::BootLoader, BankState::Valid, BankState::HalfWritten}},
        {"no answer to the configuration's first data",
         {},
         11,
         UpdateResult::NoAnswer,
         {DeviceProgram::BootLoader, BankState::Valid, BankState::Erased}},
    };
    const Bytes firmware = pattern(5000, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flash.make_factory(kDefaultProtectionCode);
        DeviceModel device(flash, options);
        qx::test::ModelLink link(device);
        link.stop_after = c.stop_after;
        std::atomic<bool> cancel{false};
        TransferClient client(
            link, fast,
            [&](const Progress& p) {
                if (c.on_progress)
                    c.on_progress(link, cancel, p);
            },
            &cancel);
        const TransferOutcome out = client.run(job_for({{1, firmware}, {2, image}}, false));
        EXPECT_EQ(out.result, c.result) << out.message;
        EXPECT_EQ(client.device_state(), c.state);
    }
}

TEST_F(TransferTest, IdentifyTellsTheLoadedImageByItsCrcAndSettings) {
    // IP address, subnet mask, gateway and a dnet_id of 42, all written into the second image
    // below.
    const AddressSettings moved{{127, 0, 60, 9}, {255, 0, 0, 0}, {127, 0, 0, 1}, 42};
    const Bytes other = compiled_sample([&](qx::ParamBlock& p) {
        p.IP_Address = moved.ip_address;
        p.subnet_mask = moved.subnet_mask;
        p.gateway = moved.gateway;
        p.node_address = moved.dnet_id;
    });
    ASSERT_NE(other, image);
    // The sample's settings as its ParGen.xml gives them.
    qx::ParGenRecord pargen;
    ASSERT_TRUE(
        qx::read_pargen(std::filesystem::path(QX_TEST_DATA) / "compile" / "sample" / "ParGen.xml", pargen));
    ASSERT_EQ(pargen[qx::ParGenField::TCP_EN_GAT], "1");
    AddressSettings sample;
    // The four octets of each address are four consecutive ParGen fields, starting at TCP_IP_1,
    // TCP_SM_1 and TCP_GA_1.
    for (int i = 0; i < 4; ++i) {
        const auto octet = [&](qx::ParGenField first) {
            return static_cast<std::uint8_t>(
                std::stoi(pargen[static_cast<qx::ParGenField>(static_cast<int>(first) + i)]));
        };
        sample.ip_address[i] = octet(qx::ParGenField::TCP_IP_1);
        sample.subnet_mask[i] = octet(qx::ParGenField::TCP_SM_1);
        sample.gateway[i] = octet(qx::ParGenField::TCP_GA_1);
    }
    sample.dnet_id = static_cast<std::uint8_t>(std::stoi(pargen[qx::ParGenField::DNet_ID]));

    // A factory flash holds no image, so Identify reports CRC 0.
    EXPECT_EQ(identify().image_crc, 0u);
    struct Load {
        const Bytes& bytes;
        const AddressSettings& settings;
    };
    // image, other, then image again: the third load shows Identify follows the latest image, not
    // the first one.
    for (const Load& load : {Load{image, sample}, Load{other, moved}, Load{image, sample}}) {
        qx::test::ModelLink link(model);
        ASSERT_EQ(TransferClient(link, fast).run(job_for({{2, load.bytes}}, false)).result, UpdateResult::Ok);
        const Identity id = identify();
        EXPECT_EQ(id.program, RunningProgram::Application);
        EXPECT_TRUE(id.configuration_valid);
        EXPECT_EQ(id.image_crc, crc32(load.bytes));
        EXPECT_EQ(id.settings, load.settings);
    }
    // While a new image is on its way the bank is not valid, and says nothing of the old one.
    enter_and_unlock();
    ASSERT_EQ(
        status(kBoot, Command::WriteBegin,
               encode(AreaRequest{2, 0, 0x60000, static_cast<std::uint32_t>(other.size()), crc32(other)})),
        AnswerStatus::Ok);
    // WriteBegin alone marks the bank invalid, so the old image's CRC and settings are no longer
    // reported.
    Identity loading = identify();
    EXPECT_FALSE(loading.configuration_valid);
    EXPECT_EQ(loading.image_crc, 0u);
    EXPECT_EQ(loading.settings, AddressSettings{});
    // An image the device refuses leaves none.
    const Bytes refused =
        as_bytes(qx::test::with_function_code(std::string(other.begin(), other.end()), 0, 0));
    qx::test::ModelLink link(model);
    ASSERT_EQ(TransferClient(link, fast).run(job_for({{2, refused}}, false)).result,
              UpdateResult::ImageRefused);
    const Identity after_refusal = identify();
    // After the refusal the device stays in its boot loader with no valid configuration and no
    // image CRC.
    EXPECT_EQ(after_refusal.program, RunningProgram::BootLoader);
    EXPECT_FALSE(after_refusal.configuration_valid);
    EXPECT_EQ(after_refusal.image_crc, 0u);
}
