#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/image/decompiler.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;

namespace {

using qx::AccessField;
using qx::AccessList;
using qx::ParGenField;

// The image the compiler builds from a folder, in memory.
std::string compile_folder(const fs::path& folder) {
    // A compile failure is recorded as a test failure, but the image's bytes are still returned,
    // so the caller's comparison also reports it.
    auto image = std::make_unique<qx::ConfigImage>();
    const qx::Status s = qx::Compile_Bin(*image, qx::CompileSources::in_folder(folder));
    EXPECT_TRUE(s) << s.error;
    return std::string(image->bytes());
}

// Only the first mismatch is reported, sizes before content, so a failed comparison of large
// images stays one short line.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "first difference at file offset " + std::to_string(i);
    return "same";
}

// Image -> files -> image, byte for byte; the files also pass the windows' save checks.
void expect_round_trip(const std::string& bytes, const std::string& label) {
    SCOPED_TRACE(label);
    ASSERT_EQ(qx::decompile_problems(bytes), std::vector<std::string>{});
    const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(bytes);
    ASSERT_TRUE(files) << files.error();
    const qx::StringTable strings;
    EXPECT_TRUE(qx::Controllo_Dati(files->settings, strings).ok);
    const qx::CheckResult table_check = qx::Controllo_dati(*files->table, strings);
    EXPECT_TRUE(table_check.ok) << table_check.message;
    EXPECT_TRUE(qx::Controllo_dati(files->diagnosis, strings).ok);

    qx::test::TempDir dir;
    const fs::path folder = dir.path() / "conf";
    // The target subfolder does not exist yet; the write must create it along with its bin folder.
    const qx::Status written = qx::write_configuration_folder(folder, *files);
    ASSERT_TRUE(written) << written.error;
    EXPECT_TRUE(fs::is_directory(folder / "bin"));
    const std::string again = compile_folder(folder);
    // Recompiling the written folder must reproduce the original image exactly; first_difference
    // explains a mismatch.
    EXPECT_TRUE(again == bytes) << first_difference(again, bytes);
}

// A configuration the windows would save, written with their writers.
struct Configuration {
    qx::ParGenRecord settings;
    std::unique_ptr<qx::AccessTable> table = std::make_unique<qx::AccessTable>();
    qx::DiagnosisList diagnosis;

    // Writes the three files into a temporary folder with the windows' writers, compiles that
    // folder, and returns the bytes before the folder is removed.
    std::string compiled() const {
        qx::test::TempDir dir;
        const qx::CompileSources paths = qx::CompileSources::in_folder(dir.path());
        EXPECT_TRUE(qx::write_pargen(paths.ParGen_File, settings));
        EXPECT_TRUE(qx::Write_Access_Table(paths.ModbusTCPM_SetAccess_File, *table));
        EXPECT_TRUE(qx::Write_Diagnosis_List(paths.Diagnosis_File, diagnosis));
        return compile_folder(dir.path());
    }
};

// One access-table row as the window's texts. The defaults describe a one-point Holding Register
// request at Position 0, Little endian, no operation and every flag off, on row 1.
struct Request {
    std::string type = "Holding Register";
    int npoint = 1;
    int position = 0;
    int bit = 0;
    bool on_change = false;
    bool float_conv = false;
    std::string endian = "Little";
    std::string operation = "None";
    bool is_signed = false, swap_w = false, swap = false;
    int row = 1;
};

void set_request(qx::AccessTable& table, AccessList list, const Request& q) {
    const auto yn = [](bool on) { return on ? "Y" : "N"; };
    const std::pair<AccessField, std::string> values[] = {
        {AccessField::IP_Address, "10.1." + std::to_string(q.row / 250) + "." + std::to_string(q.row % 250)},
        {AccessField::Port, std::to_string(500 + q.row % 7)},
        {AccessField::Slave_ID, std::to_string(q.row % 256)},
        {AccessField::Type, q.type},
        {AccessField::Address, std::to_string(q.row * 13 % 65536)},
        {AccessField::NPoint, std::to_string(q.npoint)},
        {AccessField::PollTime, std::to_string(list == AccessList::Read ? 1 + q.row : q.row % 3)},
        {AccessField::OnChange, yn(q.on_change)},
        {AccessField::MaxError, std::to_string(q.row % 11)},
        {AccessField::Position, std::to_string(q.position)},
        {AccessField::Bit, std::to_string(q.bit)},
        {AccessField::Float_Conv, yn(q.float_conv)},
        {AccessField::Endian, q.endian},
        {AccessField::Operation, q.operation},
        {AccessField::Signed, yn(q.is_signed)},
        {AccessField::Swap_W, yn(q.swap_w)},
        {AccessField::Swap, yn(q.swap)},
        {AccessField::Mnemonic, ""},
    };
    // A column number of 0 is skipped, so only fields that have a column in this list are set.
    for (const auto& [field, text] : values)
        if (const int c = qx::access_column(list, field))
            table.list(list).set_cell(q.row, c, text);
}

