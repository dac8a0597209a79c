// qxcfg job as a whole program: the job file for each option, and the refusals that write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/file_io.h"
#include "testkit/e2e_support.h"
#include "testkit/expected_job.h"

namespace {

namespace fs = std::filesystem;
using qx::test::configuration_operation;
using qx::test::firmware_operation;
using qx::test::job;
using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;

// Each option's job file is compared whole with the text the testkit's job, firmware_operation and
// configuration_operation build, so any change to the written XML shows here. The blank in "Plant
// 1" puts a space into every path the job names.
TEST(CliJob, WritesTheJobOfEachOptionWhole) {
    TempDir scratch;
    const fs::path exe = scratch.path() / "exe";
    const fs::path conf = scratch.path() / "PROJECTS" / "Plant 1";
    fs::create_directories(exe);
    fs::create_directories(conf / "bin"); // as the New step makes a configuration
    // The firmware path is expected in the form qx::path_text gives; the file itself is written
    // two lines below, so the options that load firmware find it.
    const std::string firmware = qx::path_text(exe / "MASTER" / "QXGW01K.sim");
    fs::create_directories(exe / "MASTER");
    qx::test::write_all(exe / "MASTER" / "QXGW01K.sim", "firmware");
    // bank.bin is never created: the job names it whether or not it exists.
    const std::string bank = qx::path_text(conf / "bin" / "bank.bin");
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    // With no options the job holds both operations. --no-read-back turns the second argument of
    // each operation from "1" to "0". Option 1 keeps only the firmware operation, with "1" as its
    // third argument. Option 2 keeps only the configuration operation.
    const Case cases[] = {
        {{}, job("10.1.2.3", firmware_operation(firmware, "1", "0") + configuration_operation(bank, "1"))},
        {{"--option", "0", "--no-read-back"},
         job("10.1.2.3", firmware_operation(firmware, "0", "0") + configuration_operation(bank, "0"))},
        {{"--option", "1"}, job("10.1.2.3", firmware_operation(firmware, "1", "1"))},
        {{"--option", "2", "--no-read-back"}, job("10.1.2.3", configuration_operation(bank, "0"))},
    };
    for (const Case& c : cases) {
        // Every case writes into the same exe folder, so each run replaces the last case's
        // Ethernet_Update.xml; comparing the whole file catches anything left over.
        std::vector<std::string> args{"job", conf.string(), "--ip", "10.1.2.3", "--exe-folder", exe.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The trace gives the argument count of the failing case.
        SCOPED_TRACE(args.size());
        const RunResult r = run_qxcfg(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // On success stdout is the written file's path and one newline, nothing more.
        EXPECT_EQ(r.out, qx::path_text(exe / "Ethernet_Update.xml") + "\n");
        EXPECT_EQ(read_all(exe / "Ethernet_Update.xml"), c.expected);
    }
}

// Each case must end non-zero, say something on stderr and leave no Ethernet_Update.xml. Usage
// faults exit 2; a configuration folder that does not exist exits 1.
TEST(CliJob, RefusesBadArgumentsAndWritesNothing) {
    TempDir scratch;
    const fs::path exe = scratch.path() / "exe";
    const fs::path conf = scratch.path() / "conf";
    fs::create_directories(exe);
    fs::create_directories(conf / "bin"); // as the New step makes a configuration
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::string c = conf.string();
    const std::string e = exe.string();
    // --ip must be exactly four dotted numbers 0..255, and each of these is refused: three or five
    // parts, a part over 255, an empty part, a letter, a sign, a blank before or after, an empty
    // or absent value. Option 3, an unknown option, and a missing or repeated folder are refused
    // as well.
    const Case cases[] = {
        {{"job", c, "--ip", "10.1.2", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1.2.300", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1.2.3.4", "--exe-folder", e}, 2},
        {{"job", c, "--ip", " 10.1.2.3", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1.2.3 ", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1..3", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1.2.x", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "+1.1.2.3", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "", "--exe-folder", e}, 2},
        {{"job", c, "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1.2.3", "--option", "3", "--exe-folder", e}, 2},
        {{"job", c, "--ip", "10.1.2.3", "--verbose", "--exe-folder", e}, 2},
        {{"job", "--ip", "10.1.2.3", "--exe-folder", e}, 2},
        {{"job", c, c, "--ip", "10.1.2.3", "--exe-folder", e}, 2},
        {{"job", (scratch.path() / "missing").string(), "--ip", "10.1.2.3", "--exe-folder", e}, 1},
    };
    for (const Case& k : cases) {
        // The third and fourth arguments, mostly --ip and its value, are what tell these cases
        // apart.
        SCOPED_TRACE(k.args[2] + " " + (k.args.size() > 3 ? k.args[3] : ""));
        const RunResult r = run_qxcfg(k.args);
        EXPECT_EQ(r.status, k.status) << r.err;
        EXPECT_FALSE(r.err.empty());
        // The check runs after every case, so a single run that wrote the file would also fail
        // each case after it.
        EXPECT_FALSE(fs::exists(exe / "Ethernet_Update.xml"));
    }
    // A folder that cannot take the file: the save's reason, exit 1.
    const RunResult r = run_qxcfg(
        {"job", c, "--ip", "10.1.2.3", "--option", "2", "--exe-folder", (scratch.path() / "none").string()});
    // Option 2 needs no firmware, so this failure can only come from saving into "none", which is
    // never created; stderr must name the target file.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ethernet_Update.xml"), std::string::npos) << r.err;
}

// Options 0 and 1 load the firmware of the folder's MASTER: without it the job is refused as Execute
// refuses it, naming the file, and nothing is written; option 2 needs none.
TEST(CliJob, RefusesAFirmwareOptionWithoutTheFirmware) {
    TempDir scratch;
    const fs::path exe = scratch.path() / "exe";
    const fs::path conf = scratch.path() / "conf";
    // MASTER exists in every case; only the firmware file inside it comes and goes.
    fs::create_directories(exe / "MASTER");
    fs::create_directories(conf / "bin");
    const fs::path firmware = exe / "MASTER" / "QXGW01K.sim";
    struct Case {
        const char* option;
        bool firmware_present;
        int status;
    };
    // Without the firmware, options 0 and 1 exit 2, the same status as a usage fault. With the
    // firmware, or with option 2, the run succeeds.
    const Case cases[] = {
        {"0", false, 2}, {"1", false, 2}, {"2", false, 0}, {"0", true, 0}, {"1", true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("--option ") + k.option + (k.firmware_present ? " with" : " without"));
        // Both files are cleared before each case so the previous case's state does not carry
        // over; fs::remove just returns false when a file is absent.
        fs::remove(exe / "Ethernet_Update.xml");
        fs::remove(firmware);
        if (k.firmware_present)
            qx::test::write_all(firmware, "firmware");
        const RunResult r = run_qxcfg(
            {"job", conf.string(), "--ip", "10.1.2.3", "--option", k.option, "--exe-folder", exe.string()});
        EXPECT_EQ(r.status, k.status) << r.err;
        // The job file must exist exactly when the run succeeded.
        EXPECT_EQ(fs::exists(exe / "Ethernet_Update.xml"), k.status == 0);
        if (k.status != 0) {
            // The message must name the firmware in path_text's form, and stdout stays empty
            // because no job path is printed.
            EXPECT_NE(r.err.find("The firmware file is missing: " + qx::path_text(firmware)),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

} // namespace
