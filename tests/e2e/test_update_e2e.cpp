// The whole road without the dialog: qxcfg compile, the configurator's job writer, Ethernet_Update
// --headless against qx-device-sim on loopback.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/update/device_map.h"
#include "core/update/device_state.h"
#include "core/update/job_file.h"
#include "testkit/image_test_support.h"
#include "testkit/update_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace qx::test;

// Short time-outs: loopback answers within a millisecond; a lost packet costs one time-out.
const std::vector<std::string> kFast{"--headless", "--timeout-ms",   "40", "--attempts",
                                     "8",          "--boot-wait-ms", "0"};

// Byte i is the low eight bits of i * 7 + i / 251; for i = 300 that is 2100 + 1 = 2101, giving
// byte 53. Because i / 251 grows by 1 or 2 over any 256 bytes, byte i + 256 never equals byte i. A
// shifted or repeated block therefore never compares equal to the image.
std::string firmware_bytes() {
    std::string bytes(20000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Every test gets a fresh scratch folder holding an executable folder with MASTER and
// PROJECTS/Plant. SetUp compiles Plant and keeps its bank.bin and the firmware in memory.
// write_job, update and the simulators then all work on these paths, and the simulator's flash,
// with the bank.bin it writes beside it, lives in scratch/device.
class UpdateE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // A name outside every ANSI code page's ASCII half: the job's path crosses the command line.
        exe = scratch.path() / qx::path_from_utf8("exe Señal");
        conf = exe / "PROJECTS" / "Plant";
        fs::create_directories(exe / "MASTER");
        qx::test::copy_test_configuration(conf);
        // Plant must compile first, because write_job points the job at this folder and the tests
        // compare the flash with its bin/bank.bin.
        const RunResult compiled = run_qxcfg({"compile", qx::path_text(conf)});
        ASSERT_EQ(compiled.status, 0) << compiled.err;
        bank = read_all(conf / "bin" / "bank.bin");
        // The compiled image is 35072 bytes, the same count the read-back progress lines name.
        ASSERT_EQ(bank.size(), 35072u);
        firmware = firmware_bytes();
        // The firmware is stored in MASTER as QXGW01K.sim, the file the job's firmware operation
        // reads. Deleting it later gives a job that names an unreadable file.
        write_all(exe / "MASTER" / "QXGW01K.sim", firmware);
        flash = scratch.path() / "device" / "flash.bin";
        // Only the folder is made here; the simulator creates the flash file and writes bank.bin
        // beside it.
        fs::create_directories(flash.parent_path());
    }

    // The job exactly as the Update Device dialog has the core write it.
    void write_job(const std::string& address, qx::UpdateOption option, bool read_back) {
        qx::UpdateJob job;
        job.device_address = address;
        job.option = option;
        job.read_back = read_back;
        job.Master_Folder = exe / "MASTER";
        job.Active_Conf_Folder = conf;
        ASSERT_TRUE(qx::Compile_XML_Parameter(job, exe));
    }

    // The extra arguments come after kFast and the job, so a test's own --timeout-ms or --attempts
    // follows the defaults.
    RunResult update(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = kFast;
        args.push_back("--job");
        args.push_back(qx::path_text(qx::job_file_path(exe)));
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(QX_UPDATER_PATH, args);
    }

    // The whole flash file is read on every call. A range running past the end comes back shorter,
    // and a start past the end throws.
    std::string flash_range(std::uint32_t start, std::size_t length) const {
        return read_all(flash).substr(start, length);
    }

    TempDir scratch;
    fs::path exe, conf, flash;
    std::string bank, firmware;
};

