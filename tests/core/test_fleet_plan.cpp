// The plan of a line of converters: what a plan file must hold, what makes a whole plan wrong, and
// the image each unit gets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/image/compiler.h"
#include "core/settings/par_gen.h"
#include "core/update/fleet_plan.h"
#include "testkit/test_support.h"

namespace {

namespace fs = std::filesystem;
using qx::FleetUnit;

constexpr const char* kHeader = "serial,address,configuration,new_address,devicenet_id\n";

// Configurations beside the plan: A (the defaults: 192.168.2.205, node 1), B (10.0.0.5, node 7), Bad
// (a node address its check refuses).
struct Line {
    // Holds the A, B and Bad folders for the whole test; strings is handed to every check.
    qx::test::TempDir dir;
    qx::StringTable strings;
    Line() {
        make("A", {});
        make("B", {{qx::ParGenField::TCP_IP_1, "10"},
                   {qx::ParGenField::TCP_IP_2, "0"},
                   {qx::ParGenField::TCP_IP_3, "0"},
                   {qx::ParGenField::TCP_IP_4, "5"},
                   {qx::ParGenField::DNet_ID, "7"}});
        make("Bad", {{qx::ParGenField::DNet_ID, "99"}});
    }
    // Creates the folder and writes a ParGen.xml in which only the listed fields are set, the rest
    // keeping ParGenRecord's defaults.
    void make(const char* name, std::initializer_list<std::pair<qx::ParGenField, const char*>> fields) {
        fs::create_directories(dir.path() / name);
        qx::ParGenRecord record;
        for (const auto& [field, value] : fields)
            record[field] = value;
        // ASSERT here ends only make, not the whole test.
        ASSERT_TRUE(qx::write_pargen(dir.path() / name / "ParGen.xml", record));
    }
    // Returns the parse error if the rows do not parse, else the whole-plan check against Line's
    // folders. Units are copied out after the check because the check fills each unit's
    // configuration folder, final address and final node address, as the last tests read.
    qx::Status check(const std::string& rows, std::vector<FleetUnit>* out = nullptr) {
        qx::Result<std::vector<FleetUnit>> units = qx::parse_fleet_plan(std::string(kHeader) + rows);
        if (!units)
            return units.status();
        qx::Status s = qx::check_fleet_plan(*units, dir.path(), strings);
        if (out)
            *out = *units;
        return s;
    }
};

// Three spellings of one plan must give the same unit: CRLF endings; columns reordered with ';'
// plus an extra column that is ignored; three bytes before the header, spaces around fields and a
// trailing row of empty fields that is skipped.
TEST(FleetPlan, ReadsTheColumnsInAnyOrderWithEitherSeparator) {
    const char* plans[] = {
        "serial,address,configuration,new_address,devicenet_id\r\nQX-1,127.0.0.2,A,127.0.0.12,5\r\n",
        "devicenet_id;new_address;configuration;address;serial;note\n5;127.0.0.12;A;127.0.0.2;QX-1;spare\n",
        "\xEF\xBB\xBF serial , address,configuration,new_address,devicenet_id\n QX-1 , 127.0.0.2 ,A, "
        "127.0.0.12 , 5 \n,,,,\n",
    };
    for (const char* plan : plans) {
        SCOPED_TRACE(plan);
        const qx::Result<std::vector<FleetUnit>> units = qx::parse_fleet_plan(plan);
        ASSERT_TRUE(units) << units.error();
        ASSERT_EQ(units->size(), 1u);
        const FleetUnit& u = units->front();
        EXPECT_EQ(u.line, 2);
        EXPECT_EQ(u.serial, "QX-1");
        EXPECT_EQ(u.address, "127.0.0.2");
        EXPECT_EQ(u.configuration, fs::path("A"));
        EXPECT_EQ(u.new_address, "127.0.0.12");
        EXPECT_EQ(u.devicenet_id, 5);
    }
}

TEST(FleetPlan, RefusesABadRowNamingItsLineAndColumn) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"serial,address,configuration,new_address\nQX1,127.0.0.2,A,\n",
         "line 1: the header has no column \"devicenet_id\""},
        {"serial,address,configuration,new_address,devicenet_id\n", "the plan names no unit"},
        {"", "the plan is empty"},
        {"serial,address,configuration,new_address,devicenet_id\n,127.0.0.2,A,,\n",
         "line 2: column serial: empty"},
        {"serial,address,configuration,new_address,devicenet_id\nQX 1,127.0.0.2,A,,\n",
         "line 2: column serial: \"QX 1\" is no serial number"},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0.2,A,,\nQX2,127.0.0.256,A,,\n",
         "line 3: column address: \"127.0.0.256\" is not an IPv4 address"},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0,A,,\n",
         "line 2: column address:"},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0. 2,A,,\n",
         "line 2: column address:"},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0.2,,,\n",
         "line 2: column configuration: empty"},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0.2,A,plant,\n",
         "line 2: column new_address: \"plant\""},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0.2,A,,64\n",
         "line 2: column devicenet_id: \"64\""},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0.2,A,,-1\n",
         "line 2: column devicenet_id: \"-1\""},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,127.0.0.2,A,,1x\n",
         "line 2: column devicenet_id: \"1x\""},
        {"serial,address,configuration,new_address,devicenet_id\nQX1,\"127.0.0.2,A,,\n", "line 2:"},
    };
    // Parsing alone must refuse each text; no configuration folder is needed to reach these
    // errors.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const qx::Result<std::vector<FleetUnit>> units = qx::parse_fleet_plan(c.text);
        ASSERT_FALSE(units);
        EXPECT_NE(units.error().find(c.fault), std::string::npos) << units.error();
    }
}

