// qxcfg discover against the device simulator's line on 127.0.60.0/24 and a firmware without
// Identify on 127.0.59.0/24. (Its usage errors are in test_cli_usage.cpp.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/update/crc32.h"
#include "core/update/job_file.h"
#include "core/update/job_reader.h"
#include "core/update/udp_socket.h"
#include "core/update/update_protocol.h"
#include "testkit/json_checker.h"
#include "testkit/update_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace qx::test;

#ifndef _WIN32
// Under Wine every loopback socket answers from 127.0.0.1, so answers cannot be told apart by their
// address: discovery over loopback runs on Linux.

std::vector<std::string> lines_of(const std::string& text) {
    // getline splits on '\n' and drops the separators; a final line without '\n' is still kept.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// "QX" and the device's number in six digits, as the simulator names the devices of a line.
std::string line_serial(std::size_t number) {
    // For 7 the digits are "7", padded with five zeros: "QX000007".
    const std::string digits = std::to_string(number);
    return "QX" + std::string(6 - digits.size(), '0') + digits;
}

TEST(CliDiscover, ALineWithLostAnswersIsFoundWholeInAddressOrder) {
    constexpr std::size_t kUnits = 40;
    const TempDir scratch;
    DeviceSim sim(kUnits, "127.0.60.1", scratch.path() / "line", {"--loss", "0.05", "--quiet"});
    ASSERT_TRUE(sim.running()) << sim.output();
    // Stays empty when the updater path is not built in. Then every unit, the third included, is
    // checked as not configured.
    std::string loaded_crc;
#ifdef QX_UPDATER_PATH
    // The third unit with a configuration, loaded the way the configurator loads one.
    const fs::path exe = scratch.path() / "exe";
    const fs::path conf = copy_test_configuration(exe / "PROJECTS" / "Plant");
    ASSERT_EQ(run_qxcfg({"compile", qx::path_text(conf)}).status, 0);
    const std::string bank = read_all(conf / "bin" / "bank.bin");
    qx::UpdateJob job;
    job.device_address = "127.0.60.3";
    job.option = qx::UpdateOption::Configuration;
    job.read_back = false;
    job.Master_Folder = exe / "MASTER";
    job.Active_Conf_Folder = conf;
    ASSERT_TRUE(qx::Compile_XML_Parameter(job, exe));
    const RunResult loaded =
        run_program(QX_UPDATER_PATH, {"--headless", "--timeout-ms", "100", "--attempts", "10",
                                      "--boot-wait-ms", "0", "--job", qx::path_text(qx::job_file_path(exe))});
    ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    // %08X gives eight upper-case hex digits, zero-padded, matching the image CRC as discover
    // prints it; 12 bytes leave room for the terminator.
    char crc[12];
    std::snprintf(
        crc, sizeof crc, "%08X",
        static_cast<unsigned>(qx::update::crc32(std::vector<std::uint8_t>(bank.begin(), bank.end()))));
    loaded_crc = crc;
#endif

    // A /24 spans 256 addresses, the count the summary on standard error reports.
    const RunResult r = run_qxcfg({"discover", "127.0.60.0/24"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), kUnits) << r.out;
    for (std::size_t i = 0; i < kUnits; ++i) {
        const std::string address = "127.0.60." + std::to_string(i + 1);
        SCOPED_TRACE(address);
        EXPECT_EQ(lines[i].rfind(address + std::string(17 - address.size(), ' ') + line_serial(i + 1) +
                                     "  02-51-58-00-00-",
                                 0),
                  0u)
            << lines[i];
        if (i == 2 && !loaded_crc.empty()) {
            EXPECT_NE(lines[i].find("  in application  image " + loaded_crc +
                                    "  IP 10.1.2.3  mask 255.255.0.0  gateway 10.1.0.254  DNet_ID 12"),
                      std::string::npos)
                << lines[i];
        } else {
            EXPECT_NE(lines[i].find("firmware 1.00  boot loader 1.00  in application  not configured"),
                      std::string::npos)
                << lines[i];
        }
    }
    EXPECT_NE(r.err.find("qxcfg discover: 40 units of 256 addresses in "), std::string::npos) << r.err;

    // The same units, given as a range. The simulator is stopped right after, so its own output
    // can be searched for lost answers.
    const RunResult j = run_qxcfg({"discover", "127.0.60.1-127.0.60.40", "--json"});
    const std::string said = sim.stop();
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_TRUE(JsonChecker(j.out).valid()) << j.out;
    std::size_t objects = 0;
    // Counts one JSON object per unit by finding each address key. ++at moves past the last match
    // so the next search cannot find it again.
    for (std::size_t at = 0; (at = j.out.find("{\"address\":\"127.0.60.", at)) != std::string::npos; ++at)
        ++objects;
    EXPECT_EQ(objects, kUnits) << j.out;
    // Unit 40 has serial QX000040 and a MAC ending in 28, which is 40 in hex. Being unconfigured,
    // it reports CRC 00000000 and empty settings.
    EXPECT_NE(
        j.out.find(
            R"({"address":"127.0.60.40","serial":"QX000040","mac":"02-51-58-00-00-28","firmware":"1.00","boot_loader":"1.00","program":"application","configured":false,"image_crc":"00000000","settings":{}})"),
        std::string::npos)
        << j.out;
    // The line did lose answers: the rounds made up for them.
    EXPECT_NE(said.find(" answers lost"), std::string::npos) << said;
}

// An old firmware: answers everything on the application port with BadRequest, as a device answers
// a request it does not know.
class OldFirmware {
public:
    // Binds the given address on port 10000. The thread starts only when that succeeded, and
    // running() reports the same result.
    explicit OldFirmware(qx::update::Ipv4 address) {
        opened_ = socket_.open({address, 10000});
        if (opened_)
            thread_ = std::thread([this] {
                std::vector<std::uint8_t> bytes;
                qx::update::Endpoint from;
                // receive waits at most 20 ms, so the loop sees stop_ within about that time after
                // the destructor sets it.
                while (!stop_)
                    if (socket_.receive(bytes, from, std::chrono::milliseconds(20))) {
                        qx::update::Packet p;
                        // Packets that do not decode get no answer. Each decoded one is answered
                        // with its own type plus kAnswerFlag, its own sequence and a BadRequest
                        // status.
                        if (qx::update::decode_packet(bytes, p) == qx::update::DecodeError::None)
                            socket_.send_to(
                                from,
                                qx::update::encode_packet(
                                    {static_cast<std::uint8_t>(p.type | qx::update::kAnswerFlag), p.sequence,
                                     qx::update::encode(
                                         qx::update::Answer{qx::update::AnswerStatus::BadRequest, {}})}));
                    }
            });
    }
    ~OldFirmware() {
        // stop_ must be set before the join; otherwise the thread keeps looping and join never
        // returns.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool running() const { return bool(opened_); }

private:
    qx::update::UdpSocket socket_;
    // Result of opening the socket; its bool value tells whether the bind worked.
    qx::Status opened_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(CliDiscover, NoUnitOrOnlyAFirmwareWithoutIdentifyIsExitOne) {
    const OldFirmware old({127, 0, 59, 5});
    ASSERT_TRUE(old.running());
    struct Case {
        std::vector<std::string> args;
        const char* out;
        std::vector<std::string> err;
    };
    const Case cases[] = {
        {{"discover", "127.0.59.16/28", "--timeout-ms", "200"},
         "",
         {"qxcfg discover: 0 units of 16 addresses in "}},
        {{"discover", "127.0.59.16/28", "--timeout-ms", "200", "--json"},
         "[]\n",
         {"0 units of 16 addresses"}},
        {{"discover", "127.0.59.1-127.0.59.8", "--timeout-ms", "200"},
         "",
         {"qxcfg discover: 127.0.59.5 answered, but the Identify answer is refused: status 1: the device did "
          "not "
          "understand the request\n",
          "qxcfg discover: 0 units of 8 addresses in "}},
        {{"discover", "127.0.59.5"}, "", {"0 units of 1 address in "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run_qxcfg(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, c.out);
        for (const std::string& text : c.err)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        // Two arguments is the single-address case, which runs without --timeout-ms.
        if (c.args.size() == 2) {
            // Asked once and answered: no need to wait for the default time-out.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        }
    }
}
#endif

} // namespace