TEST_F(UpdateE2e, ConfigurationArrivesByteIdenticalThroughTheJobBesideTheUpdater) {
    // With no options the simulator prints its full report, which the checks on said read below.
    DeviceSim sim(flash, {});
    ASSERT_TRUE(sim.running());
    write_job(sim.address(), qx::UpdateOption::Configuration, true);
    // The updater finds the job beside its own executable, as the configurator starts it.
    const fs::path updater = exe / qx::kUpdaterProgramName;
    // Copied into exe, the updater runs with no --job and has to find the job written there.
    fs::copy_file(QX_UPDATER_PATH, updater);
    const RunResult r = run_program(qx::path_text(updater), {"--headless", "--timeout-ms", "40", "--attempts",
                                                             "8", "--boot-wait-ms", "0"});
    const std::string said = sim.stop();
    ASSERT_EQ(r.status, 0) << r.out << r.err << said;
    EXPECT_NE(r.out.find("[1/1] Configuration: Reading back 35072 of 35072 bytes"), std::string::npos)
        << r.out;
    // bank.bin beside the flash appears only for a verified configuration, and the flash holds the
    // same bytes from 0x60000.
    EXPECT_EQ(read_all(flash.parent_path() / "bank.bin"), bank);
    EXPECT_EQ(flash_range(0x60000, bank.size()), bank);
    EXPECT_NE(said.find("Verdict: valid configuration image"), std::string::npos) << said;
    EXPECT_NE(said.find("Request count:            3"), std::string::npos) << said;
    EXPECT_NE(said.find("boot loader started the application"), std::string::npos) << said;
}

// Three options, each run with and without read-back, make six runs. flash and bank.bin are
// removed before each run, so no run can pass on what the previous one left.
TEST_F(UpdateE2e, EachOptionWithAndWithoutReadBack) {
    struct Case {
        qx::UpdateOption option;
        bool firmware;
        bool configuration;
    };
    const Case cases[] = {
        {qx::UpdateOption::FirmwareAndConfiguration, true, true},
        {qx::UpdateOption::Firmware, true, false},
        {qx::UpdateOption::Configuration, false, true},
    };
    for (const Case& c : cases) {
        for (const bool read_back : {false, true}) {
            const std::string what =
                std::to_string(static_cast<int>(c.option)) + (read_back ? " read back" : "");
            fs::remove(flash);
            fs::remove(flash.parent_path() / "bank.bin");
            DeviceSim sim(flash, {"--quiet"});
            ASSERT_TRUE(sim.running());
            write_job(sim.address(), c.option, read_back);
            const RunResult r = update();
            const std::string said = sim.stop();
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out << r.err << said;
            EXPECT_EQ(r.out.find("Reading back") != std::string::npos, read_back) << what << "\n" << r.out;
            // The firmware is compared from 0x8000 and the configuration from 0x60000. Each must
            // match exactly when its option includes it and must not match otherwise.
            EXPECT_EQ(flash_range(0x8000, firmware.size()) == firmware, c.firmware) << what;
            EXPECT_EQ(flash_range(0x60000, bank.size()) == bank, c.configuration) << what;
            EXPECT_EQ(fs::exists(flash.parent_path() / "bank.bin"), c.configuration) << what;
            // The firmware is startable only through its CSS, which only the firmware operation writes.
            EXPECT_EQ(r.out.find("Firmware: Writing CSS") != std::string::npos, c.firmware) << what;
        }
    }
}

TEST_F(UpdateE2e, LossesDamageAndDelaysAreOvercome) {
    const std::vector<std::vector<std::string>> faults = {
        {"--drop-every", "5"}, {"--corrupt-every", "4"}, {"--delay-ms", "3"}};
    // Each fault gets a fresh flash and a run with both operations and read-back, so firmware,
    // configuration and read-back all meet the fault.
    for (const auto& fault : faults) {
        fs::remove(flash);
        std::vector<std::string> options = fault;
        options.push_back("--quiet");
        DeviceSim sim(flash, options);
        ASSERT_TRUE(sim.running());
        write_job(sim.address(), qx::UpdateOption::FirmwareAndConfiguration, true);
        const RunResult r = update();
        const std::string said = sim.stop();
        ASSERT_EQ(r.status, 0) << fault[0] << "\n" << r.out << r.err << said;
        EXPECT_EQ(flash_range(0x60000, bank.size()), bank) << fault[0];
        EXPECT_EQ(flash_range(0x8000, firmware.size()), firmware) << fault[0];
        // For dropping and corrupting, the summary must not report zero of both, which shows the
        // fault actually fired. A delay drops and corrupts nothing, so it is left out of this
        // check.
        if (fault[0] != "--delay-ms") {
            EXPECT_EQ(said.find(" 0 dropped, 0 answers corrupted"), std::string::npos) << said;
        }
    }
}