// Row `row` of a list, varied by its number over every type, endian, operation and flag.
Request varied_request(AccessList list, int row) {
    Request q;
    q.row = row;
    // k is the zero-based row index. Each flag toggles in blocks of a different length (2, 3, 5,
    // 7, 11, 13), so rows mix flags in many combinations; row 1 (k 0) has every flag off and
    // kOperations[0].
    const int k = row - 1;
    if (list == AccessList::Read) {
        // Reads cycle over four types: the first two get 1 to 40 points, the other two 1 to 5.
        q.type = qx::kReadTypes[static_cast<std::size_t>(k % 4)];
        q.npoint = k % 4 < 2 ? 1 + k % 2000 % 40 : 1 + k % 5;
    } else {
        q.type = qx::kWriteTypes[static_cast<std::size_t>(k % 2)];
        // Every third write row (k 0, 3, 6 and so on) writes one point, the rest 2 to 6.
        q.npoint = k % 3 == 0 ? 1 : 2 + k % 5; // single and multiple writes
    }
    // Position cycles over 0 to 399, Bit over 0 to 7 and the operation over all nine codes.
    q.position = k % 400;
    q.bit = k % 8;
    // On-change is set only on write rows.
    q.on_change = list == AccessList::Write && (k / 2) % 2 == 1;
    q.float_conv = (k / 3) % 2 == 1;
    q.endian = qx::kEndians[static_cast<std::size_t>((k / 5) % 2)];
    q.operation = qx::kOperations[static_cast<std::size_t>(k % 9)];
    q.is_signed = (k / 7) % 2 == 1;
    q.swap_w = (k / 11) % 2 == 1;
    q.swap = (k / 13) % 2 == 1;
    return q;
}

void fill(Configuration& c, int reads, int writes) {
    for (int r = 1; r <= reads; ++r)
        set_request(*c.table, AccessList::Read, varied_request(AccessList::Read, r));
    for (int r = 1; r <= writes; ++r)
        set_request(*c.table, AccessList::Write, varied_request(AccessList::Write, r));
}

void fill_diagnosis(Configuration& c, int entries) {
    // Entry n gets IP 172.16.(3n).(255 - n); for example entry 1 gets 172.16.3.254.
    for (int n = 1; n <= entries; ++n)
        c.diagnosis.rows.set_cell(n, qx::kDiagnosisIPColumn,
                                  "172.16." + std::to_string(n * 3) + "." + std::to_string(255 - n));
}

// Every configuration folder under tests/data that compiles.
TEST(Decompiler, EveryTestConfigurationComesBackByteForByte) {
    int compiled = 0;
    // Walks every folder under QX_TEST_DATA; a folder counts only if it holds at least one of the
    // three files and compiles.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(QX_TEST_DATA))) {
        if (!e.is_directory())
            continue;
        const qx::CompileSources files = qx::CompileSources::in_folder(e.path());
        if (!fs::exists(files.ParGen_File) && !fs::exists(files.ModbusTCPM_SetAccess_File) &&
            !fs::exists(files.Diagnosis_File))
            continue;
        auto image = std::make_unique<qx::ConfigImage>();
        if (!qx::Compile_Bin(*image, files))
            continue; // a folder made to stop the compile has no image
        expect_round_trip(std::string(image->bytes()), e.path().string());
        ++compiled;
    }
    EXPECT_GE(compiled, 2); // compile/sample and files/check_ok at least
}

