/*
 * Exercises the configuration compiler end to end. Each test writes ParGen, access-table and
 * diagnosis XML files into a temporary folder and runs Compile_Bin on them through Build. It then
 * checks the parameter block, the request records, the IP list, or the message of a compile that
 * stopped. The helpers build those files from attribute lists, so most cases are a valid sample
 * read or write row with one attribute replaced or removed. Further tests carry a Type text
 * through CSV import, the save check and the lint, compare compile_records with a compile of the
 * same records saved as files, and check that compile_configuration writes bin/bank.bin only on
 * success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/common/addresses.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/strings/slots.h"
#include "core/tables/diagnosis_list.h"
#include "core/tables/lint.h"
#include "core/tables/list_csv.h"
#include "testkit/full_configuration.h"
#include "testkit/image_test_support.h"
#include "testkit/table_samples.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;
using qx::AccessField;
using qx::AccessList;

// A complete, valid Modbus_Read row that reads 10 Holding Registers. Most cases change just one
// attribute of it with with or without, so every other attribute stays valid.
Attrs read_row() {
    return {{"IP_Address", "192.168.1.10"},
            {"Port", "502"},
            {"Slave_ID", "1"},
            {"Type", "Holding Register"},
            {"Address", "0"},
            {"NPoint", "10"},
            {"PollTime", "1000"},
            {"MaxError", "3"},
            {"Position", "0"},
            {"Bit", "0"},
            {"Float_Conv", "N"},
            {"Endian", "Little"},
            {"Operation", "None"},
            {"Signed", "N"},
            {"Swap_W", "N"},
            {"Swap", "N"},
            {"Mnemonic", "label"}};
}

Attrs write_row() {
    Attrs a = read_row();
    // Index 7 puts OnChange between PollTime and MaxError. This is the same column order as the
    // write list's CSV header in TypeTextsThroughImportCheckLintAndCompile.
    a.insert(a.begin() + 7, {"OnChange", "N"});
    return a;
}

// Replaces the value of the first attribute with that name and returns at once, so later copies of
// a repeated name are left alone. A name that is not present is appended at the end, as OnChange
// is for a read row in ConversionAndSwapFlags.
Attrs with(Attrs a, const std::string& name, const std::string& value) {
    for (auto& [n, v] : a)
        if (n == name) {
            v = value;
            return a;
        }
    a.emplace_back(name, value);
    return a;
}

// Removes every attribute with that name, which is how the missing-attribute cases are made.
Attrs without(Attrs a, const std::string& name) {
    std::erase_if(a, [&](const auto& p) { return p.first == name; });
    return a;
}

// Escapes the characters that would end a double-quoted attribute value or start an entity. '>',
// tabs and everything else are copied unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Builds one self-closing row element with the attributes in vector order; {{"Port","502"}} gives
// <row Port="502"/>.
std::string row(const Attrs& attrs) {
    std::string out = "<row";
    for (const auto& [name, value] : attrs)
        out += " " + name + "=\"" + escaped(value) + "\"";
    return out + "/>";
}

// Puts the read rows and then the write rows into their two lists under a BACnet_to_Modbus root,
// followed by a trailing comment. Empty vectors still produce both list elements, which the
// compiler requires (see the no-list cases below).
std::string access_xml(const std::vector<Attrs>& reads, const std::vector<Attrs>& writes) {
    std::string out = "<BACnet_to_Modbus><Modbus_Read>";
    for (const Attrs& a : reads)
        out += row(a);
    out += "</Modbus_Read><Modbus_Write>";
    for (const Attrs& a : writes)
        out += row(a);
    return out + "</Modbus_Write></BACnet_to_Modbus><!--SW_VERSION = 2.001-->";
}

// Each address becomes a row with an empty Mnemonic; PrettyPrintedFilesCompileLikeRawOnes shows
// that rows without Mnemonic compile to the same bytes.
std::string diagnosis_xml(const std::vector<std::string>& addresses) {
    std::string out = "<Diagnosis><IP_Address_List>";
    for (const std::string& a : addresses)
        out += row({{"IP_Address", a}, {"Mnemonic", ""}});
    return out + "</IP_Address_List></Diagnosis><!--SW_VERSION = 2.001-->";
}

// Element texts are inserted unescaped, so a case can place markup such as a child element or a
// CDATA section inside an element, and a repeated name stays repeated.
std::string pargen_xml(const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string out = "<Par_Gen>";
    for (const auto& [name, text] : elements)
        out += "<" + name + ">" + text + "</" + name + ">";
    return out + "</Par_Gen><!--SW_VERSION = 2.001-->";
}

// A file left unset is not written at all, so Build({}) compiles a folder holding none of the
// three sources.
struct Files {
    std::optional<std::string> pargen = std::nullopt;
    std::optional<std::string> access = std::nullopt;
    std::optional<std::string> diagnosis = std::nullopt;
};

// Constructing a Build performs the whole compile. dir is declared first, so the temporary folder
// exists before the constructor body writes into it. The image is held by pointer, and a test can
// pass it to Compile_Bin again, as the reuse test does.
struct Build {
    qx::test::TempDir dir;
    std::unique_ptr<qx::ConfigImage> image = std::make_unique<qx::ConfigImage>();
    qx::Status status;

    explicit Build(const Files& files) {
        // in_folder gives the three source paths inside the temporary folder; only those given
        // content in files are created.
        const auto sources = qx::CompileSources::in_folder(dir.path());
        if (files.pargen)
            qx::test::write_all(sources.ParGen_File, *files.pargen);
        if (files.access)
            qx::test::write_all(sources.ModbusTCPM_SetAccess_File, *files.access);
        if (files.diagnosis)
            qx::test::write_all(sources.Diagnosis_File, *files.diagnosis);
        // The status is stored rather than asserted, because many tests expect the compile to
        // stop.
        status = qx::Compile_Bin(*image, sources);
    }
    const qx::ParamBlock& param() const { return image->param; }
    // k indexes the image's request records directly; ReadsComeFirstThenWritesAndTheCountIsStored
    // also reads the slot just past the last request.
    const qx::RequestRecord& request(std::size_t k) const { return image->requests[k]; }
};

using Octets = std::array<std::uint8_t, 4>;

TEST(Compiler, WithoutFilesTheImageKeepsItsResetValues) {
    Build b({});
    ASSERT_TRUE(b.status) << b.status.error;
    const auto reset = qx::test::reset_image();
    // The reset image is serialised before its bytes are compared with the compiled ones.
    reset->serialise();
    EXPECT_EQ(b.image->length(), 35072u);
    EXPECT_EQ(b.image->bytes(), reset->bytes());
    EXPECT_EQ(b.param().checksum, 4372u);
    EXPECT_EQ(b.param().baud_rate, 250000u);
    EXPECT_EQ(b.param().IP_Address, (Octets{192, 168, 2, 205}));
}

TEST(Compiler, ParGenWithoutKnownElementsGivesTheCompilerDefaults) {
    // A ParGen.xml whose root and children are all unknown still counts as present. Every
    // parameter therefore takes the compiler's own default instead of the reset value.
    Build b({.pargen = "<Other><Unknown>1</Unknown></Other>"});
    ASSERT_TRUE(b.status) << b.status.error;
    const qx::ParamBlock& p = b.param();
    EXPECT_EQ(p.IP_Address, (Octets{192, 168, 0, 10}));
    EXPECT_EQ(p.subnet_mask, (Octets{255, 255, 255, 0}));
    EXPECT_EQ(p.gateway, (Octets{255, 255, 255, 255}));
    EXPECT_EQ(p.node_address, 1u);
    EXPECT_EQ(p.baud_rate, 500000u);
    EXPECT_EQ(p.input_size, 455u);
    EXPECT_EQ(p.output_size, 455u);
    EXPECT_EQ(p.input_size_copy, 455u);
    EXPECT_EQ(p.output_size_copy, 455u);
    EXPECT_EQ(p.error_check, 0);
    EXPECT_EQ(p.start_address, 3);
    EXPECT_EQ(p.request_table_address, 0x60000u);
    EXPECT_EQ(p.ip_list_address, 0x68800u);
}

TEST(Compiler, ParGenConversions) {
    using Check = std::function<void(const qx::ParamBlock&)>;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> elements;
        Check check;
    };
    // Each case compiles a ParGen.xml holding only its listed elements, so everything it does not
    // name keeps the defaults of the previous test. DNet_Baud 0, 1 and 2 select 125000, 250000 and
    // 500000; any other integer gives 250000, while text or an empty element falls back to the
    // 500000 default. An octet keeps its low 8 bits, so 300 gives 300 - 256 = 44. The text "7 " is
    // refused and leaves the default last octet 10, while " 7" is read as 7.
    const std::vector<Case> cases = {
        {"baud 0", {{"DNet_Baud", "0"}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 125000u); }},
        {"baud 1", {{"DNet_Baud", "1"}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 250000u); }},
        {"baud 2", {{"DNet_Baud", "2"}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 500000u); }},
        {"baud 7", {{"DNet_Baud", "7"}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 250000u); }},
        {"baud -1", {{"DNet_Baud", "-1"}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 250000u); }},
        {"baud text", {{"DNet_Baud", "fast"}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 500000u); }},
        {"baud empty", {{"DNet_Baud", ""}}, [](auto& p) { EXPECT_EQ(p.baud_rate, 500000u); }},
        {"octet 300", {{"TCP_IP_1", "300"}}, [](auto& p) { EXPECT_EQ(p.IP_Address[0], 44); }},
        {"octet hex", {{"TCP_IP_2", "$FF"}}, [](auto& p) { EXPECT_EQ(p.IP_Address[1], 255); }},
        {"octet leading blank", {{"TCP_IP_3", " 7"}}, [](auto& p) { EXPECT_EQ(p.IP_Address[2], 7); }},
        {"octet trailing blank", {{"TCP_IP_4", "7 "}}, [](auto& p) { EXPECT_EQ(p.IP_Address[3], 10); }},
        {"octet element with child",
         {{"TCP_SM_4", "<b>1</b>"}},
         [](auto& p) { EXPECT_EQ(p.subnet_mask[3], 0); }},
        {"octet CDATA", {{"TCP_SM_4", "<![CDATA[128]]>"}}, [](auto& p) { EXPECT_EQ(p.subnet_mask[3], 128); }},
        {"gateway on",
         {{"TCP_EN_GAT", "1"}, {"TCP_GA_1", "10"}, {"TCP_GA_2", "0"}, {"TCP_GA_3", "0"}, {"TCP_GA_4", "254"}},
         [](auto& p) {
             EXPECT_EQ(p.gateway, (Octets{10, 0, 0, 254}));
         }},
        {"gateway off",
         {{"TCP_EN_GAT", "0"}, {"TCP_GA_1", "10"}, {"TCP_GA_2", "0"}, {"TCP_GA_3", "0"}, {"TCP_GA_4", "254"}},
         [](auto& p) {
             EXPECT_EQ(p.gateway, (Octets{255, 255, 255, 255}));
         }},
        {"gateway flag missing",
         {{"TCP_GA_1", "10"}},
         [](auto& p) {
             EXPECT_EQ(p.gateway, (Octets{255, 255, 255, 255}));
         }},
        {"gateway on, octets missing",
         {{"TCP_EN_GAT", "1"}},
         [](auto& p) {
             EXPECT_EQ(p.gateway, (Octets{192, 168, 0, 1}));
         }},
        {"gateway other text keeps it",
         {{"TCP_EN_GAT", "yes"}},
         [](auto& p) {
             EXPECT_EQ(p.gateway, (Octets{192, 168, 0, 1}));
         }},
        {"node address full width",
         {{"DNet_ID", "70000"}},
         [](auto& p) { EXPECT_EQ(p.node_address, 70000u); }},
        {"node address negative",
         {{"DNet_ID", "-1"}},
         [](auto& p) { EXPECT_EQ(p.node_address, 0xFFFFFFFFu); }},
        {"sizes and copies",
         {{"DNet_NB_IN", "100"}, {"DNet_NB_OUT", "0x20"}},
         [](auto& p) {
             // The hexadecimal "0x20" is read as 32. Each size is stored twice, in its field and
             // in its copy, and both must match.
             EXPECT_EQ(p.input_size, 100u);
             EXPECT_EQ(p.input_size_copy, 100u);
             EXPECT_EQ(p.output_size, 32u);
             EXPECT_EQ(p.output_size_copy, 32u);
         }},
        {"error check 1", {{"DNet_En_Mod_Error", "1"}}, [](auto& p) { EXPECT_EQ(p.error_check, 1); }},
        {"error check Y", {{"DNet_En_Mod_Error", "Y"}}, [](auto& p) { EXPECT_EQ(p.error_check, 0); }},
        {"error check blank 1", {{"DNet_En_Mod_Error", " 1"}}, [](auto& p) { EXPECT_EQ(p.error_check, 0); }},
        {"start address", {{"DNet_Start_Add", "445"}}, [](auto& p) { EXPECT_EQ(p.start_address, 445); }},
        {"start address low 16 bits",
         {{"DNet_Start_Add", "70000"}},
         [](auto& p) { EXPECT_EQ(p.start_address, 70000 & 0xFFFF); }},
        {"first of two elements",
         {{"DNet_ID", "5"}, {"DNet_ID", "6"}},
         [](auto& p) { EXPECT_EQ(p.node_address, 5u); }},
    };
    // In the cases above, DNet_ID keeps all 32 bits, so -1 wraps to 0xFFFFFFFF, while
    // DNet_Start_Add keeps its low 16 bits: 70000 - 65536 = 4464. DNet_En_Mod_Error is 1 only for
    // the exact text "1", because " 1" is not trimmed as an octet is. A repeated element counts by
    // its first copy.
    for (const Case& c : cases) {
        // All cases share one test, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        Build b({.pargen = pargen_xml(c.elements)});
        ASSERT_TRUE(b.status) << b.status.error;
        c.check(b.param());
    }
}

TEST(Compiler, TimeOutAndCyclicDelayNeverReachTheImage) {
    // The two ParGen.xml files differ only by TCP_TimeOut and TCP_CyclicT, and also by where
    // DNet_ID sits among the elements. Identical bytes mean neither setting takes any place in the
    // image.
    Build without({.pargen = pargen_xml({{"DNet_ID", "3"}})});
    Build with({.pargen = pargen_xml({{"TCP_TimeOut", "5000"}, {"DNet_ID", "3"}, {"TCP_CyclicT", "9"}})});
    ASSERT_TRUE(without.status && with.status);
    EXPECT_EQ(with.image->bytes(), without.image->bytes());
}

TEST(Compiler, HoldingRegisterSampleRowGivesTheRecordByteForByte) {
    // Fixes the whole 32-byte record of the sample read row at the start of the image, so any
    // change to the record's field layout or byte order fails here.
    Build b({.access = access_xml({read_row()}, {})});
    ASSERT_TRUE(b.status) << b.status.error;
    EXPECT_EQ(
        qx::test::hex_bytes(b.image->bytes().substr(0, 32)),
        "00 00 00 00 E8 03 00 00 01 03 00 00 0A 00 F6 01 0A 01 A8 C0 00 00 00 00 03 00 00 00 00 00 14 00");
    EXPECT_EQ(b.param().request_count, 1u);
}

TEST(Compiler, FunctionCodesAndByteCounts) {
    struct Case {
        bool write;
        const char* type;
        const char* npoint;
        std::uint8_t function;
        std::uint8_t byte_count;
    };
    // byte_count is set only for reads. A bit type needs one byte per 8 points rounded up (9
    // inputs give 2, 2000 coils give 250), a register type two bytes per point (3 registers give
    // 6). Only the low 8 bits are kept, so 200 registers give 400 & 0xFF = 144. Writes choose the
    // single function for one point (5 or 6) and the multiple one for more (15 or 16), and store
    // byte count 0. Type matching ignores case but not a trailing blank.
    const Case cases[] = {
        {false, "Coil Status", "2000", 1, 250},
        {false, "Coil Status", "1", 1, 1},
        {false, "Input Status", "9", 2, 2},
        {false, "Input Status", "8", 2, 1},
        {false, "Holding Register", "125", 3, 250},
        {false, "Input Register", "1", 4, 2},
        {false, "holding register", "3", 3, 6},
        {false, "INPUT STATUS", "16", 2, 2},
        {false, "Coil Status ", "8", 0, 0}, // not recognised: refused, no record
        {false, "Bogus", "5", 0, 0},
        {false, "Holding Register", "200", 3, 400 & 0xFF},
        {true, "Coil Status", "1", 5, 0},
        {true, "Coil Status", "8", 15, 0},
        {true, "coil status", "1968", 15, 0},
        {true, "Holding Register", "1", 6, 0},
        {true, "Holding Register", "2", 16, 0},
        {true, "HOLDING REGISTER", "123", 16, 0},
        {true, "Input Register", "1", 0, 0},
        {true, "Input Status", "1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.write ? "write " : "read ") + c.type + " " + c.npoint);
        // with is applied twice to a fresh row, replacing Type and NPoint in place, so all other
        // attributes stay valid.
        const Attrs a = with(with(c.write ? write_row() : read_row(), "Type", c.type), "NPoint", c.npoint);
        Build b({.access = c.write ? access_xml({}, {a}) : access_xml({a}, {})});
        // A type the list does not offer gives no function: the compile stops (see TypeTexts...).
        if (c.function == 0) {
            EXPECT_FALSE(b.status);
            continue;
        }
        ASSERT_TRUE(b.status) << b.status.error;
        EXPECT_EQ(b.request(0).function_code, c.function);
        EXPECT_EQ(b.request(0).byte_count, c.byte_count);
        // NPoint is stored as given, even where byte_count was cut to 8 bits.
        EXPECT_EQ(b.request(0).NPoint, std::stoi(c.npoint));
    }
}

// A Type text through every stage that meets it: the CSV import refuses what no drop-down holds
// (the empty text aside, a cell never chosen), the save check and the lint refuse whatever is none
// of the list's types, and the compiler stops on it rather than write function 0 for the device.
TEST(Compiler, TypeTextsThroughImportCheckLintAndCompile) {
    struct Case {
        AccessList list;
        const char* type;
        std::uint8_t function; // with NPoint 1; 0: none of the list's types
    };
    const AccessList R = AccessList::Read;
    const AccessList W = AccessList::Write;
    // Matching ignores case but not blanks, plurals or a doubled space. The write list accepts
    // only the two types a write can use. An empty Type passes import but fails every later stage.
    const Case cases[] = {
        {R, "Coil Status", 1},
        {R, "input status", 2},
        {R, "HOLDING REGISTER", 3},
        {R, "Input Register", 4},
        {W, "coil status", 5},
        {W, "Holding Register", 6},
        {R, "Holding Registers", 0},
        {R, "Input Registers", 0},
        {R, "Coil  Status", 0},
        {W, "Input Register", 0},
        {W, "Input Status", 0},
        {R, " Coil Status", 0},
        {R, "Coil Status ", 0},
        {W, "Holding Register ", 0},
        {R, "", 0},
        {W, "", 0},
    };
    const qx::StringTable strings;
    for (const Case& c : cases) {
        const bool write = c.list == W;
        const std::string type = c.type;
        SCOPED_TRACE(std::string(write ? "write \"" : "read \"") + type + "\"");
        // The full list of allowed types, which the import, lint and compile messages all quote.
        const std::string types = write ? "Coil Status, Holding Register"
                                        : "Coil Status, Input Status, Holding Register, Input Register";

        // Import: one row, every other cell valid.
        const auto csv = [&](const std::string& t) {
            return std::string("IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,") +
                   (write ? "OnChange," : "") +
                   "MaxError,Position,Bit,Float_Conv,Endian,Operation,Signed,Swap_W,Swap,Mnemonic\n" +
                   "10.0.0.1,502,1,\"" + t + "\",0,1,100," + (write ? "N," : "") +
                   "3,0,0,N,Little,None,N,N,N,m\n";
        };
        const qx::TableList csv_list = write ? qx::TableList::Write : qx::TableList::Read;
        auto table = std::make_unique<qx::AccessTable>();
        qx::RowTable& rows = table->list(c.list);
        // Imports into the list of table chosen by csv_list, so table->value below reads the
        // imported cell back.
        const qx::Status imported = qx::import_list_csv(csv(type), csv_list, rows);
        // An empty Type is accepted at import as a cell never chosen, so its failures come only
        // from the save check, lint and compile.
        if (c.function != 0 || type.empty()) {
            ASSERT_TRUE(imported) << imported.error;
            EXPECT_EQ(table->value(c.list, 1, AccessField::Type), type);
        } else {
            EXPECT_EQ(imported.error,
                      "line 2: row 1, column Type: \"" + qx::shown_text(type) + "\" is not one of " + types);
            // The row as a file could hold it.
            ASSERT_TRUE(qx::import_list_csv(csv("Coil Status"), csv_list, rows));
            // set_cell then puts the refused text into the row without any check, so the later
            // stages see the same text the compiled file carries.
            rows.set_cell(1, qx::access_column(c.list, AccessField::Type), type);
        }

        // Save check: check 4 with its own message.
        const qx::CheckResult checked = qx::Controllo_dati(*table, strings);
        EXPECT_EQ(checked.ok, c.function != 0) << checked.message;
        if (c.function == 0) {
            // The message is "Error row 1" followed by the string slot for the list's type error,
            // and field names the Type column of that list.
            EXPECT_EQ(checked.message, "Error row 1" + strings[write ? qx::slot::set_access::kWriteErrorType
                                                                     : qx::slot::set_access::kReadErrorType]);
            EXPECT_EQ(checked.field, qx::access_column(c.list, AccessField::Type));
        }

        // Lint: an error naming the row.
        const qx::LintReport lint = qx::lint_configuration(*table, qx::ParGenRecord{}, qx::DiagnosisList{});
        const auto unknown =
            std::find_if(lint.findings.begin(), lint.findings.end(),
                         [](const qx::LintFinding& f) { return f.kind == qx::LintKind::UnknownType; });
        ASSERT_EQ(unknown != lint.findings.end(), c.function == 0);
        if (c.function == 0) {
            EXPECT_EQ(unknown->severity, qx::LintSeverity::Error);
            // The finding points to the single offending row by list and 1-based index.
            EXPECT_EQ(unknown->rows,
                      (std::vector<qx::LintRow>{{write ? qx::LintList::Write : qx::LintList::Read, 1}}));
            EXPECT_NE(unknown->message.find(std::string(write ? "Modbus Write" : "Modbus Read") +
                                            " row 1, Type: \"" + qx::shown_text(type) + "\" is not one of " +
                                            types),
                      std::string::npos)
                << unknown->message;
        }

        // Compile: the function, or a stop naming file, list, row and value.
        const Attrs a = with(with(write ? write_row() : read_row(), "Type", type), "NPoint", "1");
        // The compile row repeats the row's Type with NPoint 1, so a read gives function 1 to 4
        // and a write 5 or 6.
        Build b({.access = write ? access_xml({}, {a}) : access_xml({a}, {})});
        if (c.function != 0) {
            ASSERT_TRUE(b.status) << b.status.error;
            EXPECT_EQ(b.request(0).function_code, c.function);
            continue;
        }
        EXPECT_FALSE(b.status);
        EXPECT_NE(b.status.error.find(std::string(write ? "Modbus_Write" : "Modbus_Read") +
                                      " row 1, attribute \"Type\": the value \"" + qx::shown_text(type) +
                                      "\" is not one of " + types + "."),
                  std::string::npos)
            << b.status.error;
        // Besides list, row and value, the message names the access file.
        EXPECT_NE(b.status.error.find("ModbusTCPM_SetAccess.xml"), std::string::npos) << b.status.error;
        EXPECT_EQ(b.image->length(), 0u) << "nothing of a stopped compile can be saved";
    }
}

TEST(Compiler, ConversionAndSwapFlags) {
    struct Case {
        const char* name;
        bool write;
        Attrs attrs;
        std::uint8_t conversion;
        std::uint8_t operation;
        std::uint8_t write_flags;
    };
    const Attrs r = read_row();
    const Attrs w = write_row();
    // The expected values give these rules. conversion_flags gets 4 for Signed Y. With Float_Conv
    // Y and an Endian attribute present it gets 2, plus 1 when Endian is Little; a missing Endian
    // drops both float bits but keeps the operation. The operation is read only with Float_Conv Y,
    // and unknown text gives 0. write_flags gets 4 for Swap, 8 for Swap_W and, in write rows only,
    // 1 for OnChange. Y and Endian texts ignore case.
    const std::vector<Case> cases = {
        {"float off ignores operation", false, with(with(r, "Float_Conv", "N"), "Operation", "x 10"), 0, 0,
         0},
        {"float little signed x 100", false,
         with(with(with(with(r, "Float_Conv", "Y"), "Operation", "x 100"), "Endian", "Little"), "Signed",
              "Y"),
         7, 6, 0},
        {"float big : 10", false,
         with(with(with(r, "Float_Conv", "Y"), "Operation", ": 10"), "Endian", "Big"), 2, 1, 0},
        {"lower case", false,
         with(with(with(r, "Float_Conv", "y"), "Operation", "X 10000"), "Endian", "little"), 3, 8, 0},
        {"operation missing", false, without(with(r, "Float_Conv", "Y"), "Operation"), 3, 0, 0},
        {"operation unknown", false, with(with(r, "Float_Conv", "Y"), "Operation", "/ 10"), 3, 0, 0},
        {"endian missing keeps the operation", false,
         without(with(with(r, "Float_Conv", "Y"), "Operation", "x 1000"), "Endian"), 0, 7, 0},
        {"endian missing, signed", false,
         without(with(with(with(r, "Float_Conv", "Y"), "Operation", "x 1000"), "Signed", "Y"), "Endian"), 4,
         7, 0},
        {"float missing", false, without(with(r, "Operation", ": 100"), "Float_Conv"), 0, 0, 0},
        {"float empty", false, with(with(r, "Float_Conv", ""), "Operation", ": 100"), 0, 0, 0},
        {"signed alone", false, with(r, "Signed", "y"), 4, 0, 0},
        {"signed missing", false, without(r, "Signed"), 0, 0, 0},
        {"swap", false, with(r, "Swap", "Y"), 0, 0, 4},
        {"swap words", false, with(r, "Swap_W", "Y"), 0, 0, 8},
        {"both swaps", false, with(with(r, "Swap_W", "y"), "Swap", "Y"), 0, 0, 12},
        {"swaps missing", false, without(without(r, "Swap_W"), "Swap"), 0, 0, 0},
        {"on change and swap", true, with(with(w, "OnChange", "Y"), "Swap", "Y"), 0, 0, 5},
        {"on change lower case", true, with(w, "OnChange", "y"), 0, 0, 1},
        {"on change empty", true, with(w, "OnChange", ""), 0, 0, 0},
        {"on change in a read row is ignored", false, with(r, "OnChange", "Y"), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build b({.access = c.write ? access_xml({}, {c.attrs}) : access_xml({c.attrs}, {})});
        ASSERT_TRUE(b.status) << b.status.error;
        EXPECT_EQ(b.request(0).conversion_flags, c.conversion);
        EXPECT_EQ(b.request(0).operation_code, c.operation);
        EXPECT_EQ(b.request(0).write_flags, c.write_flags);
    }
    // The position in this array is the expected code: None is 0, the four divisors are 1 to 4 and
    // the four multipliers 5 to 8, so "x 100" is 6.
    const char* operations[] = {"None", ": 10",  ": 100",  ": 1000", ": 10000",
                                "x 10", "x 100", "x 1000", "x 10000"};
    // Each operation goes into a float row, because without Float_Conv Y every operation compiles
    // to 0.
    for (std::uint8_t code = 0; code < 9; ++code) {
        Build b(
            {.access = access_xml({with(with(r, "Float_Conv", "Y"), "Operation", operations[code])}, {})});
        ASSERT_TRUE(b.status) << b.status.error;
        EXPECT_EQ(b.request(0).operation_code, code) << operations[code];
    }
}

TEST(Compiler, NumbersAndAddressesOfARow) {
    using Check = std::function<void(const qx::RequestRecord&)>;
    struct Case {
        const char* name;
        Attrs attrs;
        Check check;
    };
    const Attrs r = read_row();
    const std::vector<Case> cases = {
        {"port missing", without(r, "Port"), [](auto& q) { EXPECT_EQ(q.Port, 502); }},
        {"port not a number", with(r, "Port", "http"), [](auto& q) { EXPECT_EQ(q.Port, 502); }},
        {"port low 16 bits", with(r, "Port", "70000"), [](auto& q) { EXPECT_EQ(q.Port, 70000 & 0xFFFF); }},
        {"port hexadecimal", with(r, "Port", "$1F7"), [](auto& q) { EXPECT_EQ(q.Port, 503); }},
        {"unit id low 8 bits", with(r, "Slave_ID", "257"), [](auto& q) { EXPECT_EQ(q.Slave_ID, 1); }},
        {"address low 16 bits", with(r, "Address", "65537"), [](auto& q) { EXPECT_EQ(q.Address, 1); }},
        {"poll time full width", with(r, "PollTime", "100000000"),
         [](auto& q) { EXPECT_EQ(q.PollTime, 100000000u); }},
        {"max error", with(r, "MaxError", "+42"), [](auto& q) { EXPECT_EQ(q.MaxError, 42u); }},
        {"position and bit", with(with(r, "Position", "454"), "Bit", "7"),
         [](auto& q) {
             EXPECT_EQ(q.Position, 454);
             EXPECT_EQ(q.Bit, 7);
         }},
        {"address with blanks", with(r, "IP_Address", " 192 . 168 .1. 10 "),
         [](auto& q) { EXPECT_EQ(q.slave_ip, 0xC0A8010Au); }},
        {"octet low 8 bits", with(r, "IP_Address", "10.0.0.300"),
         [](auto& q) { EXPECT_EQ(q.slave_ip, 0x0A00002Cu); }},
        {"hexadecimal octets", with(r, "IP_Address", "$0A.0x0B.x0C.13"),
         [](auto& q) { EXPECT_EQ(q.slave_ip, 0x0A0B0C0Du); }},
        {"mnemonic is not read", with(r, "Mnemonic", "<&>\"\t"),
         [](auto& q) { EXPECT_EQ(q.function_code, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build b({.access = access_xml({c.attrs}, {})});
        ASSERT_TRUE(b.status) << b.status.error;
        c.check(b.request(0));
        // reserved must stay 0 whatever the row holds.
        EXPECT_EQ(b.request(0).reserved, 0u);
    }
    // A repeated attribute: the first one counts (written by hand, since a row builder cannot repeat).
    Build b(
        {.access =
             "<r><Modbus_Read><row IP_Address=\"1.2.3.4\" Slave_ID=\"5\" Slave_ID=\"x\" Type=\"Coil Status\" "
             "NPoint=\"1\" Address=\"0\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\"/>"
             "</Modbus_Read><Modbus_Write/></r>"});
    ASSERT_TRUE(b.status) << b.status.error;
    // Slave_ID takes 5 from the first copy, and the second copy "x", which is no integer, does not
    // stop the compile.
    EXPECT_EQ(b.request(0).Slave_ID, 5);
}

// Whatever shortcut the compiler takes, a slave address and a number read exactly as the
// address-splitting rule and the integer conversion read them.
TEST(Compiler, AddressesAndNumbersReadAsTheCommonRulesReadThem) {
    // Fixed texts cover blanks, empty parts, signs, hexadecimal prefixes and wrong part counts;
    // 200 random texts are added below.
    std::vector<std::string> texts = {
        "192.168.1.10", "0.0.0.0",  "255.255.255.255", "1.2.3.256", "1.2.3.1000", "001.002.003.004",
        "1.2.3.4 ",     " 1.2.3.4", "1. 2.3.4",        "1.2.3",     "1.2.3.4.5",  "1..3.4",
        ".1.2.3",       "1.2.3.",   "$A.x0B.0xC.+13",  "-1.2.3.4",  "",           "...",
        "a.b.c.d"};
    // The fixed seed makes the random texts the same on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    // The dot is listed twice, doubling its odds, so more random texts come close to a dotted
    // address.
    const std::string alphabet = "0123456789.. x$+-";
    for (int k = 0; k < 200; ++k) {
        std::string t;
        // Lengths run from 1 to 16 characters.
        const int length = 1 + static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i)
            t += alphabet[random() % alphabet.size()];
        texts.push_back(t);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE("address \"" + text + "\"");
        std::optional<std::uint32_t> expected = 0;
        for (const std::string_view part : qx::split_address_for_compile(text)) {
            const auto value = qx::parse_int(part);
            if (!value) {
                expected.reset();
                break;
            }
            *expected = (*expected << 8) | static_cast<std::uint8_t>(*value);
        }
        Build b({.access = access_xml({with(read_row(), "IP_Address", text)}, {})});
        // The compile must succeed exactly when the reference does, and must then store the same
        // value.
        ASSERT_EQ(b.status.ok, expected.has_value()) << b.status.error;
        if (expected) {
            EXPECT_EQ(b.request(0).slave_ip, *expected);
        }
    }
    // Each text is used for both PollTime and Port. PollTime has no fallback, so a text that
    // parse_int refuses must stop the compile. An accepted text is stored as 32 bits in PollTime
    // and as its low 16 bits in Port.
    for (const char* text : {"0", "7", "007", "123456789", "1234567890", "2147483647", "2147483648", "-5",
                             "+5", " 5", "5 ", "$10", "0x10", "x1F", "1e3", "", "12a", "0000000000012"}) {
        SCOPED_TRACE(std::string("number \"") + text + "\"");
        const auto expected = qx::parse_int(text);
        Build b({.access = access_xml({with(with(read_row(), "PollTime", text), "Port", text)}, {})});
        ASSERT_EQ(b.status.ok, expected.has_value()) << b.status.error;
        if (expected) {
            EXPECT_EQ(b.request(0).PollTime, static_cast<std::uint32_t>(*expected));
            EXPECT_EQ(b.request(0).Port, static_cast<std::uint16_t>(*expected));
        }
    }
}

TEST(Compiler, ReadsComeFirstThenWritesAndTheCountIsStored) {
    std::vector<Attrs> reads, writes;
    for (int k = 0; k < 3; ++k)
        reads.push_back(with(read_row(), "Address", std::to_string(100 + k)));
    for (int k = 0; k < 2; ++k)
        writes.push_back(with(with(write_row(), "Address", std::to_string(200 + k)), "NPoint", "1"));
    Build b({.access = access_xml(reads, writes)});
    ASSERT_TRUE(b.status) << b.status.error;
    // Three reads and two writes give request_count 5. Records 0 to 2 are the reads and 3 to 4 the
    // writes, each in file order.
    EXPECT_EQ(b.param().request_count, 5u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(b.request(k).Address, 100 + k);
        EXPECT_EQ(b.request(k).function_code, 3);
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(b.request(3 + k).Address, 200 + k);
        EXPECT_EQ(b.request(3 + k).function_code, 6);
        EXPECT_EQ(b.request(3 + k).byte_count, 0);
    }
    // The slot after the last request equals a default-constructed record.
    EXPECT_EQ(b.request(5), qx::RequestRecord{});
}

TEST(Compiler, DiagnosisEntries) {
    Build b({.diagnosis = diagnosis_xml({"192.168.1", "10.0.0.300", "a.b.c.d", "", " 10 . 1 . 2 . 3 ",
                                         "$0A.0x0B.12.13", "1.2.3.4.5"})});
    ASSERT_TRUE(b.status) << b.status.error;
    EXPECT_EQ(b.param().ip_list_count, 7);
    const std::vector<Octets> expected = {{192, 168, 0, 1}, {10, 0, 0, 44},   {0, 0, 0, 0}, {0, 0, 0, 0},
                                          {10, 1, 2, 3},    {10, 11, 12, 13}, {1, 2, 3, 0}};
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(b.image->ip_list[k], expected[k]) << k;
    // The slot after the seven entries stays zero.
    EXPECT_EQ(b.image->ip_list[7], (Octets{}));
}

TEST(Compiler, PrettyPrintedFilesCompileLikeRawOnes) {
    Build raw({.access = access_xml({read_row()}, {write_row()}), .diagnosis = diagnosis_xml({"1.2.3.4"})});
    // The same rows, with newlines and indentation between elements, no Mnemonic in the diagnosis
    // row and no trailing comment in that file, must still give identical bytes.
    Build pretty({.access = "<BACnet_to_Modbus>\n  <Modbus_Read>\n    " + row(read_row()) +
                            "\n  </Modbus_Read>\n  <Modbus_Write>\n    " + row(write_row()) +
                            "\n  </Modbus_Write>\n</BACnet_to_Modbus>\n<!--SW_VERSION = 2.001-->\n",
                  .diagnosis = "<Diagnosis>\n <IP_Address_List>\n  " + row({{"IP_Address", "1.2.3.4"}}) +
                               "\n </IP_Address_List>\n</Diagnosis>\n"});
    ASSERT_TRUE(raw.status) << raw.status.error;
    ASSERT_TRUE(pretty.status) << pretty.status.error;
    EXPECT_EQ(pretty.image->bytes(), raw.image->bytes());
    // A list holding only blanks is empty.
    Build blank({.access = "<a><Modbus_Read>\n</Modbus_Read><Modbus_Write> </Modbus_Write></a>",
                 .diagnosis = "<d><IP_Address_List>\n\t</IP_Address_List></d>"});
    ASSERT_TRUE(blank.status) << blank.status.error;
    EXPECT_EQ(blank.param().request_count, 0u);
    EXPECT_EQ(blank.param().ip_list_count, 0);
}

TEST(Compiler, RootElementOfAnyNameIsRead) {
    // Lists and settings are found by element name under a root of any name, and the write list
    // may come before the read list.
    Build b(
        {.pargen = "<Other><DNet_ID>9</DNet_ID></Other>",
         .access = "<X><Modbus_Write/><Modbus_Read>" + row(read_row()) + "</Modbus_Read></X>",
         .diagnosis = "<Y><IP_Address_List>" + row({{"IP_Address", "1.2.3.4"}}) + "</IP_Address_List></Y>"});
    ASSERT_TRUE(b.status) << b.status.error;
    EXPECT_EQ(b.param().node_address, 9u);
    EXPECT_EQ(b.param().request_count, 1u);
    EXPECT_EQ(b.param().ip_list_count, 1);
}

// Every stopping error: the message names the file, the list and row, the attribute and the value.
TEST(Compiler, StoppingErrorsNameFileListRowAttributeAndValue) {
    struct Case {
        const char* name;
        Files files;
        std::vector<std::string> expected; // substrings of the message besides the file name
        const char* file;
    };
    const char* access = "ModbusTCPM_SetAccess.xml";
    const char* diagnosis = "Diagnosis.xml";
    const Attrs r = read_row();
    const Attrs w = write_row();
    // Each bad row follows a valid row in its list, so it is reported as row 2. The other list
    // keeps its valid row and so always exists.
    auto bad_read = [&](const Attrs& a) { return Files{.access = access_xml({r, a}, {w})}; };
    auto bad_write = [&](const Attrs& a) { return Files{.access = access_xml({r}, {w, a})}; };

    std::vector<Case> cases;
    // Each required attribute is removed from a read row and from a write row, and must be
    // reported as missing in both.
    for (const char* attribute :
         {"IP_Address", "Slave_ID", "Type", "NPoint", "Address", "PollTime", "MaxError", "Position", "Bit"}) {
        cases.push_back({attribute,
                         bad_read(without(r, attribute)),
                         {"Modbus_Read row 2", std::string("attribute \"") + attribute + "\" is missing"},
                         access});
        cases.push_back({attribute,
                         bad_write(without(w, attribute)),
                         {"Modbus_Write row 2", std::string("attribute \"") + attribute + "\" is missing"},
                         access});
    }
    // OnChange is required only in the write list.
    cases.push_back({"OnChange",
                     bad_write(without(w, "OnChange")),
                     {"Modbus_Write row 2", "attribute \"OnChange\" is missing"},
                     access});
    // Texts that must be refused as integers: words, a decimal point, an empty value, a trailing
    // blank, a lone sign or prefix, and an 11-digit number beyond 32 bits.
    const std::pair<const char*, const char*> not_integers[] = {
        {"Slave_ID", "one"},   {"NPoint", "1.5"}, {"Address", ""}, {"PollTime", "10 "},
        {"MaxError", "three"}, {"Position", "-"}, {"Bit", "0x"},   {"Address", "99999999999"}};
    for (const auto& [attribute, value] : not_integers) {
        cases.push_back({attribute,
                         bad_read(with(r, attribute, value)),
                         {"Modbus_Read row 2", std::string("attribute \"") + attribute + "\": the value \"" +
                                                   value + "\" is not an integer"},
                         access});
        cases.push_back({attribute,
                         bad_write(with(w, attribute, value)),
                         {"Modbus_Write row 2", std::string("attribute \"") + attribute + "\": the value \"" +
                                                    value + "\" is not an integer"},
                         access});
    }
    // Address messages quote the whole address and the first failing part with its 1-based number.
    cases.push_back({"three-part address",
                     bad_read(with(r, "IP_Address", "192.168.1")),
                     {"Modbus_Read row 2", "attribute \"IP_Address\"", "\"192.168.1\"", "part 3 is \"\""},
                     access});
    cases.push_back({"letters in the address",
                     bad_write(with(w, "IP_Address", "10.0.zero.1")),
                     {"Modbus_Write row 2", "\"10.0.zero.1\"", "part 3 is \"zero\""},
                     access});
    cases.push_back({"empty address",
                     bad_read(with(r, "IP_Address", "")),
                     {"Modbus_Read row 2", "part 1 is \"\""},
                     access});
    // Order of the attributes in a row: the first failing one in reading order is reported.
    cases.push_back({"address before unit id",
                     bad_read(with(with(r, "IP_Address", "1.2.3"), "Slave_ID", "x")),
                     {"IP_Address"},
                     access});
    // Reads check Type before NPoint, but writes check NPoint before Type, so the same two faults
    // are reported differently in each list.
    cases.push_back({"read: type before count",
                     bad_read(with(without(r, "Type"), "NPoint", "x")),
                     {"\"Type\" is missing"},
                     access});
    cases.push_back({"write: count before type",
                     bad_write(with(without(w, "Type"), "NPoint", "x")),
                     {"\"NPoint\": the value \"x\""},
                     access});
    // In a write row, OnChange is checked before Position.
    cases.push_back({"write: on change before position",
                     bad_write(with(without(w, "OnChange"), "Position", "x")),
                     {"\"OnChange\" is missing"},
                     access});
    cases.push_back({"position before bit",
                     bad_read(without(without(r, "Bit"), "Position")),
                     {"\"Position\" is missing"},
                     access});
    // A comment or non-blank text inside a list stops the compile and is counted as a row at its
    // position.
    cases.push_back({"comment as a row",
                     {.access = "<a><Modbus_Read>" + row(r) + "<!-- x --></Modbus_Read><Modbus_Write/></a>"},
                     {"Modbus_Read row 2 is a comment"},
                     access});
    cases.push_back({"text as a row",
                     {.access = "<a><Modbus_Read/><Modbus_Write>text</Modbus_Write></a>"},
                     {"Modbus_Write row 1 is text"},
                     access});
    cases.push_back({"diagnosis row without address",
                     {.diagnosis = "<d><IP_Address_List><row IP_Address=\"1.2.3.4\"/><row Mnemonic=\"x\"/>"
                                   "</IP_Address_List></d>"},
                     {"IP_Address_List row 2", "attribute \"IP_Address\" is missing"},
                     diagnosis});
    // Structure.
    cases.push_back({"declaration before the access table",
                     {.access = "<?xml version=\"1.0\"?>" + access_xml({r}, {})},
                     {"begins with an XML declaration instead of its root element"},
                     access});
    // Anything before the root element, whether a declaration or a comment, stops the compile; the
    // cases cover all three files.
    cases.push_back({"comment before the diagnosis list",
                     {.diagnosis = "<!--c-->" + diagnosis_xml({"1.2.3.4"})},
                     {"begins with a comment instead of its root element"},
                     diagnosis});
    cases.push_back({"declaration before ParGen.xml",
                     {.pargen = "<?xml version=\"1.0\"?><Par_Gen/>"},
                     {"begins with an XML declaration"},
                     "ParGen.xml"});
    cases.push_back({"no read list", {.access = "<a><Modbus_Write/></a>"}, {"no Modbus_Read list"}, access});
    // List names are matched with their case, so modbus_write is not taken for the write list.
    cases.push_back({"no write list",
                     {.access = "<a><Modbus_Read/><modbus_write/></a>"},
                     {"no Modbus_Write list"},
                     access});
    cases.push_back(
        {"no IP list", {.diagnosis = "<d><IP_List/></d>"}, {"no IP_Address_List list"}, diagnosis});
    cases.push_back({"malformed access table",
                     {.access = "<a>\n<Modbus_Read>\n</a>"},
                     {"not a valid XML", "line 3"},
                     access});
    cases.push_back({"malformed ParGen.xml",
                     {.pargen = "<Par_Gen><DNet_ID>1</Par_Gen>"},
                     {"not a valid XML", "line 1"},
                     "ParGen.xml"});
    // An empty file counts as invalid XML, unlike a file that is absent.
    cases.push_back({"empty diagnosis file", {.diagnosis = ""}, {"not a valid XML"}, diagnosis});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build b(c.files);
        ASSERT_FALSE(b.status.ok);
        const std::string& e = b.status.error;
        // Every message must contain the offending file's full path as path_text prints it, and
        // nothing of the stopped build may remain in the image.
        EXPECT_NE(e.find(qx::path_text(b.dir.path() / c.file)), std::string::npos) << e;
        for (const std::string& part : c.expected)
            EXPECT_NE(e.find(part), std::string::npos) << "missing \"" << part << "\" in: " << e;
        EXPECT_EQ(b.image->length(), 0u) << "a stopped build leaves nothing to save";
    }
}

TEST(Compiler, AFileThatCannotBeReadStops) {
    qx::test::TempDir dir;
    const auto sources = qx::CompileSources::in_folder(dir.path());
    // A folder in place of Diagnosis.xml exists but cannot be read as a file. Unlike an absent
    // file, this stops the compile and the message names the file.
    fs::create_directory(sources.Diagnosis_File); // exists, but is no file
    qx::ConfigImage image;
    const qx::Status s = qx::Compile_Bin(image, sources);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("Diagnosis.xml"), std::string::npos) << s.error;
}

TEST(Compiler, CapacityOfTheRequestTableAndTheIPList) {
    const Attrs r = read_row();
    const Attrs w = with(write_row(), "Address", "77");
    {
        // 1000 reads and 24 writes fill the 1024 request slots exactly, and 64 addresses fill the
        // IP list. The last slot, 1023, must hold a write with Address 77, because writes follow
        // reads.
        Build full({.access = access_xml(std::vector<Attrs>(1000, r), std::vector<Attrs>(24, w)),
                    .diagnosis = diagnosis_xml(std::vector<std::string>(64, "10.0.0.1"))});
        ASSERT_TRUE(full.status) << full.status.error;
        EXPECT_EQ(full.param().request_count, 1024u);
        EXPECT_EQ(full.request(1023).Address, 77);
        EXPECT_EQ(full.param().ip_list_count, 64);
        EXPECT_EQ(full.image->ip_list[63], (Octets{10, 0, 0, 1}));
    }
    {
        Build over({.access = access_xml(std::vector<Attrs>(1000, r), std::vector<Attrs>(25, w))});
        ASSERT_FALSE(over.status.ok);
        // The message gives the total, the count in each list and the capacity.
        for (const char* part :
             {"1025 requests", "1000 in Modbus_Read", "25 in Modbus_Write", "room for 1024"})
            EXPECT_NE(over.status.error.find(part), std::string::npos) << part << ": " << over.status.error;
        EXPECT_EQ(over.image->length(), 0u);
    }
    {
        // Even far over the limit, the total is counted in full rather than stopping at the
        // capacity.
        Build over({.access = access_xml(std::vector<Attrs>(2000, r), std::vector<Attrs>(2000, w))});
        ASSERT_FALSE(over.status.ok);
        EXPECT_NE(over.status.error.find("4000 requests"), std::string::npos) << over.status.error;
    }
    {
        // One entry past the 64 the IP list holds.
        Build over({.diagnosis = diagnosis_xml(std::vector<std::string>(65, "10.0.0.1"))});
        ASSERT_FALSE(over.status.ok);
        for (const char* part : {"65 diagnosis entries", "room for 64"})
            EXPECT_NE(over.status.error.find(part), std::string::npos) << part << ": " << over.status.error;
    }
}

TEST(Compiler, BuildsAreByteIdenticalAndNothingOfAnEarlierBuildSurvives) {
    const Files small{.pargen = pargen_xml({{"DNet_ID", "4"}}),
                      .access = access_xml({read_row()}, {}),
                      .diagnosis = diagnosis_xml({"1.1.1.1"})};
    const Files large{.pargen = pargen_xml({{"DNet_ID", "9"}, {"TCP_EN_GAT", "1"}, {"DNet_Baud", "0"}}),
                      .access = access_xml(std::vector<Attrs>(30, with(read_row(), "Swap", "Y")),
                                           std::vector<Attrs>(30, write_row())),
                      .diagnosis = diagnosis_xml(std::vector<std::string>(64, "9.9.9.9"))};
    Build first(small);
    Build second(small);
    ASSERT_TRUE(first.status && second.status);
    EXPECT_EQ(first.image->bytes(), second.image->bytes());

    // The same image object, rebuilt from the small configuration after the large one.
    Build reused(large);
    ASSERT_TRUE(reused.status);
    // sources points at the first build's folder, which still holds the small files, so the image
    // filled by the large build is recompiled from them.
    const auto sources = qx::CompileSources::in_folder(first.dir.path());
    ASSERT_TRUE(qx::Compile_Bin(*reused.image, sources));
    // Equal bytes mean that nothing of the large build's 60 requests, 64 entries or settings
    // remains.
    EXPECT_EQ(reused.image->bytes(), first.image->bytes());
}

TEST(Compiler, SampleConfigurationFromTestData) {
    // QX_TEST_DATA is a macro naming the test-data folder.
    const fs::path folder = fs::path(QX_TEST_DATA) / "compile" / "sample";
    qx::ConfigImage image;
    const qx::Status s = qx::Compile_Bin(image, qx::CompileSources::in_folder(folder));
    ASSERT_TRUE(s) << s.error;
    const qx::ParamBlock& p = image.param;
    EXPECT_EQ(p.IP_Address, (Octets{10, 1, 2, 3}));
    EXPECT_EQ(p.gateway, (Octets{10, 1, 0, 254}));
    EXPECT_EQ(p.baud_rate, 125000u);
    EXPECT_EQ(p.node_address, 12u);
    EXPECT_EQ(p.input_size, 64u);
    EXPECT_EQ(p.output_size_copy, 32u);
    EXPECT_EQ(p.error_check, 1);
    EXPECT_EQ(p.start_address, 40);
    EXPECT_EQ(p.request_count, 3u);
    EXPECT_EQ(p.ip_list_count, 2);
    EXPECT_EQ(image.requests[1].function_code, 1);
    // Function 1 reads coils, and byte count 3 means 17 to 24 points at 8 per byte.
    EXPECT_EQ(image.requests[1].byte_count, 3);
    EXPECT_EQ(image.requests[1].Bit, 3);
    const qx::RequestRecord& w = image.requests[2];
    // By the flag values in ConversionAndSwapFlags, conversion 7 is 4 + 2 + 1 (signed, float,
    // little endian), operation 6 is "x 100", and write flags 9 are 8 + 1 (Swap_W and OnChange).
    EXPECT_EQ(w.function_code, 16);
    EXPECT_EQ(w.conversion_flags, 7);
    EXPECT_EQ(w.operation_code, 6);
    EXPECT_EQ(w.write_flags, 9);
    EXPECT_EQ(image.ip_list[1], (Octets{10, 0, 0, 1}));
}

// Records held in memory compile to the very image their saved files give, and a row that cannot be
// converted stops with the words of the file's compile.
TEST(CompileRecords, GiveTheImageOfTheirSavedFiles) {
    struct Case {
        const char* name;
        const qx::AccessTable* table;
        const qx::ParGenRecord* settings;
        const qx::DiagnosisList* diagnosis;
    };
    const qx::bench::FullConfiguration& full = qx::bench::full_configuration();
    const std::unique_ptr<qx::AccessTable> awkward = qx::test::awkward_access_table();
    // Its texts as they are; only a Bit the image needs as a number.
    awkward->read.set_cell(1, qx::access_column(AccessList::Read, AccessField::Bit), "0");
    qx::ParGenRecord other_settings;
    other_settings[qx::ParGenField::DNet_NB_IN] = "64";
    other_settings[qx::ParGenField::TCP_EN_GAT] = "1";
    other_settings[qx::ParGenField::DNet_ID] = "17";
    const qx::DiagnosisList no_entries;
    const qx::AccessTable empty;
    // The three cases pair the full bench configuration, a table with awkward texts and an empty
    // table with settings and diagnosis lists.
    const Case cases[] = {
        {"full", full.table.get(), &full.settings, &full.diagnosis},
        {"awkward texts", awkward.get(), &other_settings, &no_entries},
        {"empty", &empty, &other_settings, &full.diagnosis},
    };
    for (const Case& c : cases) {
        qx::test::TempDir dir;
        const auto sources = qx::CompileSources::in_folder(dir.path());
        // Each case first saves its records with the three writers and compiles those files as the
        // reference image.
        ASSERT_TRUE(qx::write_pargen(sources.ParGen_File, *c.settings)) << c.name;
        ASSERT_TRUE(qx::Write_Access_Table(sources.ModbusTCPM_SetAccess_File, *c.table)) << c.name;
        ASSERT_TRUE(qx::Write_Diagnosis_List(sources.Diagnosis_File, *c.diagnosis)) << c.name;
        qx::ConfigImage from_files;
        const qx::Status built = qx::Compile_Bin(from_files, sources);
        ASSERT_TRUE(built) << c.name << ": " << built.error;
        // The same image object, after another build, keeps nothing of it.
        qx::ConfigImage from_records;
        ASSERT_TRUE(qx::Compile_Bin(
            from_records, qx::CompileSources::in_folder(fs::path(QX_TEST_DATA) / "compile" / "sample")));
        // compile_records takes the records directly and must give the reference bytes,
        // overwriting what the sample build left.
        const qx::Status s = qx::compile_records(from_records, *c.settings, *c.table, *c.diagnosis, sources);
        ASSERT_TRUE(s) << c.name << ": " << s.error;
        EXPECT_EQ(from_records.bytes(), from_files.bytes()) << c.name;
    }

    qx::AccessTable bad = *awkward;
    // "ten" is not an integer, so both paths must stop on this cell.
    bad.write.set_cell(1, qx::access_column(AccessList::Write, AccessField::NPoint), "ten");
    qx::test::TempDir dir;
    const auto sources = qx::CompileSources::in_folder(dir.path());
    // Only the access file is written. The records path gets empty settings and no entries to
    // match, and its message must equal the file compile's message, file path included.
    ASSERT_TRUE(qx::Write_Access_Table(sources.ModbusTCPM_SetAccess_File, bad));
    qx::ConfigImage from_files;
    const qx::Status file_fault = qx::Compile_Bin(from_files, sources);
    ASSERT_FALSE(file_fault.ok);
    qx::ConfigImage from_records;
    const qx::Status record_fault =
        qx::compile_records(from_records, qx::ParGenRecord{}, bad, no_entries, sources);
    ASSERT_FALSE(record_fault.ok);
    EXPECT_EQ(record_fault.error, file_fault.error);
    // A failed record compile leaves the image with no bytes.
    EXPECT_TRUE(from_records.bytes().empty());
}

TEST(CompileConfiguration, WritesBankBinAndKeepsTheOldOneOnError) {
    qx::test::TempDir dir;
    qx::ConfigImage image;
    const auto sources = qx::CompileSources::in_folder(dir.path());
    qx::test::write_all(sources.ModbusTCPM_SetAccess_File, access_xml({read_row()}, {}));
    // compile_configuration compiles the folder's sources and writes the image to bin/bank.bin
    // inside it.
    ASSERT_TRUE(qx::compile_configuration(image, dir.path()));
    const fs::path bank = dir.path() / "bin" / "bank.bin";
    const std::string good = qx::test::read_all(bank);
    EXPECT_EQ(good, image.bytes());
    // The saved file has the same length as the reset image in
    // WithoutFilesTheImageKeepsItsResetValues.
    EXPECT_EQ(good.size(), 35072u);

    // The second compile stops on NPoint "ten"; its message must quote the value, and bank.bin
    // must keep the earlier good bytes.
    qx::test::write_all(sources.ModbusTCPM_SetAccess_File,
                        access_xml({with(read_row(), "NPoint", "ten")}, {}));
    const qx::Status s = qx::compile_configuration(image, dir.path());
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("\"ten\""), std::string::npos) << s.error;
    EXPECT_EQ(qx::test::read_all(bank), good);
}

} // namespace