TEST_F(UpdateE2e, ADeviceStoppingHalfwayIsNoAnswerAndTheNextRunResumes) {
    {
        // The block ends this simulator before the second one is made on the same flash file, and
        // that file keeps the half-written configuration.
        DeviceSim sim(flash, {"--stop-after", "20"}); // partway through the data
        ASSERT_TRUE(sim.running());
        write_job(sim.address(), qx::UpdateOption::Configuration, true);
        // Three attempts of 30 ms end the run soon after the device stops answering. They are
        // given after kFast's values.
        const RunResult r = update({"--timeout-ms", "30", "--attempts", "3"});
        sim.stop();
        // Exit code 3 is the no-answer failure, as in NoDeviceIsNoAnswer. No bank.bin is written
        // and the configuration area does not hold the image.
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_NE(r.err.find("failed (no answer)"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(flash.parent_path() / "bank.bin"));
        EXPECT_FALSE(flash_range(0x60000, bank.size()) == bank);
    }
    DeviceSim again(flash, {});
    ASSERT_TRUE(again.running());
    write_job(again.address(), qx::UpdateOption::Configuration, true);
    const RunResult r = update();
    again.stop();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The second run reports resuming at an address over the data already on the flash, and still
    // ends with a verified bank.bin.
    EXPECT_NE(r.out.find("resuming at 0x"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(flash.parent_path() / "bank.bin"), bank);
}

#ifndef _WIN32
// A line of devices in one simulator (on 127.0.62.16 and on; Linux only, as under Wine every loopback
// socket answers from 127.0.0.1): each configuration lands in its own device's files, and a device
// whose configuration gives it a loopback address restarts there.
TEST_F(UpdateE2e, ALineTakesEachConfigurationIntoItsOwnDevice) {
    // The line keeps each device's flash and bank file in this folder.
    const fs::path line = scratch.path() / "line";
    // A second configuration whose converter lives on loopback.
    const fs::path moved_conf = qx::test::copy_test_configuration(exe / "PROJECTS" / "Moved");
    std::string pargen = read_all(moved_conf / "ParGen.xml");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<TCP_IP_1>10<", "<TCP_IP_1>127<"},
                                   {"<TCP_IP_2>1<", "<TCP_IP_2>0<"},
                                   {"<TCP_IP_3>2<", "<TCP_IP_3>62<"},
                                   {"<TCP_IP_4>3<", "<TCP_IP_4>40<"}}) {
        ASSERT_NE(pargen.find(from), std::string::npos) << from;
        pargen.replace(pargen.find(from), from.size(), to);
    }
    write_all(moved_conf / "ParGen.xml", pargen);
    // Moved is compiled after the edit, so its bank.bin carries the loopback address and differs
    // from Plant's.
    ASSERT_EQ(run_qxcfg({"compile", qx::path_text(moved_conf)}).status, 0);
    const std::string moved_bank = read_all(moved_conf / "bin" / "bank.bin");
    // Writes a configuration-only job with read-back for the given folder and address, then runs
    // the updater. EXPECT is used rather than ASSERT because the lambda returns a value.
    const auto load = [&](const fs::path& folder, const std::string& address) {
        qx::UpdateJob job;
        job.device_address = address;
        job.option = qx::UpdateOption::Configuration;
        job.read_back = true;
        job.Master_Folder = exe / "MASTER";
        job.Active_Conf_Folder = folder;
        EXPECT_TRUE(qx::Compile_XML_Parameter(job, exe));
        return update();
    };

    DeviceSim sim(3, "127.0.62.16", line, {});
    ASSERT_TRUE(sim.running()) << sim.output();
    RunResult r = load(conf, "127.0.62.17");
    ASSERT_EQ(r.status, 0) << r.out << r.err << sim.output();
    r = load(moved_conf, "127.0.62.18");
    ASSERT_EQ(r.status, 0) << r.out << r.err << sim.output();
    // Once its boot loader has let GoToApp go, the third device answers at its new address only.
    const std::string restarted =
        "QX000003 127.0.62.40: restarted at 127.0.62.40, its configuration's address (was 127.0.62.18)";
    // Polls the simulator's output every 20 ms, for up to five seconds, until the restart is
    // reported. The third load goes to .40 and can only reach the device once it listens there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim.output().find(restarted) == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r = load(moved_conf, "127.0.62.40");
    const std::string said = sim.stop();
    ASSERT_EQ(r.status, 0) << r.out << r.err << said;

    // In a line, each bank file starts with its device's serial number, and no plain bank.bin is
    // made.
    EXPECT_EQ(read_all(line / "QX000002.bank.bin"), bank);
    EXPECT_EQ(read_all(line / "QX000003.bank.bin"), moved_bank);
    EXPECT_FALSE(fs::exists(line / "QX000001.bank.bin"));
    EXPECT_FALSE(fs::exists(line / "bank.bin"));
    EXPECT_EQ(read_all(line / "QX000002.flash").substr(0x60000, bank.size()), bank);
    for (const std::string& line_said :
         {std::string("qx-device-sim: QX000002 127.0.62.17: configuration verified at 0x60000, 35072 bytes"),
          std::string(
              "qx-device-sim: QX000002 127.0.62.17: stays at 127.0.62.17: its configuration's address "
              "10.1.2.3 lies outside 127.0.0.0/8"),
          "qx-device-sim: " + restarted,
          std::string("qx-device-sim: QX000003 127.0.62.40: configuration verified at 0x60000, 35072 bytes")})
        EXPECT_NE(said.find(line_said), std::string::npos) << line_said << "\n" << said;
}
#endif