TEST(Decompiler, HandMadeConfigurationsComeBackByteForByte) {
    struct Case {
        const char* name;
        std::function<void(Configuration&)> make;
    };
    // Cases range from empty lists to the fullest tables: 1024 rows in one list, 512 in each
    // together, and hand-set rows whose counts and positions reach the area's end.
    const Case cases[] = {
        {"both lists and the diagnosis list empty", [](Configuration&) {}},
        {"every read, no write", [](Configuration& c) { fill(c, 1024, 0); }},
        {"every write, no read", [](Configuration& c) { fill(c, 0, 1024); }},
        {"both lists full together, 64 diagnosis entries",
         [](Configuration& c) {
             fill(c, 512, 512);
             fill_diagnosis(c, 64);
         }},
        {"one of each, baud 125K, gateway in use, error report on",
         [](Configuration& c) {
             fill(c, 1, 1);
             fill_diagnosis(c, 1);
             c.settings[ParGenField::DNet_Baud] = "0";
             c.settings[ParGenField::TCP_EN_GAT] = "1";
             c.settings[ParGenField::TCP_GA_1] = "10";
             c.settings[ParGenField::TCP_GA_4] = "254";
             c.settings[ParGenField::DNet_En_Mod_Error] = "1";
             c.settings[ParGenField::DNet_Start_Add] = "445";
         }},
        {"baud 250K, extreme settings",
         [](Configuration& c) {
             c.settings[ParGenField::DNet_Baud] = "1";
             c.settings[ParGenField::DNet_ID] = "63";
             c.settings[ParGenField::DNet_NB_IN] = "0";
             c.settings[ParGenField::DNet_NB_OUT] = "455";
             c.settings[ParGenField::TCP_IP_1] = "255";
             c.settings[ParGenField::TCP_SM_4] = "255";
             c.settings[ParGenField::DNet_Start_Add] = "0";
         }},
        {"largest counts and data at the area's end",
         [](Configuration& c) {
             // Positional fields in Request's order: type, npoint, position, bit, on_change,
             // float_conv, endian, operation, is_signed, swap_w, swap, row.
             set_request(
                 *c.table, AccessList::Read,
                 {"Coil Status", 2000, 204, 7, false, false, "Little", "None", false, false, false, 1});
             set_request(
                 *c.table, AccessList::Read,
                 {"Holding Register", 125, 205, 0, false, true, "Big", "x 10000", true, true, true, 2});
             set_request(
                 *c.table, AccessList::Write,
                 {"Coil Status", 1968, 208, 0, true, false, "Little", "None", false, false, false, 1});
             set_request(
                 *c.table, AccessList::Write,
                 {"Holding Register", 123, 209, 0, true, true, "Little", ": 10000", true, true, true, 2});
         }},
    };
    for (const Case& c : cases) {
        Configuration conf;
        c.make(conf);
        expect_round_trip(conf.compiled(), c.name);
    }
}

TEST(Decompiler, AConfigurationWithoutFilesComesBackToo) {
    // The reset image: node address 0, sizes 0, the converter at its factory address.
    qx::test::TempDir dir;
    // An empty folder still compiles, and the image it gives must round-trip like any other.
    expect_round_trip(compile_folder(dir.path()), "no files");
}

TEST(Decompiler, WritesTheTextsTheWindowsWrite) {
    Configuration conf;
    set_request(*conf.table, AccessList::Read,
                {"holding register", 2, 10, 0, false, true, "little", "X 100", true, false, true, 1});
    set_request(*conf.table, AccessList::Write,
                {"coil status", 1, 20, 3, true, false, "Big", ": 10", false, true, false, 1});
    // The leading blank on the IP and the mnemonic "Tanks" do not survive: the IP comes back
    // trimmed and the mnemonic empty.
    conf.diagnosis.rows.set_cell(1, qx::kDiagnosisIPColumn, " 10.0.0.1");
    conf.diagnosis.rows.set_cell(1, qx::kDiagnosisMnemonicColumn, "Tanks");
    const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(conf.compiled());
    ASSERT_TRUE(files) << files.error();
    const qx::AccessTable& t = *files->table;
    EXPECT_EQ(t.read.list_end(), 1);
    EXPECT_EQ(t.write.list_end(), 1);
    EXPECT_EQ(t.value(AccessList::Read, 1, AccessField::Type), "Holding Register");
    EXPECT_EQ(t.value(AccessList::Read, 1, AccessField::Endian), "Little");
    EXPECT_EQ(t.value(AccessList::Read, 1, AccessField::Operation), "x 100");
    EXPECT_EQ(t.value(AccessList::Read, 1, AccessField::Swap), "Y");
    EXPECT_EQ(t.value(AccessList::Read, 1, AccessField::Mnemonic), "");
    EXPECT_EQ(t.value(AccessList::Write, 1, AccessField::Type), "Coil Status");
    EXPECT_EQ(t.value(AccessList::Write, 1, AccessField::OnChange), "Y");
    // Without float conversion the compiler reads neither: the window's own defaults.
    EXPECT_EQ(t.value(AccessList::Write, 1, AccessField::Endian), "Little");
    EXPECT_EQ(t.value(AccessList::Write, 1, AccessField::Operation), "None");
    EXPECT_EQ(t.value(AccessList::Write, 1, AccessField::Bit), "3");
    EXPECT_EQ(files->diagnosis.rows.cell(1, qx::kDiagnosisIPColumn), "10.0.0.1");
    EXPECT_EQ(files->diagnosis.rows.cell(1, qx::kDiagnosisMnemonicColumn), "");
    EXPECT_EQ(files->diagnosis.rows.list_end(), 1);
    // The default gateway not in use: "0", the gateway at the defaults.
    EXPECT_EQ(files->settings[ParGenField::TCP_EN_GAT], "0");
    EXPECT_EQ(files->settings[ParGenField::TCP_GA_1], qx::pargen_default(ParGenField::TCP_GA_1));
    // The baud, never set in this configuration, comes back as "2".
    EXPECT_EQ(files->settings[ParGenField::DNet_Baud], "2");
}

