// qxcfg export and import as processes on temporary configuration folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "testkit/e2e_support.h"
#include "testkit/table_samples.h"

namespace fs = std::filesystem;

namespace {

using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

// The sample configuration; tests copy it into a temporary folder and never change it in place.
const fs::path kSample = fs::path(QX_TEST_DATA) / "compile" / "sample";
constexpr const char* kAccessName = "ModbusTCPM_SetAccess.xml";
constexpr const char* kDiagnosisName = "Diagnosis.xml";

// A configuration whose cells hold what spreadsheets find awkward, saved as OK saves it.
void write_awkward_configuration(const fs::path& dir) {
    // The table comes from the shared test samples and is saved with the same writer OK uses, so
    // the file is already in its written form.
    const auto table = qx::test::awkward_access_table();
    ASSERT_TRUE(qx::Write_Access_Table(dir / kAccessName, *table));
    qx::DiagnosisList diagnosis;
    diagnosis.rows.set_cell(1, 1, "192.168.2.50");
    // Leading and trailing blanks, quotes, a comma and a tab: each of these forces quoting or
    // escaping in CSV.
    diagnosis.rows.set_cell(1, 2, " \"first\",\tslave ");
    diagnosis.rows.set_cell(2, 1, "192.168.2.51");
    // An empty mnemonic must survive as empty, not be dropped or quoted differently.
    diagnosis.rows.set_cell(2, 2, "");
    ASSERT_TRUE(qx::Write_Diagnosis_List(dir / kDiagnosisName, diagnosis));
}

// What OK in the window would write for the configuration's files as they stand.
std::string access_as_ok_writes(const fs::path& file) {
    // Reading the file and writing it again with access_table_xml gives the normalised form that
    // an import of the same rows must produce.
    auto table = std::make_unique<qx::AccessTable>();
    EXPECT_TRUE(qx::Read_Access_Table(file, *table));
    return qx::access_table_xml(*table);
}

// The same normalised form, for the diagnosis file.
std::string diagnosis_as_ok_writes(const fs::path& file) {
    qx::DiagnosisList list;
    EXPECT_TRUE(qx::Read_Diagnosis_List(file, list));
    return qx::diagnosis_list_xml(list);
}

// For both configurations and all three lists: export to a file and to stdout must match, and
// importing the export must give the file OK writes.
TEST(CliCsv, ExportedAndImportedAgainGivesTheFileOkWrites) {
    for (const bool awkward : {false, true}) {
        for (const char* list : {"read", "write", "diagnosis"}) {
            TempDir dir;
            if (awkward)
                write_awkward_configuration(dir.path());
            else
                fs::copy(kSample, dir.path());
            const fs::path file =
                dir.path() / (std::string(list) == "diagnosis" ? kDiagnosisName : kAccessName);
            // The expected file is computed before export and import, from the configuration as it
            // stands.
            const std::string expected =
                std::string(list) == "diagnosis" ? diagnosis_as_ok_writes(file) : access_as_ok_writes(file);
            const std::string original = read_all(file);
            const fs::path csv = dir.path() / "list.csv";
            RunResult r = run_qxcfg({"export", dir.path().string(), list, csv.string()});
            ASSERT_EQ(r.status, 0) << r.err;
            // Without FILE the same bytes go to standard output.
            const RunResult out = run_qxcfg({"export", dir.path().string(), list});
            ASSERT_EQ(out.status, 0) << out.err;
            EXPECT_EQ(out.out, read_all(csv));
            // Exported CSV uses CRLF line ends.
            EXPECT_NE(read_all(csv).find("\r\n"), std::string::npos);

            r = run_qxcfg({"import", dir.path().string(), list, csv.string()});
            ASSERT_EQ(r.status, 0) << list << ": " << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(read_all(file), expected) << list << (awkward ? " awkward" : " sample");
            // The awkward configuration was saved by the same writer OK uses: nothing may differ.
            if (awkward) {
                // The awkward files were written by the OK writer, so the round trip must
                // reproduce them byte for byte.
                EXPECT_EQ(read_all(file), original) << list;
            }
        }
    }
}

// A CSV with a BOM and columns in another order; Port, OnChange and the flag columns are left out
// and take the defaults seen in the expected row ("502", "N", "Little", "None").
TEST(CliCsv, ImportReplacesOneListAndKeepsTheOther) {
    TempDir dir;
    fs::copy(kSample, dir.path());
    const fs::path file = dir.path() / kAccessName;
    const fs::path csv = dir.path() / "read.csv";
    // Columns in another order; the optional ones left out take the file's defaults.
    write_all(
        csv, "\xEF\xBB\xBFMnemonic,NPoint,IP_Address,Slave_ID,Type,Address,PollTime,MaxError,Position,Bit\r\n"
             "\"Level, tank \"\"B\"\"\",4,10.1.1.1,7,Input Register,100,250,2,30,\r\n");
    // Given relative to the working folder, the file written is named with its full path.
    fs::path relative = fs::relative(dir.path(), fs::current_path());
    // std::filesystem::relative gives an empty path when no relative path exists, for example
    // across roots, so the absolute path is used instead.
    if (relative.empty())
        relative = dir.path(); // another drive
    const RunResult r = run_qxcfg({"import", relative.string(), "read", (relative / "read.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Stdout names both files by absolute, normalised path even though relative ones were passed,
    // and counts 1 row.
    EXPECT_EQ(r.out, qx::path_text(fs::absolute(file).lexically_normal()) +
                         ": the read list replaced, 1 row, from " +
                         qx::path_text(fs::absolute(csv).lexically_normal()) + "\n");

    auto before = std::make_unique<qx::AccessTable>();
    ASSERT_TRUE(qx::Read_Access_Table(kSample / kAccessName, *before));
    auto expected = std::make_unique<qx::AccessTable>();
    // Only the read list is replaced; the write list must come through as it was in the sample.
    expected->write = before->write;
    const char* row[] = {
        "10.1.1.1", "502", "7", "Input Register",   "100", "4", "250", "2", "30", "", "N", "Little", "None",
        "N",        "N",   "N", "Level, tank \"B\""};
    qx::test::set_row(expected->read, 1, row);
    EXPECT_EQ(read_all(file), qx::access_table_xml(*expected));
}

// The header's separator decides the format: semicolons here, with a comma inside the quoted
// mnemonic kept as text.
TEST(CliCsv, ImportReadsSemicolonsAndSpreadsheetFlags) {
    TempDir dir;
    fs::copy(kSample, dir.path());
    const fs::path csv = dir.path() / "read.csv";
    // As a spreadsheet saves CSV where the comma is the decimal mark.
    write_all(csv, "IP_Address;Slave_ID;Type;Address;NPoint;PollTime;MaxError;Position;Bit;Float_Conv;Endian;"
                   "Operation;Signed;Swap_W;Swap;Mnemonic\r\n"
                   "10.1.1.1;7;Input Register;100;4;250;2;30;;1;Big;x 10;false;X;no;\"Level; tank, B\"\r\n");
    const RunResult r = run_qxcfg({"import", dir.path().string(), "read", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto table = std::make_unique<qx::AccessTable>();
    ASSERT_TRUE(qx::Read_Access_Table(dir.path() / kAccessName, *table));
    // Flag spellings are mapped as follows: Float_Conv "1" to Y, Signed "false" to N, Swap_W "X"
    // to Y, Swap "no" to N; Endian "Big" and Operation "x 10" are kept.
    const char* row[] = {
        "10.1.1.1", "502", "7", "Input Register", "100", "4", "250", "2", "30", "", "Y", "Big", "x 10",
        "N",        "Y",   "N", "Level; tank, B"};
    auto expected = std::make_unique<qx::AccessTable>();
    qx::test::set_row(expected->read, 1, row);
    // Only the read list is compared.
    EXPECT_TRUE(table->read == expected->read) << read_all(dir.path() / kAccessName);
}

// Every refused import must exit 1, explain itself on stderr, leave both XML files byte-identical
// and leave no stray file behind.
TEST(CliCsv, RefusedImportsLeaveTheFileUntouched) {
    struct Case {
        const char* list;
        std::string csv;
        int status;
        std::string message; // a part of what stderr says
    };
    const std::string read_header =
        "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic\r\n";
    const std::vector<Case> cases{
        {"read", read_header + "10.0.0.1,502,1,Input Register,0,126,1,0,0,,x\r\n", 1,
         "Error row 1!! [Modbus Read] NPoint must be between 1 and 125"},
        {"write",
         "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,Mnemonic\r\n"
         "10.0.0.1,502,1,Holding Register,0,124,0,N,0,0,,x\r\n",
         1, "Error row 1!! [Modbus Write] NPoint must be between 1 and 123"},
        {"diagnosis", "IP_Address,Mnemonic\n10.0.0.1,a\n192.168.1.256,b\n", 1,
         "Error row 2!! Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"diagnosis", "IP_Address,Mnemonic,Note\n", 1, "list.csv: line 1: unknown column \"Note\""},
        {"diagnosis", "IP_Address,Mnemonic\n10.0.0.1,a\n10.0.0.2,b,c\n", 1,
         "list.csv: line 3: 3 fields, but the header names 2 columns"},
        {"read", "IP_Address,Mnemonic\n", 1, "line 1: the required column \"Slave_ID\" is missing"},
        {"diagnosis", "IP_Address,Mnemonic\n10.0.0.1,a\n,b\n10.0.0.3,c\n", 1,
         "the list ends at row 2, whose IP_Address is empty: 2 rows from there on hold data"},
        {"diagnosis", "IP_Address,Mnemonic\n\"10.0.0.1,a\n", 1, "line 2: a quoted field is not closed"},
        {"read",
         read_header + "10.0.0.1,502,1,Input Register,0,1,1,0,0,,x\r\n10.0.0.1,502,1,Holding "
                       "Registers,0,1,1,0,0,,x\r\n",
         1,
         "list.csv: line 3: row 2, column Type: \"Holding Registers\" is not one of Coil Status, Input "
         "Status, "
         "Holding Register, Input Register"},
        {"write",
         "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,Mnemonic\r\n"
         "10.0.0.1,502,1,Input Register,0,1,0,N,0,0,,x\r\n",
         1,
         "list.csv: line 2: row 1, column Type: \"Input Register\" is not one of Coil Status, Holding "
         "Register"},
        {"write",
         "IP_Address;Port;Slave_ID;Type;Address;NPoint;PollTime;OnChange;MaxError;Position;Bit;Swap_W;"
         "Mnemonic\r\n"
         "10.0.0.1;502;1;Holding Register;0;1;0;N;0;0;;maybe;x\r\n",
         1, "list.csv: line 2: row 1, column Swap_W: \"maybe\" is no flag"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::copy(kSample, dir.path());
        const fs::path csv = dir.path() / "list.csv";
        write_all(csv, c.csv);
        const std::string access_before = read_all(dir.path() / kAccessName);
        const std::string diagnosis_before = read_all(dir.path() / kDiagnosisName);
        const RunResult r = run_qxcfg({"import", dir.path().string(), c.list, csv.string()});
        EXPECT_EQ(r.status, c.status) << c.csv;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.csv << " said: " << r.err;
        EXPECT_EQ(read_all(dir.path() / kAccessName), access_before) << c.csv;
        EXPECT_EQ(read_all(dir.path() / kDiagnosisName), diagnosis_before) << c.csv;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // Four entries are the copied sample plus list.csv; any extra entry is a file the failed
        // import left behind.
        EXPECT_EQ(names.size(), 4u) << "a temporary file was left behind";
    }
}

// A Type no list offers, as an import of an earlier version or a hand edit could leave it in the
// file: import refuses it, and check, lint and compile all refuse the file, nothing compiled written.
TEST(CliCsv, ATypeNoListOffersIsRefusedByImportCheckLintAndCompile) {
    struct Case {
        const char* list;
        const char* type;
        std::string check_message;
        std::string compile_message;
    };
    // Three kinds of unoffered Type: a plural spelling, a leading blank, and a read-only type in
    // the write list.
    const std::vector<Case> cases{
        {"read", "Holding Registers",
         "Error row 1!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register or Input "
         "Register",
         "Modbus_Read row 1, attribute \"Type\": the value \"Holding Registers\" is not one of Coil Status, "
         "Input "
         "Status, Holding Register, Input Register."},
        {"read", " Coil Status", "Error row 1!! [Modbus Read] Type must be",
         "Modbus_Read row 1, attribute \"Type\": the value \" Coil Status\" is not one of"},
        {"write", "Input Register",
         "Error row 1!! [Modbus Write] Type must be Coil Status or Holding Register",
         "Modbus_Write row 1, attribute \"Type\": the value \"Input Register\" is not one of Coil Status, "
         "Holding Register."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " \"" + c.type + "\"");
        TempDir dir;
        fs::copy(kSample, dir.path());
        const bool write = std::string(c.list) == "write";
        // Import: the row's Type refused with its row and column; the file stays as it was.
        const fs::path csv = dir.path() / "list.csv";
        // The OnChange column and its value are present only for the write list, so the header and
        // the row stay aligned.
        write_all(csv, std::string("IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,") +
                           (write ? "OnChange," : "") +
                           "MaxError,Position,Bit,Mnemonic\r\n10.0.0.1,502,1,\"" + c.type + "\",0,1,100," +
                           (write ? "N," : "") + "3,0,0,m\r\n");
        const std::string before = read_all(dir.path() / kAccessName);
        RunResult r = run_qxcfg({"import", dir.path().string(), c.list, csv.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("line 2: row 1, column Type: \"") + c.type + "\" is not one of"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_all(dir.path() / kAccessName), before);

        // The same row in the file itself.
        auto table = std::make_unique<qx::AccessTable>();
        ASSERT_TRUE(qx::Read_Access_Table(dir.path() / kAccessName, *table));
        const qx::AccessList list = write ? qx::AccessList::Write : qx::AccessList::Read;
        table->list(list).set_cell(1, qx::access_column(list, qx::AccessField::Type), c.type);
        ASSERT_TRUE(qx::Write_Access_Table(dir.path() / kAccessName, *table));

        r = run_qxcfg({"check", dir.path().string()});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // Check's message may go to stdout or stderr, so both are searched.
        EXPECT_NE((r.out + r.err).find(c.compile_message), std::string::npos) << r.out << r.err;

        r = run_qxcfg({"lint", dir.path().string()});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // Lint uses its own format, "error: Modbus Read row 1, Type:", not compile's attribute
        // wording.
        EXPECT_NE(r.out.find(std::string("error: Modbus ") + (write ? "Write" : "Read") + " row 1, Type: \"" +
                             c.type + "\" is not one of"),
                  std::string::npos)
            << r.out;

        r = run_qxcfg({"compile", dir.path().string()});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(c.compile_message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(kAccessName), std::string::npos) << r.err;
        // A refused compile leaves no bank.bin in the fresh copy.
        EXPECT_FALSE(fs::exists(dir.path() / "bin" / "bank.bin"));

        // The save check itself, as OK and `check` run it after the compiler's reading.
        EXPECT_EQ(qx::Controllo_dati(*table, qx::StringTable()).message.substr(0, c.check_message.size()),
                  c.check_message);
    }
}

// The access file stops inside a row element, so it cannot be parsed; both export and import must
// exit 1, name the file, print nothing on stdout, and leave the file unchanged.
TEST(CliCsv, UnreadableConfigurationFileIsNeitherExportedNorReplaced) {
    TempDir dir;
    const std::string damaged = "<BACnet_to_Modbus><Modbus_Read><row";
    write_all(dir.path() / kAccessName, damaged);
    const fs::path csv = dir.path() / "list.csv";
    write_all(csv,
              "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Mnemonic\r\n");
    for (const char* verb : {"export", "import"}) {
        const RunResult r = verb == std::string("export")
                                ? run_qxcfg({verb, dir.path().string(), "read"})
                                : run_qxcfg({verb, dir.path().string(), "read", csv.string()});
        EXPECT_EQ(r.status, 1) << verb;
        EXPECT_NE(r.err.find(kAccessName), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_all(dir.path() / kAccessName), damaged);
    }
}

// In a new configuration the missing write list exports as its full header line with all 18
// columns and no rows.
TEST(CliCsv, MissingFilesAndEmptyLists) {
    TempDir dir;
    fs::create_directories(dir.path() / "bin"); // a configuration as the New step makes it
    RunResult r = run_qxcfg({"export", dir.path().string(), "write"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,MaxError,Position,Bit,"
                     "Float_Conv,Endian,Operation,Signed,Swap_W,Swap,Mnemonic\r\n");
    // A header alone empties the list; a configuration without the file gets one.
    const fs::path csv = dir.path() / "d.csv";
    write_all(csv, "IP_Address,Mnemonic\n");
    r = run_qxcfg({"import", dir.path().string(), "diagnosis", csv.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Importing a header-only CSV reports 0 rows and creates the file with an empty list and the
    // version comment.
    EXPECT_EQ(r.out, qx::path_text(dir.path() / kDiagnosisName) +
                         ": the diagnosis list replaced, 0 rows, from " + qx::path_text(csv) + "\n");
    EXPECT_EQ(read_all(dir.path() / kDiagnosisName),
              "<Diagnosis><IP_Address_List/></Diagnosis><!--SW_VERSION = 2.001-->");
    // A missing CSV file is named.
    r = run_qxcfg({"import", dir.path().string(), "diagnosis", (dir.path() / "none.csv").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("none.csv"), std::string::npos) << r.err;
}

// Each usage error gives exit 2 and the usage line for its verb; list names are case-sensitive, so
// "Diagnosis" and "reads" are refused.
TEST(CliCsv, UsageErrors) {
    TempDir dir;
    const std::string d = dir.path().string();
    const std::vector<std::vector<std::string>> cases{
        {"export"},
        {"export", d},
        {"export", d, "reads"},
        {"export", d, "read", "a", "b"},
        {"export", "-x", "read"},
        {"import"},
        {"import", d, "read"},
        {"import", d, "Diagnosis", "f.csv"},
        {"import", d, "read", "a", "b"},
    };
    for (const auto& args : cases) {
        const RunResult r = run_qxcfg(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_NE(r.err.find("usage: qxcfg " + args[0]), std::string::npos) << r.err;
    }
    // A folder that does not exist is not a usage error and gives exit 1.
    const RunResult r = run_qxcfg({"export", (dir.path() / "none").string(), "read"});
    EXPECT_EQ(r.status, 1);

    // --help must list both verbs with their argument forms.
    const RunResult help = run_qxcfg({"--help"});
    EXPECT_NE(help.out.find("qxcfg export DIR read|write|diagnosis [FILE]"), std::string::npos);
    EXPECT_NE(help.out.find("qxcfg import DIR read|write|diagnosis FILE"), std::string::npos);
}

} // namespace