// Protection refusals end with exit code 4 before any write, so the whole configuration area stays
// 0xFF. A stuck bit at 0x60010 lets the write happen but fails the verify with exit code 5. No
// case leaves a bank.bin.
TEST_F(UpdateE2e, RefusalsAndMismatchHaveTheirExitCodesAndWriteNothing) {
    struct Case {
        std::vector<std::string> sim_options;
        int exit_code;
        const char* message;
        bool nothing_written;
    };
    const Case cases[] = {
        {{"--refuse-protection"}, 4, "refused the protection code", true},
        {{"--protection-code", "0x33"}, 4, "refused the protection code", true},
        {{"--stuck-bit", "0x60010"}, 5, "failed (verify mismatch)", false},
    };
    for (const Case& c : cases) {
        // The flash is removed for each case, so the 0xFF check sees only this run's effect.
        fs::remove(flash);
        DeviceSim sim(flash, c.sim_options);
        ASSERT_TRUE(sim.running());
        write_job(sim.address(), qx::UpdateOption::Configuration, true);
        const RunResult r = update();
        sim.stop();
        EXPECT_EQ(r.status, c.exit_code) << c.sim_options[0] << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(flash.parent_path() / "bank.bin"));
        if (c.nothing_written) {
            EXPECT_EQ(flash_range(0x60000, qx::update::kConfigurationArea.size),
                      std::string(qx::update::kConfigurationArea.size, '\xFF'));
        }
    }
}

// A configuration whose CRC-32 matches but which the device's own checks refuse (a request of function
// code 0): exit code 10 with the reason, no bank.bin, and the device refuses it again on every load;
// the state file says the device stays in its boot loader without a valid configuration.
TEST_F(UpdateE2e, AConfigurationTheDeviceRefusesIsItsOwnFailureAndIsRefusedEachTime) {
    // The job's bank.bin is replaced by one in which request #2 has function code 0, as the
    // expected messages name.
    write_all(conf / "bin" / "bank.bin", qx::test::with_function_code(bank, 2, 0));
    const fs::path state = scratch.path() / "state.txt";
    // The flash is kept across both runs, so the second run shows a device that already refused
    // the image refusing it again. The state file is removed first so each run's report is its
    // own.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(state);
        DeviceSim sim(flash, {});
        ASSERT_TRUE(sim.running());
        write_job(sim.address(), qx::UpdateOption::FirmwareAndConfiguration, true);
        const RunResult r = update({"--state-file", qx::path_text(state)});
        const std::string said = sim.stop();
        EXPECT_EQ(r.status, 10) << r.out << r.err << said;
        EXPECT_NE(r.err.find("failed (configuration image refused by the device): Operation 2 of 2 "
                             "(Configuration): Commit: the device refused the configuration image: request #"
                             "2: function code 0 is not a function the converter serves; it now holds no "
                             "valid configuration."),
                  std::string::npos)
            << r.err;
        // A refused configuration is never read back.
        EXPECT_EQ(r.out.find("Configuration: Reading back"), std::string::npos) << r.out;
        EXPECT_NE(
            said.find("(request #2: function code 0 is not a function the converter serves): the device "
                      "refused the configuration image"),
            std::string::npos)
            << said;
        EXPECT_EQ(said.find("configuration verified"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(flash.parent_path() / "bank.bin"));
        const std::optional<qx::update::StateReport> left = qx::update::parse_state_file(read_all(state));
        ASSERT_TRUE(left) << read_all(state);
        EXPECT_EQ(left->result, 10);
        // The firmware write succeeded and the configuration was refused, leaving the device in
        // its boot loader with firmware Valid and configuration Refused.
        EXPECT_EQ(left->state,
                  (qx::update::DeviceState{qx::update::DeviceProgram::BootLoader,
                                           qx::update::BankState::Valid, qx::update::BankState::Refused}));
    }
    // The good image is taken afterwards: it was the image, not the device.
    write_all(conf / "bin" / "bank.bin", bank);
    // The same flash then takes the good image at the first attempt.
    DeviceSim sim(flash, {"--quiet"});
    ASSERT_TRUE(sim.running());
    write_job(sim.address(), qx::UpdateOption::Configuration, true);
    const RunResult r = update();
    sim.stop();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_all(flash.parent_path() / "bank.bin"), bank);
}

