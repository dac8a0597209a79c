/*
 * Checks how an update request becomes a job file and an updater command line.
 * Compile_XML_Parameter writes the text of job_file_text to Ethernet_Update.xml in a given folder,
 * with firmware and configuration operations chosen by UpdateOption and paths in the platform's
 * separator. updater_call picks which folder's updater to run and adds --job only when it runs
 * from the program folder; read_configuration_call always names its job and the image to read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common/file_io.h"
#include "core/update/job_file.h"
#include "testkit/expected_job.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;

using qx::test::configuration_operation;
using qx::test::firmware_operation;
using qx::test::job;

namespace {

TEST(JobFile, EachOptionWritesItsOperationsWhole) {
    qx::test::TempDir dir;
    const fs::path master = dir.path() / "MASTER";
    const fs::path conf = dir.path() / "PROJECTS" / "Plant 1";
    // Written with the platform's separator.
    const std::string firmware = qx::path_text(master / "QXGW01K.sim");
    const std::string bank = qx::path_text(conf / "bin" / "bank.bin");

    struct Case {
        qx::UpdateOption option;
        bool read_back;
        std::string expected;
    };
    // Each operation's second argument follows read_back; the firmware operation's last argument
    // is "0" when a configuration operation follows and "1" when it stands alone.
    const Case cases[] = {
        {qx::UpdateOption::FirmwareAndConfiguration, true,
         job("10.1.2.3", firmware_operation(firmware, "1", "0") + configuration_operation(bank, "1"))},
        {qx::UpdateOption::Firmware, true, job("10.1.2.3", firmware_operation(firmware, "1", "1"))},
        {qx::UpdateOption::Configuration, true, job("10.1.2.3", configuration_operation(bank, "1"))},
        {qx::UpdateOption::FirmwareAndConfiguration, false,
         job("10.1.2.3", firmware_operation(firmware, "0", "0") + configuration_operation(bank, "0"))},
        {qx::UpdateOption::Firmware, false, job("10.1.2.3", firmware_operation(firmware, "0", "1"))},
        {qx::UpdateOption::Configuration, false, job("10.1.2.3", configuration_operation(bank, "0"))},
    };
    for (const Case& c : cases) {
        // A distinct trace value for each option and read-back pair.
        SCOPED_TRACE(static_cast<int>(c.option) * 10 + c.read_back);
        const qx::UpdateJob j{"10.1.2.3", c.option, c.read_back, master, conf};
        const qx::Status s = qx::Compile_XML_Parameter(j, dir.path());
        ASSERT_TRUE(s) << s.error;
        EXPECT_EQ(qx::test::read_all(dir.path() / "Ethernet_Update.xml"), c.expected);
        // The file holds exactly the text job_file_text returns.
        EXPECT_EQ(qx::job_file_text(j), c.expected);
    }
    // The bank path keeps the folder's space and uses the platform separator throughout.
    const std::string expected_tail = fs::path::preferred_separator == '/'
                                          ? "PROJECTS/Plant 1/bin/bank.bin"
                                          : "PROJECTS\\Plant 1\\bin\\bank.bin";
    EXPECT_NE(bank.find(expected_tail), std::string::npos) << bank;
}

TEST(JobFile, AddressAndFolderTextsAreEscapedAndReadBackUnchanged) {
    // The four fields are joined as typed; whatever they hold reaches the updater unchanged.
    const qx::UpdateJob j{"1<2>.&.\".x", qx::UpdateOption::Configuration, true, "M", "a&b"};
    pugi::xml_document doc;
    // pugixml must parse the text, so <, >, & and " were escaped, and the elements read back
    // exactly as given.
    ASSERT_TRUE(doc.load_string(qx::job_file_text(j).c_str()));
    EXPECT_STREQ(doc.child("Ethernet_Update").child_value("IP_Address_Dev"), "1<2>.&.\".x");
    EXPECT_EQ(
        std::string(
            doc.child("Ethernet_Update").child("Operations").child("Operation").child_value("Ope_FileName")),
        qx::path_text(fs::path("a&b") / "bin" / "bank.bin"));
}

TEST(JobFile, AReplacedJobLeavesNothingOfTheOldOne) {
    qx::test::TempDir dir;
    // A much longer old file must be replaced whole, with none of its tail left.
    qx::test::write_all(dir.path() / "Ethernet_Update.xml", std::string(10000, 'x'));
    const qx::UpdateJob j{"1.2.3.4", qx::UpdateOption::Configuration, true, "M", "C"};
    ASSERT_TRUE(qx::Compile_XML_Parameter(j, dir.path()));
    EXPECT_EQ(qx::test::read_all(dir.path() / "Ethernet_Update.xml"), qx::job_file_text(j));
}

TEST(JobFile, FailuresAreReportedAndWriteNothing) {
    qx::test::TempDir dir;
    // Option 3 lies outside the options, so the job is refused before any file is written.
    qx::UpdateJob j{"1.2.3.4", static_cast<qx::UpdateOption>(3), true, "M", "C"};
    qx::Status s = qx::Compile_XML_Parameter(j, dir.path());
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(fs::exists(dir.path() / "Ethernet_Update.xml"));

    j.option = qx::UpdateOption::Firmware;
    // The target folder does not exist; the error names the job file.
    s = qx::Compile_XML_Parameter(j, dir.path() / "missing");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("Ethernet_Update.xml"), std::string::npos) << s.error;
}

TEST(JobFile, OptionIndexAndUpdaterName) {
    qx::UpdateOption option{};
    // Indexes 0 to 2 map to options; -1 and 3 are refused.
    EXPECT_TRUE(qx::update_option_from_index(0, option));
    EXPECT_EQ(option, qx::UpdateOption::FirmwareAndConfiguration);
    EXPECT_TRUE(qx::update_option_from_index(2, option));
    EXPECT_EQ(option, qx::UpdateOption::Configuration);
    EXPECT_FALSE(qx::update_option_from_index(-1, option));
    EXPECT_FALSE(qx::update_option_from_index(3, option));
#ifdef _WIN32
    EXPECT_EQ(qx::updater_program_path("E").filename(), "Ethernet_Update.exe");
#else
    EXPECT_EQ(qx::updater_program_path("E").filename(), "Ethernet_Update");
#endif
    EXPECT_EQ(qx::job_file_path("E"), fs::path("E") / "Ethernet_Update.xml");
}

// The updater beside the files first; else the one beside the configurator, told where the job is.
TEST(JobFile, UpdaterBesideTheFilesElseBesideTheProgram) {
    qx::test::TempDir dir;
#ifdef _WIN32
    const fs::path files = dir.path() / qx::path_from_utf8("data Señal");
    const std::string in_job_argument = "data Señal";
#else
    // A quote in a POSIX file name is tripled inside the quoted argument.
    const fs::path files = dir.path() / "data \"x\" Señal";
    const std::string in_job_argument = "data \"\"\"x\"\"\" Señal";
#endif
    const fs::path programs = dir.path() / "programs";
    fs::create_directories(files);
    fs::create_directories(programs);

    // Neither has it: the first, so that the failure to start names it.
    qx::UpdaterCall call = qx::updater_call(files, programs);
    EXPECT_EQ(call.program, qx::updater_program_path(files));
    // The updater beside the files gets only the close delay, with no --job.
    EXPECT_EQ(call.parameters, "--close-after-seconds 3");

    qx::test::write_all(qx::updater_program_path(programs), "x");
    // Only the program folder has the updater: it runs from there and gets the quoted job path in
    // the files folder.
    call = qx::updater_call(files, programs);
    EXPECT_EQ(call.program, qx::updater_program_path(programs));
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    EXPECT_EQ(call.parameters, "--close-after-seconds 3 --job \"" + qx::path_text(dir.path()) + sep +
                                   in_job_argument + sep + "Ethernet_Update.xml\"");

    // Once the files folder has one too, it is chosen again and --job goes away.
    qx::test::write_all(qx::updater_program_path(files), "x");
    call = qx::updater_call(files, programs);
    EXPECT_EQ(call.program, qx::updater_program_path(files));
    EXPECT_EQ(call.parameters, "--close-after-seconds 3");
}

// The read call is the ordinary call with the switch and the file as one quoted argument, last.
TEST(JobFile, ReadConfigurationCallAddsTheSwitchAndQuotedFile) {
    qx::test::TempDir dir;
    const fs::path files = dir.path() / "files";
    const fs::path programs = dir.path() / "programs";
    fs::create_directories(files);
    fs::create_directories(programs);
#ifdef _WIN32
    const fs::path image = dir.path() / "read it" / "device.bin";
    const std::string image_argument = "\"" + qx::path_text(image) + "\"";
#else
    const fs::path image = dir.path() / "read \"it\"" / "device.bin";
    const std::string image_argument = "\"" + qx::path_text(dir.path()) + "/read \"\"\"it\"\"\"/device.bin\"";
#endif
    const fs::path job = dir.path() / "work" / "Ethernet_Update.xml";
    // Parameter order: close delay, --job with the quoted job path, the switch, the quoted image
    // path.
    const std::string tail =
        " --job \"" + qx::path_text(job) + "\" " + qx::kReadConfigurationSwitch + " " + image_argument;
    EXPECT_EQ(qx::kReadConfigurationSwitch, std::string("--read-configuration"));

    // The job is always named: the reading job of its own, never the one in the files' folder.
    qx::UpdaterCall call = qx::read_configuration_call(files, programs, job, image);
    // The program folder has no updater yet, so the files folder's is used.
    EXPECT_EQ(call.program, qx::updater_program_path(files));
    EXPECT_EQ(call.parameters, "--close-after-seconds 3" + tail);

    // The updater built with the configurator goes first, even with another in the files' folder.
    qx::test::write_all(qx::updater_program_path(files), "x");
    qx::test::write_all(qx::updater_program_path(programs), "x");
    call = qx::read_configuration_call(files, programs, job, image);
    EXPECT_EQ(call.program, qx::updater_program_path(programs));
    EXPECT_EQ(call.parameters, "--close-after-seconds 3" + tail);
}

} // namespace