// ---- refusals -----------------------------------------------------------------------------------

void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
    // Stores v as four bytes, low byte first: byte i gets bits 8i to 8i + 7, so 1025 becomes 01 04
    // 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The checksum recomputed, so that a change to the parameter block is refused for its value alone.
void reseal(std::string& bytes) {
    // The checksum is computed from the parameter block alone and stored inside it at
    // kChecksumOffset.
    const auto* block = reinterpret_cast<const std::uint8_t*>(bytes.data() + qx::kParamBlockOffset);
    put32(bytes, qx::kParamBlockOffset + qx::kChecksumOffset, qx::param_checksum(block));
}

// File offset of byte `offset` in request record k; records start at file offset 0.
std::size_t record(std::size_t k, std::size_t offset) {
    return k * qx::kRequestRecordSize + offset;
}
// File offset of a parameter-block byte; ImageDiff reports block byte 0x500 as file offset 0x8500.
std::size_t block(std::size_t offset) {
    return qx::kParamBlockOffset + offset;
}

// Two reads and a write, two diagnosis entries.
std::string sample_image() {
    return compile_folder(fs::path(QX_TEST_DATA) / "compile" / "sample");
}

TEST(Decompiler, RefusesWhatIsNotAnImageItCouldHaveBuilt) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
        const char* reason;
    };
    // Edits to the parameter block are resealed, so only the edited value is wrong; the
    // checksum-flip case is deliberately left unsealed. Edits to records and to the IP list are
    // not resealed, since the checksum covers the block alone.
    const Case cases[] = {
        {"truncated", [](std::string& b) { b.pop_back(); }, "wrong size"},
        {"one byte too many", [](std::string& b) { b.push_back('\0'); }, "wrong size"},
        {"empty", [](std::string& b) { b.clear(); }, "wrong size"},
        {"a checksum byte flipped", [](std::string& b) { b[block(0x7FC)] ^= 1; }, "checksum mismatch"},
        {"request count past the table",
         [](std::string& b) {
             // 1025 is one more than the 1024 requests the fullest hand-made case holds.
             put32(b, block(0x048), 1025);
             reseal(b);
         },
         "request count 1025"},
        {"IP list count past the list",
         [](std::string& b) {
             b[block(0x279)] = 65;
             reseal(b);
         },
         "IP list count 65"},
        {"baud rate no DeviceNet speed",
         [](std::string& b) {
             put32(b, block(0x000), 9600);
             reseal(b);
         },
         "baud rate 9600"},
        {"node address past 63",
         [](std::string& b) {
             put32(b, block(0x01C), 64);
             reseal(b);
         },
         "node address 64"},
        {"function code unknown", [](std::string& b) { b[record(0, 9)] = 9; }, "function code 9"},
        {"operation code past 8", [](std::string& b) { b[record(2, 28)] = 9; }, "operation code 9"},
        {"unknown conversion bit", [](std::string& b) { b[record(0, 29)] = 0x10; }, "conversion flags"},
        {"reserved parameter changed",
         [](std::string& b) {
             b[block(0x00C)] = 1;
             reseal(b);
         },
         "reserved parameter 0x00C"},
        {"a byte that no setting holds",
         [](std::string& b) {
             b[block(0x500)] = 1;
             reseal(b);
         },
         "parameter block byte 0x500"},
        {"a record past the count", [](std::string& b) { b[record(3, 0)] = 1; }, "request #3 is past"},
        {"an IP list entry past the count", [](std::string& b) { b[qx::kIPListOffset + 8] = 1; }, "entry #2"},
        {"a read request after a write request",
         [](std::string& b) {
             // Swaps record 0, a read, with record 2, the sample's write, as two 32-byte spans, so
             // a read follows the write.
             const std::string first = b.substr(0, 32);
             b.replace(0, 32, b.substr(record(2, 0), 32));
             b.replace(record(2, 0), 32, first);
         },
         "after the first write request"},
        {"a read request with the on-change flag", [](std::string& b) { b[record(0, 31)] |= 1; },
         "on-change"},
        {"a multiple write of one point",
         [](std::string& b) {
             b[record(2, 12)] = 1; // NPoint 1 with function 16
             b[record(2, 13)] = 0;
         },
         "function 16 writes a single point"},
        {"an operation without float conversion", [](std::string& b) { b[record(0, 28)] = 3; },
         "without float conversion"},
        {"little-endian without float conversion", [](std::string& b) { b[record(0, 29)] = 1; },
         "without float"},
        {"bit past 7", [](std::string& b) { b[record(0, 2)] = 8; }, "bit 8"},
        {"read poll time 0", [](std::string& b) { put32(b, record(0, 4), 0); }, "poll time 0 is outside 1.."},
        {"max error past the window's limit", [](std::string& b) { put32(b, record(2, 24), 100000001); },
         "max error 100000001"},
    };
    const std::string good = sample_image();
    ASSERT_TRUE(qx::decompile_problems(good).empty());
    for (const Case& c : cases) {
        std::string bytes = good;
        c.spoil(bytes);
        const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(bytes);
        ASSERT_FALSE(files) << c.name;
        // Only the reason phrase must appear; any text around it in the error may vary.
        EXPECT_NE(files.error().find(c.reason), std::string::npos) << c.name << ": " << files.error();
    }
}