// The state file tells how far a run got, also through the environment variable the configurator
// sets; a cancel-free failure before anything was sent leaves every bank unchanged.
TEST_F(UpdateE2e, TheStateFileTellsWhatARunLeftTheDeviceIn) {
    const fs::path state = scratch.path() / "state.txt";
    {
        DeviceSim sim(flash, {"--stop-after", "20"}); // partway through the configuration's data
        ASSERT_TRUE(sim.running());
        write_job(sim.address(), qx::UpdateOption::Configuration, true);
        const RunResult r =
            update({"--timeout-ms", "30", "--attempts", "3", "--state-file", qx::path_text(state)});
        sim.stop();
        EXPECT_EQ(r.status, 3) << r.err;
        const auto left = qx::update::parse_state_file(read_all(state));
        ASSERT_TRUE(left) << read_all(state);
        EXPECT_EQ(left->result, 3);
        // Stopping during the configuration's data leaves the firmware unchanged and the
        // configuration half written.
        EXPECT_EQ(left->state, (qx::update::DeviceState{qx::update::DeviceProgram::BootLoader,
                                                        qx::update::BankState::Unchanged,
                                                        qx::update::BankState::HalfWritten}));
    }
#ifndef _WIN32
    fs::remove(state);
    // Nobody listens at this address. The state file is named only through QX_UPDATE_STATE_FILE,
    // passed as a prefix to the command with its path in single quotes.
    write_job("127.254.253.252", qx::UpdateOption::Configuration, false);
    const RunResult r = run_program(QX_UPDATER_PATH,
                                    {"--headless", "--timeout-ms", "20", "--attempts", "1", "--job",
                                     qx::path_text(qx::job_file_path(exe))},
                                    "QX_UPDATE_STATE_FILE='" + qx::path_text(state) + "' ");
    EXPECT_EQ(r.status, 3) << r.err;
    // The device was never reached, so its program is reported as unknown and both banks as
    // unchanged.
    EXPECT_EQ(read_all(state), "Ethernet_Update state 1\ndevice=unknown\nfirmware=unchanged\n"
                               "configuration=unchanged\nresult=3\n");
#endif
}

TEST_F(UpdateE2e, TheProgressWindowRunsTheJobAndClosesBySelfOnSuccess) {
    DeviceSim sim(flash, {"--quiet"});
    ASSERT_TRUE(sim.running());
    write_job(sim.address(), qx::UpdateOption::Configuration, true);
#ifndef _WIN32
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1); // Wine passes no QT_ variable on: a display is used there
#endif
    // Without --headless the progress window runs, and status 0 shows it ended by itself after
    // success.
    const RunResult r =
        run_program(QX_UPDATER_PATH, {"--timeout-ms", "40", "--attempts", "8", "--boot-wait-ms", "0", "--job",
                                      qx::path_text(qx::job_file_path(exe))});
    sim.stop();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_all(flash.parent_path() / "bank.bin"), bank);
}

TEST_F(UpdateE2e, NoDeviceIsNoAnswer) {
    // A loopback address nobody listens on.
    write_job("127.254.253.252", qx::UpdateOption::Configuration, false);
    // Two attempts of 20 ms each are made, and the message counts them and names port 10000 and
    // GoToBoot.
    const RunResult r = update({"--timeout-ms", "20", "--attempts", "2"});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("no answer from 127.254.253.252:10000 to GoToBoot after 2 attempts"),
              std::string::npos)
        << r.err;
}