// An empty new_address or devicenet_id keeps the configuration's own value. In the first case QX1
// keeps A's node 1 and QX2 takes 2, so nothing clashes. A clash is blamed on the later line and
// names the earlier one.
TEST(FleetPlan, AWholePlanIsRefusedWhenUnitsWouldClash) {
    Line line;
    const struct {
        const char* rows;
        const char* fault; // nullptr: the plan passes
    } cases[] = {
        {"QX1,127.0.0.2,A,127.0.0.12,\nQX2,127.0.0.3,A,127.0.0.13,2\n", nullptr},
        // Another configuration may use the same node address.
        {"QX1,127.0.0.2,A,127.0.0.12,4\nQX2,127.0.0.3,B,127.0.0.13,4\n", nullptr},
        {"QX1,127.0.0.2,A,127.0.0.12,\nQX1,127.0.0.3,A,127.0.0.13,2\n",
         "line 3: column serial: the unit QX1 is already planned on line 2"},
        {"QX1,127.0.0.2,A,127.0.0.12,\nQX2,127.0.0.3,B,127.0.0.12,\n",
         "line 3: column new_address: the address 127.0.0.12 is already given on line 2"},
        // Both would take configuration B's own address.
        {"QX1,127.0.0.2,B,,1\nQX2,127.0.0.3,B,,2\n",
         "line 3: column new_address: the address 10.0.0.5 is already given on line 2"},
        // The new address of one is the configuration's own of the other.
        {"QX1,127.0.0.2,B,,1\nQX2,127.0.0.3,A,10.0.0.5,2\n",
         "line 3: column new_address: the address 10.0.0.5"},
        // The second unit keeps configuration A's node address 1, which the first was given.
        {"QX1,127.0.0.2,A,127.0.0.12,1\nQX2,127.0.0.3,A,127.0.0.13,\n",
         "line 3: column devicenet_id: the DeviceNet node address 1 of this configuration is already given "
         "on line 2"},
        {"QX1,127.0.0.2,Missing,127.0.0.12,\n", "line 2: column configuration: no configuration folder"},
        {"QX1,127.0.0.2,Bad,127.0.0.12,\n", "line 2: column configuration: the configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Status converts to its verdict; the error text is printed when the expectation fails.
        const qx::Status s = line.check(c.rows);
        if (!c.fault) {
            EXPECT_TRUE(s) << s.error;
        } else {
            ASSERT_FALSE(s);
            EXPECT_NE(s.error.find(c.fault), std::string::npos) << s.error;
        }
    }
    // A configuration its check refuses says why.
    const qx::Status bad = line.check("QX1,127.0.0.2,Bad,127.0.0.12,\n");
    // The refusal passes on the configuration's own check error, prefixed by the file it came
    // from.
    EXPECT_NE(bad.error.find("does not pass its checks: ParGen.xml: "), std::string::npos) << bad.error;
}

TEST(FleetPlan, EachUnitsImageCarriesItsOwnAddressAndNodeAddress) {
    Line line;
    std::vector<FleetUnit> units;
    ASSERT_TRUE(line.check("QX1,127.0.0.2,B,127.0.0.12,9\nQX2,127.0.0.3,B,127.0.0.13,\n", &units));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].configuration_folder, line.dir.path() / "B");
    EXPECT_EQ(units[0].final_address, "127.0.0.12");
    EXPECT_EQ(units[0].final_devicenet_id, 9);
    EXPECT_EQ(units[1].final_devicenet_id, 7); // the configuration's own

    auto own = std::make_unique<qx::ConfigImage>();
    ASSERT_TRUE(qx::Compile_Bin(*own, qx::CompileSources::in_folder(line.dir.path() / "B")));
    auto unit = std::make_unique<qx::ConfigImage>();
    // compile_unit_image builds the image from the unit's configuration folder with its final
    // address and node address put in.
    ASSERT_TRUE(qx::compile_unit_image(*unit, units[0]));
    const std::string_view a = own->bytes();
    const std::string_view b = unit->bytes();
    ASSERT_EQ(a.size(), qx::kImageSize);
    ASSERT_EQ(b.size(), qx::kImageSize);
    // Offsets below are relative to the parameter block inside the image.
    const auto* block = reinterpret_cast<const std::uint8_t*>(b.data()) + qx::kParamBlockOffset;
    EXPECT_EQ(block[0x028], 127);
    EXPECT_EQ(block[0x029], 0);
    EXPECT_EQ(block[0x02A], 0);
    EXPECT_EQ(block[0x02B], 12);
    EXPECT_EQ(block[0x01C], 9);
    std::uint32_t checksum = 0;
    std::memcpy(&checksum, block + 0x7FC, 4); // little-endian on every host this runs on
    // The stored checksum must match the block, so putting in the address and node also rewrote
    // it.
    EXPECT_EQ(checksum, qx::param_checksum(block));
    // Nothing else differs from the configuration's own image.
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Below the block start this wraps around, but i >= kParamBlockOffset is tested first, so
        // the wrapped value is never used.
        const std::size_t offset = i - qx::kParamBlockOffset;
        // Only the address bytes 0x028–0x02B, the four bytes from 0x01C and the checksum
        // 0x7FC–0x7FF may differ from B's image.
        const bool expected = i >= qx::kParamBlockOffset &&
                              ((offset >= 0x028 && offset < 0x02C) || (offset >= 0x01C && offset < 0x020) ||
                               (offset >= 0x7FC && offset < 0x800));
        if (!expected) {
            ASSERT_EQ(a[i], b[i]) << "offset " << std::hex << i;
        }
    }
}

// Configuration names resolve against the folder holding the plan file, here giving dir/A.
TEST(FleetPlan, ReadsAPlanFileWithFoldersBesideIt) {
    Line line;
    const fs::path plan = line.dir.path() / "plan.csv";
    qx::test::write_all(plan, std::string(kHeader) + "QX1,127.0.0.2,A,127.0.0.12,\n");
    const qx::Result<std::vector<FleetUnit>> units = qx::read_fleet_plan(plan, line.strings);
    ASSERT_TRUE(units) << units.error();
    EXPECT_EQ(units->front().configuration_folder, line.dir.path() / "A");

    // A missing folder fails the whole read, and the error names the plan file as well as the
    // line.
    qx::test::write_all(plan, std::string(kHeader) + "QX1,127.0.0.2,Missing,,\n");
    const qx::Result<std::vector<FleetUnit>> refused = qx::read_fleet_plan(plan, line.strings);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("plan.csv"), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find("line 2"), std::string::npos) << refused.error();
}

} // namespace