TEST(Decompiler, WritesOnlyIntoANewOrEmptyFolder) {
    const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(sample_image());
    ASSERT_TRUE(files);
    qx::test::TempDir dir;

    // A folder that already holds a file is refused whole: the file keeps its content "mine" and
    // no other file is written.
    const fs::path full = dir.path() / "full";
    fs::create_directories(full);
    qx::test::write_all(full / "ParGen.xml", "mine");
    const qx::Status refused = qx::write_configuration_folder(full, *files);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("already holds files"), std::string::npos) << refused.error;
    EXPECT_EQ(qx::test::read_all(full / "ParGen.xml"), "mine");
    EXPECT_FALSE(fs::exists(full / "Diagnosis.xml"));

    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    EXPECT_TRUE(qx::write_configuration_folder(empty, *files));
    EXPECT_EQ(compile_folder(empty), sample_image());

    // Missing parent folders a and b are created by the write.
    const fs::path deep = dir.path() / "a" / "b";
    EXPECT_TRUE(qx::write_configuration_folder(deep, *files));
    EXPECT_EQ(compile_folder(deep), sample_image());

    qx::test::write_all(dir.path() / "plain", "x");
    // A path that names a plain file is refused.
    EXPECT_FALSE(qx::write_configuration_folder(dir.path() / "plain", *files));
}

// ---- comparison ---------------------------------------------------------------------------------