TEST_F(UpdateE2e, ABadJobIsRefusedBeforeAnythingIsSent) {
    DeviceSim sim(flash, {});
    ASSERT_TRUE(sim.running());
    write_job(sim.address(), qx::UpdateOption::FirmwareAndConfiguration, true);
    // The job was valid when written; deleting the firmware afterwards makes it name a file that
    // cannot be read.
    fs::remove(exe / "MASTER" / "QXGW01K.sim");
    const RunResult r = update();
    const std::string said = sim.stop();
    EXPECT_EQ(r.status, 7) << r.out << r.err; // a file of the job is missing
    EXPECT_NE(r.err.find("Operations/Operation[1]/Ope_FileName names a file that cannot be read"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("QXGW01K.sim"), std::string::npos) << r.err;
#ifdef _WIN32
    // Ended without a word of its own there (update_e2e_support.h): it said where it listens, and
    // nothing of a packet.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
#else
    // The simulator received no packet: the job was refused before anything was sent.
    EXPECT_NE(said.find("stopped; 0 packets received"), std::string::npos) << said;
#endif

    // No job beside the program at all.
    const RunResult none =
        run_program(QX_UPDATER_PATH, {"--headless", "--job", qx::path_text(exe / "absent.xml")});
    // A job file that does not exist ends with exit code 2, and the message names the file.
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("absent.xml"), std::string::npos) << none.err;

    // A job that cannot be used as written.
    write_all(exe / "MASTER" / "QXGW01K.sim", firmware);
    std::string job = read_all(qx::job_file_path(exe));
    // Replaces "<Version>1000<", 14 characters (9 + 4 + 1), with "<Version>9<". The job still
    // reads but cannot be used, which also ends with exit code 2.
    job.replace(job.find("<Version>1000<"), 14, "<Version>9<");
    write_all(qx::job_file_path(exe), job);
    const RunResult bad = update();
    EXPECT_EQ(bad.status, 2) << bad.err;
}

// Started by the configurator, the window closes by itself after a failure too (the configurator
// shows the outcome); started by hand, it waits for the user.
TEST_F(UpdateE2e, TheWindowClosesBySelfAfterAFailureWhenAsked) {
    // With the firmware deleted, the run fails with exit code 7, as in
    // ABadJobIsRefusedBeforeAnythingIsSent.
    write_job("127.254.253.252", qx::UpdateOption::FirmwareAndConfiguration, true);
    fs::remove(exe / "MASTER" / "QXGW01K.sim");
#ifndef _WIN32
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QX_UPDATE_CLOSE_AFTER_MS");
#endif
    const std::vector<std::string> args{"--close-after-seconds", "1", "--job",
                                        qx::path_text(qx::job_file_path(exe))};
    // The time is measured around the whole run: at least the one second asked for, and well under
    // the 20 s bound.
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run_program(QX_UPDATER_PATH, args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 7) << r.out << r.err;
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::seconds(20));
#ifndef _WIN32
    // Without the switch the failure stays shown: still open when `timeout` ends it.
    const RunResult alone =
        run_program(QX_UPDATER_PATH, {"--job", qx::path_text(qx::job_file_path(exe))}, "timeout 3 ");
    // timeout exits with 124 when it ends the program, which shows the window was still open after
    // three seconds.
    EXPECT_EQ(alone.status, 124) << alone.err;
#endif
    // 601 is refused with exit code 1, even though no --job is given.
    const RunResult bad = run_program(QX_UPDATER_PATH, {"--headless", "--close-after-seconds", "601"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad value for --close-after-seconds: 601"), std::string::npos) << bad.err;
}

} // namespace

