// qx-device-sim as a program: the arguments of a line refused before anything is made, and a line of
// devices in one process on 127.0.62.0/24, each with its flash named after its serial number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/update/udp_socket.h"
#include "core/update/update_protocol.h"
#include "testkit/update_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace qx::test;

// Each case must be refused with exit status 2 and a first stderr line of "qx-device-sim: "
// followed by the case's message. Neither the line folder nor the single-device flash file may
// appear on disk afterwards.
TEST(DeviceSimProgram, ArgumentsThatMakeNoDeviceOrLineAreRefused) {
    const TempDir scratch;
    const std::string dir = qx::path_text(scratch.path() / "line");
    const std::string flash = qx::path_text(scratch.path() / "flash.bin");
    struct Case {
        std::vector<std::string> args;
        const char* says; // the first line after "qx-device-sim: "
    };
    // These are the base arguments of a valid line, and the `with` cases add their own arguments
    // to them. Cases that must lack --flash-dir, or need another address, are spelled out in full
    // instead.
    const std::vector<std::string> line{"--address", "127.0.62.1", "--flash-dir", dir};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = line;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {with({"--devices", "0"}), "bad value \"0\" for --devices"},
        {with({"--devices", "1025"}), "bad value \"1025\" for --devices"},
        {{"--devices", "2", "--address", "127.0.62.1", "--flash", flash},
         "a line of devices keeps its flashes in --flash-dir DIR"},
        {with({"--devices", "2", "--flash", flash}),
         "--flash and --bank-out name one device's files; a line keeps them in --flash-dir"},
        {{"--devices", "2", "--address", "127.255.255.255", "--flash-dir", dir},
         "2 devices from 127.255.255.255 run past 127.255.255.255"},
        {{"--devices", "2", "--address", "10.0.0.1", "--flash-dir", dir},
         "the simulator listens on loopback only (127.0.0.0/8), not on 10.0.0.1"},
        {with({"--devices", "2", "--serial", "A,A"}), "two devices with the serial number A"},
        {with({"--devices", "2", "--serial", "A,B,C"}), "3 serial numbers for 2 devices"},
        {with({"--serial", "A B"}), "\"A B\" is not a serial number (1 to 32 letters, digits, '-' or '_')"},
        {with({"--devices", "2", "--fault-serial", "QX000009"}),
         "no device of the line has the serial number \"QX000009\""},
        {with({"--loss", "1"}), "bad value \"1\" for --loss"},
        {with({"--loss", "0.05x"}), "bad value \"0.05x\" for --loss"},
        {with({"--loss", "-0.1"}), "bad value \"-0.1\" for --loss"},
        {with({"--firmware-version", "2"}), "bad value \"2\" for --firmware-version"},
        {with({"--firmware-version", "256.0"}), "bad value \"256.0\" for --firmware-version"},
        {with({"--flash-dir", ""}), "bad value \"\" for --flash-dir"},
        {{"--address", "127.0.62.1", "--flash", flash, "--serial", "A,B"}, "one device, 2 serial numbers"},
        {{"--address", "127.0.62.1", "--flash", flash, "--serial", "a/b"},
         "\"a/b\" is not a serial number (1 to 32 letters, digits, '-' or '_')"},
        {{"--address", "127.0.62.1", "--flash", flash, "--fault-serial", "X1"},
         "the device's serial number is QX000001, not \"X1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult r = run_program(QX_DEVICESIM_PATH, c.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        // Only the first stderr line is compared. find_first_of gives the first CR or LF, or npos
        // when there is none, and then substr keeps the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find_first_of("\r\n")), std::string("qx-device-sim: ") + c.says)
            << r.err;
        // Both paths are checked after every case, so a refusal that still made the folder or the
        // file fails even when its message matches.
        EXPECT_FALSE(fs::exists(dir)) << "nothing made";
        EXPECT_FALSE(fs::exists(flash)) << "nothing made";
    }
}

#ifndef _WIN32
// Under Wine every loopback socket answers from 127.0.0.1, so the devices of a line cannot be told
// apart by their addresses: the line runs on Linux.
TEST(DeviceSimProgram, ALineServesEachDeviceFromOneProcess) {
    const TempDir scratch;
    const fs::path dir = scratch.path() / "line";
    DeviceSim sim(12, "127.0.62.1", dir,
                  {"--serial", "Press-1,Press-2", "--firmware-version", "2.7", "--quiet"});
    ASSERT_TRUE(sim.running()) << sim.output();
    EXPECT_NE(sim.output().find("qx-device-sim: 12 devices listening on 127.0.62.1 and on"),
              std::string::npos)
        << sim.output();
    qx::update::UdpSocket socket;
    // Binding to port 0 lets the system pick a free port, which is the one the answers come back
    // to.
    ASSERT_TRUE(socket.open({{127, 0, 0, 1}, 0}));
    const std::vector<std::uint8_t> identify =
        qx::update::encode_packet({static_cast<std::uint8_t>(qx::update::Command::Identify), 9, {}});
    for (std::uint8_t i = 0; i < 12; ++i)
        socket.send_to({{127, 0, 62, static_cast<std::uint8_t>(1 + i)}, 10000}, identify);
    std::vector<std::string> serials(12);
    std::vector<std::uint8_t> bytes;
    qx::update::Endpoint from;
    // Answers are collected until none arrives within 500 ms.
    while (socket.receive(bytes, from, std::chrono::milliseconds(500))) {
        qx::update::Packet p;
        ASSERT_EQ(qx::update::decode_packet(bytes, p), qx::update::DecodeError::None);
        const qx::Result<qx::update::Identity> id = qx::update::decode_identify_answer(p.payload);
        ASSERT_TRUE(id) << id.error();
        // The "2.7" given to --firmware-version comes back as 0x0207: 2 in the high byte, 7 in the
        // low byte.
        EXPECT_EQ(id->firmware_version, 0x0207);
        serials.at(from.address[3] - 1u) = id->serial;
    }
    const std::string said = sim.stop();
    for (std::size_t i = 0; i < 12; ++i) {
        // Given, or "QX" and the device's number in six digits.
        const std::string number = std::to_string(i + 1);
        // For example, i = 11 gives number "12", padded with four zeros to QX000012. The first two
        // indexes take the serial numbers passed with --serial.
        const std::string expected = i == 0   ? "Press-1"
                                     : i == 1 ? "Press-2"
                                              : "QX" + std::string(6 - number.size(), '0') + number;
        EXPECT_EQ(serials[i], expected) << i;
        // Each flash file, found through its device's serial number, is 524288 bytes.
        EXPECT_EQ(fs::file_size(dir / (expected + ".flash")), 524288u) << expected;
    }
    // The summary counts one Identify received and answered per device, with nothing dropped or
    // corrupted.
    EXPECT_NE(said.find("stopped; 12 packets received, 0 dropped, 0 answers corrupted, 12 answered"),
              std::string::npos)
        << said;
}
#endif

} // namespace
