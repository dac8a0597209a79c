/*
 * Checks read_updater_job and parse_updater_job, which turn an Ethernet_Update.xml job into an
 * UpdaterJob holding the device address, ports, protection values and operations. Each operation
 * is loaded with the bytes of the file it names. The fixture writes a real job with
 * Compile_XML_Parameter beside its two files, and tests spoil one element of the text, or one
 * file, at a time. A refusal must name the job file, the element's path and the offending value,
 * and JobFault must tell a missing named file from an unusable job.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/common/file_io.h"
#include "core/update/device_map.h"
#include "core/update/job_file.h"
#include "core/update/job_reader.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;
using namespace qx::update;

namespace {

// A job exactly as the configurator writes it, with its two files in place.
class JobReaderTest : public ::testing::Test {
protected:
    // Runs before each test and again per case in the fault test; writes a 5000-byte firmware and
    // a 35072-byte bank, then the job for both with read-back, keeping its text for the helpers.
    void SetUp() override {
        fs::create_directories(master());
        fs::create_directories(conf() / "bin");
        qx::test::write_all(master() / "QXGW01K.sim", std::string(5000, 'F'));
        qx::test::write_all(conf() / "bin" / "bank.bin", std::string(35072, 'C'));
        qx::UpdateJob job;
        job.device_address = "127.0.0.9";
        job.option = qx::UpdateOption::FirmwareAndConfiguration;
        job.read_back = true;
        job.Master_Folder = master();
        job.Active_Conf_Folder = conf();
        ASSERT_TRUE(qx::Compile_XML_Parameter(job, dir.path()));
        text = qx::test::read_all(qx::job_file_path(dir.path()));
    }
    fs::path master() const { return dir.path() / "MASTER"; }
    fs::path conf() const { return dir.path() / "PROJECTS" / "Plant"; }

    // Replaces the first occurrence of `from` in the job text.
    std::string with(const std::string& from, const std::string& to) const {
        // On no match the failed expectation marks the test and the text comes back unchanged.
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            t.replace(at, from.size(), to);
        return t;
    }
    // Replaces the n-th (1-based) occurrence.
    std::string with_nth(const std::string& from, const std::string& to, int n) const {
        std::string t = text;
        std::size_t at = std::string::npos;
        // Each later search starts one past the previous match, so n = 2 reaches the second
        // operation's copy of an element.
        for (int i = 0; i < n; ++i)
            at = t.find(from, at == std::string::npos ? 0 : at + 1);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            t.replace(at, from.size(), to);
        return t;
    }

    qx::test::TempDir dir;
    std::string text;
};

} // namespace

// The job yields two operations: firmware at 0x8000 with bank type 1, then configuration at
// 0x60000 with bank type 2, each loaded with its file's bytes.
TEST_F(JobReaderTest, ReadsTheConfiguratorsJob) {
    UpdaterJob job;
    const qx::Status s = read_updater_job(qx::job_file_path(dir.path()), job);
    ASSERT_TRUE(s) << s.error;
    EXPECT_EQ(ipv4_text(job.device_address), "127.0.0.9");
    EXPECT_EQ(job.application_port, 10000);
    EXPECT_EQ(job.boot_port, 2008);
    EXPECT_EQ(job.boot_port_sec, 2007);
    EXPECT_EQ(job.address_protection, kProtectionAddress);
    EXPECT_EQ(job.protection_code, 0x5A);
    ASSERT_EQ(job.operations.size(), 2u);
    const JobOperation& fw = job.operations[0];
    EXPECT_EQ(fw.bank_type, 1);
    EXPECT_EQ(fw.start_address, 0x8000u);
    EXPECT_EQ(fw.bytes.size(), 5000u);
    EXPECT_TRUE(fw.read_back);
    // Only the firmware operation writes the CSS; only the configuration operation goes to the
    // application afterwards.
    EXPECT_TRUE(fw.write_css);
    EXPECT_EQ(fw.address_css, kFirmwareCssAddress);
    EXPECT_EQ(fw.command_css, kCssValidate);
    EXPECT_FALSE(fw.go_to_app_after);
    const JobOperation& cfg = job.operations[1];
    EXPECT_EQ(cfg.bank_type, 2);
    EXPECT_EQ(cfg.start_address, 0x60000u);
    EXPECT_EQ(cfg.bytes.size(), 35072u);
    EXPECT_EQ(cfg.port, 2008);
    EXPECT_EQ(cfg.port_sec, 2007);
    EXPECT_FALSE(cfg.write_css);
    EXPECT_TRUE(cfg.go_to_app_after);
    EXPECT_EQ(ipv4_text(cfg.device_address), "127.0.0.9");
}

TEST_F(JobReaderTest, RefusesEachBadElementNamingElementAndValue) {
    struct Case {
        std::string job;
        std::string expected; // part of the message
    };
    const fs::path missing = master() / "nothing.sim";
    // A first match can lie in operation 2: the firmware starts at 0x8000, so the first 0x60000
    // start address and the first GoToApp_After of 1 are the configuration's. "<x/>" makes
    // Ope_FileName hold an element instead of text, reported as missing.
    const Case cases[] = {
        {with("<Version>1000<", "<Version>999<"), "Version is \"999\""},
        {with("<IP_Address_Dev>127.0.0.9<", "<IP_Address_Dev>127.0.0<"), "IP_Address_Dev is \"127.0.0\""},
        {with("<IP_Address_Dev>127.0.0.9<", "<IP_Address_Dev>255.255.255.255<"),
         "IP_Address_Dev is \"255.255.255.255\""},
        {with("<IP_Address_Dev>127.0.0.9<", "<IP_Address_Dev>0.0.0.0<"), "IP_Address_Dev is \"0.0.0.0\""},
        {with("<Application_Port>10000<", "<Application_Port>70000<"), "Application_Port is \"70000\""},
        {with("<Boot_Port>2008<", "<Boot_Port>0<"), "Boot_Port is \"0\""},
        {with("<Boot_Port_Sec>2007<", "<Boot_Port_Sec>x<"), "Boot_Port_Sec is \"x\""},
        {with("<Address_Protection>0x78000<", "<Address_Protection>0x780000<"),
         "Address_Protection is \"0x780000\""},
        {with("<Protection>0x5A<", "<Protection>5A<"), "Protections/Protection is \"5A\""},
        {with("<Protection>0x5A<", "<Protection>0x5A5<"), "Protections/Protection is \"0x5A5\""},
        {with("<Title>Quonix - QX-CFG1 Ethernet Update</Title>", ""), "Title is missing"},
        {text.substr(0, text.find("<Operations>")) + "</Ethernet_Update>", "Operations is missing"},
        {with_nth("<Ope_GoToBoot_Before>0<", "<Ope_GoToBoot_Before>yes<", 1),
         "Operations/Operation[1]/Ope_GoToBoot_Before is \"yes\""},
        {with_nth("<Ope_Protection_Enabled/>", "<Ope_Protection_Enabled>2</Ope_Protection_Enabled>", 2),
         "Operations/Operation[2]/Ope_Protection_Enabled is \"2\""},
        {with_nth("<Ope_GoToApp_Before>0<", "<Ope_GoToApp_Before>2<", 2),
         "Operations/Operation[2]/Ope_GoToApp_Before is \"2\""},
        {with_nth("<Ope_IP_Address/>", "<Ope_IP_Address>10.1.2.300</Ope_IP_Address>", 2),
         "Operations/Operation[2]/Ope_IP_Address is \"10.1.2.300\""},
        {with_nth("<Ope_Port>2008<", "<Ope_Port>-1<", 2), "Operations/Operation[2]/Ope_Port is \"-1\""},
        {with_nth("<Ope_Port_Sec>2007<", "<Ope_Port_Sec>65536<", 1),
         "Operations/Operation[1]/Ope_Port_Sec is \"65536\""},
        {with_nth("<Ope_Erase_Memory>0<", "<Ope_Erase_Memory>true<", 1),
         "Operations/Operation[1]/Ope_Erase_Memory is \"true\""},
        {with_nth("<Ope_Start_Address>0x8000<", "<Ope_Start_Address>0xZZ<", 1),
         "Operations/Operation[1]/Ope_Start_Address is \"0xZZ\""},
        {with_nth("<Ope_Start_Address>0x60000<", "<Ope_Start_Address>0x78000<", 1),
         "Operations/Operation[2]/Ope_Start_Address is \"0x78000\""},
        {with_nth("<Ope_Memory_Type>0<", "<Ope_Memory_Type>1<", 1),
         "Operations/Operation[1]/Ope_Memory_Type is \"1\""},
        {with_nth("<Ope_Bank_Type>2<", "<Ope_Bank_Type>7<", 1),
         "Operations/Operation[2]/Ope_Bank_Type is \"7\""},
        {with_nth("<Ope_Read_Back>1<", "<Ope_Read_Back>Y<", 2),
         "Operations/Operation[2]/Ope_Read_Back is \"Y\""},
        {with_nth("<Ope_Write_CSS>1<", "<Ope_Write_CSS>11<", 1),
         "Operations/Operation[1]/Ope_Write_CSS is \"11\""},
        {with_nth("<Ope_Address_CSS>0x78100<", "<Ope_Address_CSS>0x80000<", 1),
         "Operations/Operation[1]/Ope_Address_CSS is \"0x80000\""},
        {with_nth("<Ope_Command_CSS>0x0B<", "<Ope_Command_CSS>0x100<", 2),
         "Operations/Operation[2]/Ope_Command_CSS is \"0x100\""},
        {with_nth("<Ope_GoToApp_After>1<", "<Ope_GoToApp_After><", 1),
         "Operations/Operation[2]/Ope_GoToApp_After is \"\""},
        {with_nth("<Ope_Bank_Type>1</Ope_Bank_Type>", "", 1),
         "Operations/Operation[1]/Ope_Bank_Type is missing"},
        {with(qx::path_text(master() / "QXGW01K.sim"), qx::path_text(missing)),
         "Operations/Operation[1]/Ope_FileName names a file that cannot be read"},
        {with_nth("<Ope_FileName>", "<Ope_FileName><x/>", 2),
         "Operations/Operation[2]/Ope_FileName is missing"},
    };
    // The first argument is the name every message must carry.
    for (const Case& c : cases) {
        UpdaterJob job;
        const qx::Status s = parse_updater_job("Ethernet_Update.xml", c.job, job);
        ASSERT_FALSE(s) << c.expected;
        EXPECT_NE(s.error.find(c.expected), std::string::npos) << s.error << "\n  expected: " << c.expected;
        EXPECT_NE(s.error.find("Ethernet_Update.xml"), std::string::npos) << s.error;
        // A refused job leaves no operations behind.
        EXPECT_TRUE(job.operations.empty());
    }
}

// The firmware area holds kFirmwareArea.size = 294912 bytes; one more is refused, quoting both
// sizes and the start address, and an empty file is refused too.
TEST_F(JobReaderTest, FirmwareSizeIsLimitedToItsArea) {
    struct Case {
        std::size_t size;
        bool good;
        std::string expected;
    };
    const Case cases[] = {
        {kFirmwareArea.size, true, ""},
        {kFirmwareArea.size + 1, false,
         "names \"" + qx::path_text(master() / "QXGW01K.sim") +
             "\" of 294913 bytes; at 0x8000 the Firmware area holds at most 294912 bytes"},
        {0, false, "names the empty file"},
    };
    for (const Case& c : cases) {
        // Only the firmware file changes per case; the job text stays the fixture's.
        qx::test::write_all(master() / "QXGW01K.sim", std::string(c.size, 'F'));
        UpdaterJob job;
        const qx::Status s = read_updater_job(qx::job_file_path(dir.path()), job);
        EXPECT_EQ(bool(s), c.good) << c.size << ": " << s.error;
        if (!c.good) {
            EXPECT_NE(s.error.find(std::string("Operations/Operation[1]/Ope_FileName ") + c.expected),
                      std::string::npos)
                << s.error;
        }
    }
}

// Text that does not parse, a root other than Ethernet_Update, an empty Operations and an absent
// job file are each refused, naming the file.
TEST_F(JobReaderTest, NotXmlOrNoJobIsRefusedWithTheFile) {
    UpdaterJob job;
    qx::Status s = parse_updater_job("job.xml", "<Ethernet_Update><Version>", job);
    EXPECT_FALSE(s);
    EXPECT_NE(s.error.find("job.xml"), std::string::npos) << s.error;
    s = parse_updater_job("job.xml", "<Other/>", job);
    EXPECT_NE(s.error.find("the root element is \"Other\""), std::string::npos) << s.error;
    s = parse_updater_job("job.xml",
                          text.substr(0, text.find("<Operations>")) + "<Operations/></Ethernet_Update>", job);
    EXPECT_NE(s.error.find("Operations holds no Operation"), std::string::npos) << s.error;
    s = read_updater_job(dir.path() / "absent.xml", job);
    EXPECT_NE(s.error.find("absent.xml"), std::string::npos) << s.error;
}

// A file the job names that is not there is told apart from a job that cannot be used, so that the
// updater's exit code can say which of the two happened.
TEST_F(JobReaderTest, AMissingFileIsToldApartFromABadJob) {
    // `read_fault`: the job read for an update; `skip_fault`: read to take the configuration back
    // from the device, which needs none of the files.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        JobFault read_fault;
        JobFault skip_fault;
    };
    // Skipping files makes a missing or empty file harmless, but a bad value or no job file stays
    // Invalid either way.
    const Case cases[] = {
        {"good job", [] {}, JobFault::None, JobFault::None},
        {"firmware missing", [&] { fs::remove(master() / "QXGW01K.sim"); }, JobFault::MissingFile,
         JobFault::None},
        {"configuration missing", [&] { fs::remove(conf() / "bin" / "bank.bin"); }, JobFault::MissingFile,
         JobFault::None},
        {"empty firmware", [&] { qx::test::write_all(master() / "QXGW01K.sim", ""); }, JobFault::Invalid,
         JobFault::None},
        {"bad value",
         [&] { qx::test::write_all(qx::job_file_path(dir.path()), with("<Version>1000<", "<Version>9<")); },
         JobFault::Invalid, JobFault::Invalid},
        {"no job file", [&] { fs::remove(qx::job_file_path(dir.path())); }, JobFault::Invalid,
         JobFault::Invalid},
    };
    for (const Case& c : cases) {
        // Rerun so each case starts from the whole job and both files, undoing the previous case's
        // spoiling.
        SetUp();
        c.spoil();
        // Each spoiled state is read twice, once loading the files and once skipping them.
        for (const JobFiles files : {JobFiles::Read, JobFiles::Skip}) {
            const JobFault expected = files == JobFiles::Read ? c.read_fault : c.skip_fault;
            const std::string what = std::string(c.name) + (files == JobFiles::Read ? "" : ", files skipped");
            UpdaterJob job;
            // Starts at Invalid so a good read must set None itself.
            JobFault fault = JobFault::Invalid;
            const qx::Status s = read_updater_job(qx::job_file_path(dir.path()), job, &fault, files);
            EXPECT_EQ(bool(s), expected == JobFault::None) << what << ": " << s.error;
            EXPECT_EQ(fault, expected) << what << ": " << s.error;
            if (s) {
                // On success the configuration is operation 2 at 0x60000, with bytes loaded only
                // when files are read.
                const JobOperation* op = configuration_operation(job);
                ASSERT_TRUE(op) << what;
                EXPECT_EQ(op->number, 2) << what;
                EXPECT_EQ(op->start_address, 0x60000u) << what;
                EXPECT_EQ(op->bytes.empty(), files == JobFiles::Skip) << what;
            }
        }
    }
}