TEST(ImageDiff, ListsDifferencesByMeaning) {
    struct Case {
        const char* name;
        std::function<void(qx::ConfigurationFiles&)> change;
        std::vector<std::string> lines;
    };
    // Sets one access cell by field, with the column looked up through access_column.
    auto cell = [](qx::ConfigurationFiles& f, AccessList list, int row, AccessField field, const char* text) {
        f.table->list(list).set_cell(row, qx::access_column(list, field), text);
    };
    const Case cases[] = {
        {"the same", [](qx::ConfigurationFiles&) {}, {}},
        {"an address",
         [&](qx::ConfigurationFiles& f) { cell(f, AccessList::Read, 2, AccessField::Address, "101"); },
         {"read 2: Address 100 -> 101"}},
        {"a type and an operation",
         [&](qx::ConfigurationFiles& f) {
             cell(f, AccessList::Write, 1, AccessField::Type, "Coil Status");
             cell(f, AccessList::Write, 1, AccessField::Operation, ": 10");
         },
         {"write 1: Type \"Holding Register\" -> \"Coil Status\"",
          "write 1: Operation \"x 100\" -> \": 10\""}},
        {"a setting by its name",
         [](qx::ConfigurationFiles& f) { f.settings[ParGenField::DNet_ID] = "13"; },
         {"settings: DNet_ID 12 -> 13"}},
        {"the gateway no longer used",
         [](qx::ConfigurationFiles& f) { f.settings[ParGenField::TCP_EN_GAT] = "0"; },
         {"settings: TCP_EN_GAT 1 -> 0", "settings: TCP_GA_1 10 -> 192", "settings: TCP_GA_2 1 -> 168",
          "settings: TCP_GA_4 254 -> 1"}},
        {"a write added at the end",
         [&](qx::ConfigurationFiles& f) {
             // Row 2 becomes a copy of row 1 with only Position changed, so the diff reports one
             // added write rather than field changes.
             for (int c = 1; c <= qx::access_column_count(AccessList::Write); ++c)
                 f.table->write.set_cell(2, c, f.table->write.cell(1, c));
             cell(f, AccessList::Write, 2, AccessField::Position, "40");
         },
         {"write 2: added (10.0.0.1 port 502, Holding Register, Address 40, NPoint 2)"}},
        {"the last read removed",
         [](qx::ConfigurationFiles& f) { f.table->read.clear_row_values(2); },
         {"read 2: removed (192.168.1.11 port 503, Coil Status, Address 100, NPoint 20)"}},
        {"a diagnosis entry changed and one added",
         [](qx::ConfigurationFiles& f) {
             // Entry 2 changed and entry 3 added; they are reported as one change and one
             // addition.
             f.diagnosis.rows.set_cell(2, qx::kDiagnosisIPColumn, "10.0.0.2");
             f.diagnosis.rows.set_cell(3, qx::kDiagnosisIPColumn, "10.0.0.3");
         },
         {"diagnosis 2: IP_Address 10.0.0.1 -> 10.0.0.2", "diagnosis 3: added (10.0.0.3)"}},
    };
    const std::string base = sample_image();
    for (const Case& c : cases) {
        qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(base);
        ASSERT_TRUE(files);
        c.change(*files);
        qx::test::TempDir dir;
        ASSERT_TRUE(qx::write_configuration_folder(dir.path() / "conf", *files));
        const qx::Result<std::vector<qx::ImageDifference>> diff =
            qx::diff_images(base, compile_folder(dir.path() / "conf"));
        ASSERT_TRUE(diff) << c.name;
        std::vector<std::string> lines;
        for (const qx::ImageDifference& d : *diff)
            lines.push_back(qx::difference_text(d));
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(ImageDiff, BytesThatNoValueShowsAreNamedByOffsetAndAWrongSizeFails) {
    const std::string base = sample_image();
    std::string other = base;
    // Parameter-block byte 0x500 is held by no setting, so the diff can only name it by file
    // offset and raw byte values.
    other[qx::kParamBlockOffset + 0x500] = 7;
    const auto diff = qx::diff_images(base, other);
    ASSERT_TRUE(diff);
    ASSERT_EQ(diff->size(), 1u);
    EXPECT_EQ(qx::difference_text(diff->front()), "bytes: file offset 0x8500 0x00 -> 0x07");

    // Raw codes behind texts that read alike: an unknown function code against another.
    std::string a = base, b = base;
    // Byte 9 of record 0 is its function code. Both unknown codes read as "function code N", and
    // the diff still tells them apart by the raw number.
    a[9] = 40;
    b[9] = 41;
    const auto codes = qx::diff_images(a, b);
    ASSERT_TRUE(codes);
    ASSERT_FALSE(codes->empty());
    EXPECT_EQ(qx::difference_text(codes->front()),
              "read 1: Type \"function code 40\" -> \"function code 41\"");

    // An image one byte short is refused: the diff fails instead of listing differences.
    EXPECT_FALSE(qx::diff_images(base, base.substr(1)));
}

} // namespace