namespace {

using namespace qx::test;

// After an update, reading the configuration back gives the compiled bank.bin byte for byte, on a
// clean and on a lossy device, headless and through the window; the job's bank.bin is not needed.
TEST_F(UpdateE2e, ReadingTheConfigurationBackGivesTheCompiledImage) {
    struct Case {
        std::vector<std::string> sim_options;
        bool window;
    };
    const Case cases[] = {
        {{}, false},
        {{"--drop-every", "5", "--quiet"}, false},
        {{"--corrupt-every", "4", "--quiet"}, false},
        {{"--quiet"}, true},
    };
    // bank.bin is rewritten before each update and removed before each read, so the read has to
    // come from the device alone.
    const fs::path job_bank = conf / "bin" / "bank.bin";
    const fs::path out = scratch.path() / "read back.bin";
    for (const Case& c : cases) {
        const std::string what = c.sim_options.empty() ? "clean" : c.sim_options[0];
        SCOPED_TRACE(what + (c.window ? " window" : ""));
        fs::remove(flash);
        fs::remove(out);
        write_all(job_bank, bank);
        DeviceSim sim(flash, c.sim_options);
        ASSERT_TRUE(sim.running());
        // The update runs without read-back, so the only read-back is the read under test.
        write_job(sim.address(), qx::UpdateOption::Configuration, false);
        const RunResult updated = update();
        ASSERT_EQ(updated.status, 0) << updated.out << updated.err;
        fs::remove(job_bank);
        RunResult r;
        if (c.window) {
#ifndef _WIN32
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
            // --close-after-seconds 0 lets the window close once the read ends, without a wait.
            r = run_program(QX_UPDATER_PATH,
                            {"--timeout-ms", "40", "--attempts", "8", "--boot-wait-ms", "0", "--job",
                             qx::path_text(qx::job_file_path(exe)), "--read-configuration",
                             qx::path_text(out), "--close-after-seconds", "0"});
        } else {
            r = update({"--read-configuration", qx::path_text(out)});
        }
        const std::string said = sim.stop();
        ASSERT_EQ(r.status, 0) << r.out << r.err << said;
        EXPECT_EQ(read_all(out), bank);
        if (!c.window) {
            EXPECT_NE(r.out.find("[1/1] Configuration: Reading 35072 of 35072 bytes"), std::string::npos)
                << r.out;
        }
        if (c.sim_options.empty()) {
            // Read only: the device verified one configuration, the update's, and went back to its
            // application after both runs.
            const auto count = [&](const std::string& text) {
                // Counts occurrences, stepping one character past each match.
                std::size_t n = 0;
                for (auto at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
                    ++n;
                return n;
            };
            EXPECT_EQ(count("configuration verified"), 1u) << said;
            EXPECT_EQ(count("boot loader started the application"), 2u) << said;
        }
    }
}

// A failed read leaves FILE as it was, or does not create it.
TEST_F(UpdateE2e, AFailedReadWritesNoFile) {
    struct Case {
        const char* what;
        std::vector<std::string> sim_options;
        bool configured;
        qx::UpdateOption option;
        int exit_code;
        const char* message;
    };
    // A device never configured gives 8, a refused protection code gives 4, and a Firmware-only
    // job gives 2 even though the device was configured first.
    const Case cases[] = {
        {"never configured", {}, false, qx::UpdateOption::Configuration, 8, "holds no valid configuration"},
        {"protection refused",
         {"--refuse-protection"},
         false,
         qx::UpdateOption::Configuration,
         4,
         "refused the protection code"},
        {"no configuration operation", {}, true, qx::UpdateOption::Firmware, 2, "no configuration operation"},
    };
    const fs::path out = scratch.path() / "kept.bin";
    for (const Case& c : cases) {
        // Each case runs once with no file and once with a file holding "an earlier read".
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (existing ? ", existing file" : ""));
            fs::remove(flash);
            fs::remove(out);
            if (existing)
                write_all(out, "an earlier read");
            DeviceSim sim(flash, c.sim_options);
            ASSERT_TRUE(sim.running());
            if (c.configured) {
                write_job(sim.address(), qx::UpdateOption::Configuration, false);
                ASSERT_EQ(update().status, 0);
            }
            write_job(sim.address(), c.option, false);
            const RunResult r = update({"--read-configuration", qx::path_text(out)});
            sim.stop();
            EXPECT_EQ(r.status, c.exit_code) << r.out << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(fs::exists(out), existing);
            if (existing) {
                EXPECT_EQ(read_all(out), "an earlier read");
            }
            // Nothing left behind beside it either.
            std::size_t files = 0;
            // Counts regular files directly in scratch. The flash sits in device/ and the job
            // under exe, so only the kept file may be there, and any file left beside it raises
            // the count.
            for (const auto& entry : fs::directory_iterator(scratch.path()))
                files += entry.is_regular_file() ? 1 : 0;
            EXPECT_EQ(files, existing ? 1u : 0u);
        }
    }
}

} // namespace
