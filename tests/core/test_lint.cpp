// The byte map and the lint of a whole configuration: each case is a small configuration that shows
// one finding, beside its twin that just avoids it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/addresses.h"
#include "core/tables/byte_map.h"
#include "core/tables/lint.h"

namespace {

using qx::AccessField;
using qx::AccessList;
using qx::LintKind;
using qx::LintList;
using qx::LintRow;
using qx::LintSeverity;
using qx::ParGenField;

// A configuration under test; every request passes the save check unless a case says otherwise.
struct Config {
    // Starts empty: rows no case fills stay blank, and the first blank Slave IP Address ends a
    // list, as the dropped-row messages show.
    std::unique_ptr<qx::AccessTable> table = std::make_unique<qx::AccessTable>();
    qx::ParGenRecord settings;
    qx::DiagnosisList diagnosis;

    // A request with the given place; the rest holds valid values.
    Config& request(AccessList list, int row, const char* type, const char* position, const char* npoint,
                    const char* bit = "0", const char* ip = "10.0.0.1", const char* address = "0") {
        // access_column gives 0 for a field the list has no column for, and such a field is
        // skipped, so the same helper fills either list.
        auto set = [&](AccessField f, const char* v) {
            if (const int c = qx::access_column(list, f))
                table->list(list).set_cell(row, c, v);
        };
        set(AccessField::IP_Address, ip);
        set(AccessField::Port, "502");
        set(AccessField::Slave_ID, "1");
        set(AccessField::Type, type);
        set(AccessField::Address, address);
        set(AccessField::NPoint, npoint);
        set(AccessField::PollTime, "100");
        set(AccessField::OnChange, "N");
        set(AccessField::MaxError, "3");
        set(AccessField::Position, position);
        set(AccessField::Bit, bit);
        set(AccessField::Float_Conv, "N");
        set(AccessField::Endian, "Little");
        set(AccessField::Operation, "None");
        return *this;
    }
    Config& read(int row, const char* type, const char* position, const char* npoint, const char* bit = "0") {
        return request(AccessList::Read, row, type, position, npoint, bit);
    }
    Config& write(int row, const char* type, const char* position, const char* npoint,
                  const char* bit = "0") {
        return request(AccessList::Write, row, type, position, npoint, bit);
    }
    Config& set(ParGenField f, const char* v) {
        settings[f] = v;
        return *this;
    }
    Config& watch(int row, const char* ip) {
        diagnosis.rows.set_cell(row, qx::kDiagnosisIPColumn, ip);
        return *this;
    }
};

// A Holding Register point takes two bytes from Position, so Position 0 with one point covers
// bytes 0 and 1; a Coil Status point takes one bit, starting at Bit within the byte at Position.
constexpr const char* kHR = "Holding Register";
constexpr const char* kCoil = "Coil Status";

// Only findings of kind are compared, so other findings a case happens to raise do not matter; an
// expected entry {} stands for a finding that names no row, such as the error report past its
// limit or the request total.
struct LintCase {
    const char* name;
    std::function<void(Config&)> build;
    LintKind kind;
    // The rows of each finding of `kind`, in report order; empty: no such finding.
    std::vector<std::vector<LintRow>> expected;
};

// R, W and D name a row of the Read, Write and Diagnosis lists in the shape findings report.
constexpr LintRow R(int row) {
    return {LintList::Read, row};
}
constexpr LintRow W(int row) {
    return {LintList::Write, row};
}
constexpr LintRow D(int row) {
    return {LintList::Diagnosis, row};
}

TEST(Lint, OneFindingAndItsAbsence) {
    // Registers at 0 and 2 touch without sharing a byte, while at 0 and 1 they share byte 1. Nine
    // coils from byte 4 bit 0 end on byte 5 bit 0, where the register at 5 begins; eight end on
    // byte 4 bit 7. The input and output areas are separate, so the same place in both is no
    // overlap. A write register at 10 with four points covers bytes 10 to 17, so the coil at byte
    // 17 bit 7 lies inside. Three rows at one place give every pair.
    const std::vector<LintCase> cases = {
        {"adjacent register spans",
         [](Config& c) { c.read(1, kHR, "0", "1").read(2, kHR, "2", "1"); },
         LintKind::Overlap,
         {}},
        {"register spans sharing one byte",
         [](Config& c) { c.read(1, kHR, "0", "1").read(2, kHR, "1", "1"); },
         LintKind::Overlap,
         {{R(1), R(2)}}},
        {"coils on neighbouring bits of one byte",
         [](Config& c) { c.read(1, kCoil, "0", "4", "0").read(2, kCoil, "0", "4", "4"); },
         LintKind::Overlap,
         {}},
        {"coils sharing bit 3",
         [](Config& c) { c.read(1, kCoil, "0", "4", "0").read(2, kCoil, "0", "4", "3"); },
         LintKind::Overlap,
         {{R(1), R(2)}}},
        {"coils running into the next byte meet a register there",
         [](Config& c) { c.read(2, kCoil, "4", "9", "0").read(1, kHR, "5", "1"); },
         LintKind::Overlap,
         {{R(1), R(2)}}},
        {"coils ending just before a register",
         [](Config& c) { c.read(1, kCoil, "4", "8", "0").read(2, kHR, "5", "1"); },
         LintKind::Overlap,
         {}},
        {"the same place in the input and the output area",
         [](Config& c) { c.read(1, kHR, "0", "4").write(1, kHR, "0", "4"); },
         LintKind::Overlap,
         {}},
        {"write requests overlapping",
         [](Config& c) { c.write(1, kHR, "10", "4").write(2, kCoil, "17", "1", "7"); },
         LintKind::Overlap,
         {{W(1), W(2)}}},
        {"three requests on one place give each pair",
         [](Config& c) { c.read(1, kHR, "0", "1").read(2, kHR, "0", "1").read(3, kHR, "1", "1"); },
         LintKind::Overlap,
         {{R(1), R(2)}, {R(1), R(3)}, {R(2), R(3)}}},
        {"register ending exactly at Number Byte IN",
         [](Config& c) { c.set(ParGenField::DNet_NB_IN, "10").read(1, kHR, "8", "1"); },
         LintKind::PastLimit,
         {}},
        {"register one byte over Number Byte IN",
         [](Config& c) { c.set(ParGenField::DNet_NB_IN, "10").read(1, kHR, "9", "1"); },
         LintKind::PastLimit,
         {{R(1)}}},
        {"coils ending exactly at Number Byte Out",
         [](Config& c) { c.set(ParGenField::DNet_NB_OUT, "10").write(1, kCoil, "9", "8", "0"); },
         LintKind::PastLimit,
         {}},
        {"coils one bit into the byte past Number Byte Out",
         [](Config& c) { c.set(ParGenField::DNet_NB_OUT, "10").write(1, kCoil, "9", "8", "1"); },
         LintKind::PastLimit,
         {{W(1)}}},
        {"Number Byte IN does not limit the output area",
         [](Config& c) { c.set(ParGenField::DNet_NB_IN, "2").write(1, kHR, "8", "1"); },
         LintKind::PastLimit,
         {}},
        {"error report ending exactly at Number Byte IN",
         [](Config& c) {
             // A register at 8 takes bytes 8 and 9, ending just inside a Number Byte IN of 10; the
             // error report covers eight bytes from DNet_Start_Add, here bytes 2 to 9, so it ends
             // inside too.
             c.set(ParGenField::DNet_NB_IN, "10")
                 .set(ParGenField::DNet_En_Mod_Error, "1")
                 .set(ParGenField::DNet_Start_Add, "2");
         },
         LintKind::PastLimit,
         {}},
        {"error report one byte over Number Byte IN",
         [](Config& c) {
             // From 3 the report reaches byte 10, one past the limit. The OverErrorReport cases
             // below use the default start, which puts the report on bytes 3 to 10: a register at
             // 1 ends on byte 2, one at 2 reaches byte 3, and coils at bytes 10 and 11 fall on and
             // just past its last byte.
             c.set(ParGenField::DNet_NB_IN, "10")
                 .set(ParGenField::DNet_En_Mod_Error, "1")
                 .set(ParGenField::DNet_Start_Add, "3");
         },
         LintKind::PastLimit,
         {{}}},
        {"register just below the error report",
         [](Config& c) { c.set(ParGenField::DNet_En_Mod_Error, "1").read(1, kHR, "1", "1"); },
         LintKind::OverErrorReport,
         {}},
        {"register reaching the error report's first byte",
         [](Config& c) { c.set(ParGenField::DNet_En_Mod_Error, "1").read(1, kHR, "2", "1"); },
         LintKind::OverErrorReport,
         {{R(1)}}},
        {"coil on the error report's last byte",
         [](Config& c) { c.set(ParGenField::DNet_En_Mod_Error, "1").read(1, kCoil, "10", "1", "7"); },
         LintKind::OverErrorReport,
         {{R(1)}}},
        {"coil just after the error report",
         [](Config& c) { c.set(ParGenField::DNet_En_Mod_Error, "1").read(1, kCoil, "11", "1", "0"); },
         LintKind::OverErrorReport,
         {}},
        {"error check off: the report takes no bytes",
         [](Config& c) { c.set(ParGenField::DNet_En_Mod_Error, "0").read(1, kHR, "3", "4"); },
         LintKind::OverErrorReport,
         {}},
        {"write requests never meet the error report",
         [](Config& c) { c.set(ParGenField::DNet_En_Mod_Error, "1").write(1, kHR, "3", "4"); },
         LintKind::OverErrorReport,
         {}},
        {"same request twice at different places",
         [](Config& c) { c.read(1, kHR, "0", "2").read(2, kHR, "10", "2"); },
         LintKind::Duplicate,
         {{R(2), R(1)}}},
        {"the same address written differently is the same slave",
         [](Config& c) {
             // Type case and a trailing space, leading zeros in the IP, $0 as the address and an
             // empty Bit (which a register ignores) all still match row 1; a finding names the
             // repeat first, then the row it repeats.
             c.read(1, kHR, "0", "2")
                 .request(AccessList::Read, 2, "holding register ", "10", "2", "", "10.0.000.01", "$0");
         },
         LintKind::Duplicate,
         {{R(2), R(1)}}},
        {"another address is another request",
         [](Config& c) {
             // Address 2 instead of 0 makes the request different even with type, count and slave
             // equal.
             c.read(1, kHR, "0", "2").request(AccessList::Read, 2, kHR, "10", "2", "0", "10.0.0.1", "2");
         },
         LintKind::Duplicate,
         {}},
        {"another count is another request",
         [](Config& c) { c.read(1, kHR, "0", "2").read(2, kHR, "10", "3"); },
         LintKind::Duplicate,
         {}},
        {"another slave is another request",
         [](Config& c) {
             // Only the slave IP differs here.
             c.read(1, kHR, "0", "2").request(AccessList::Read, 2, kHR, "10", "2", "0", "10.0.0.2");
         },
         LintKind::Duplicate,
         {}},
        {"a read and a write of the same registers",
         [](Config& c) { c.read(1, kHR, "0", "2").write(1, kHR, "0", "2"); },
         LintKind::Duplicate,
         {}},
        {"1024 requests together",
         [](Config& c) {
             // 512 reads and 512 writes, each a single coil on its own bit: (r - 1) / 8 and (r -
             // 1) % 8 put row 9 on byte 1 bit 0, so no two overlap and only the total is at stake.
             for (int r = 1; r <= 512; ++r) {
                 const std::string pos = std::to_string((r - 1) / 8), bit = std::to_string((r - 1) % 8);
                 c.read(r, kCoil, pos.c_str(), "1", bit.c_str())
                     .write(r, kCoil, pos.c_str(), "1", bit.c_str());
             }
         },
         LintKind::TooManyRequests,
         {}},
        {"1025 requests together",
         [](Config& c) {
             // 513 reads and 512 writes make 1025, one past the total the previous case reaches
             // without a finding.
             for (int r = 1; r <= 513; ++r) {
                 const std::string pos = std::to_string((r - 1) / 8), bit = std::to_string((r - 1) % 8);
                 c.read(r, kCoil, pos.c_str(), "1", bit.c_str());
                 if (r < 513)
                     c.write(r, kCoil, pos.c_str(), "1", bit.c_str());
             }
         },
         LintKind::TooManyRequests,
         {{}}},
        {"an empty row after the list end",
         [](Config& c) { c.read(1, kHR, "0", "1"); },
         LintKind::DroppedRows,
         {}},
        {"a request after an empty row",
         [](Config& c) { c.read(1, kHR, "0", "1").read(3, kHR, "2", "1").read(5, kHR, "4", "1"); },
         LintKind::DroppedRows,
         {{R(3), R(5)}}},
        {"a gap row holding only a mnemonic is dropped too",
         [](Config& c) {
             // Row 2 holds only a mnemonic, yet counts as data after the list end, while row 3's
             // whitespace-only Port does not, so row 2 alone is reported; above, rows 3 and 5
             // after the empty row 2 form one finding.
             c.write(1, kHR, "0", "1");
             c.table->write.set_cell(2, qx::access_column(AccessList::Write, AccessField::Mnemonic), "pump");
             c.table->write.set_cell(3, qx::access_column(AccessList::Write, AccessField::Port), "   ");
         },
         LintKind::DroppedRows,
         {{W(2)}}},
        {"a polled slave that the diagnosis list names",
         [](Config& c) { c.read(1, kHR, "0", "1").watch(1, "10.0.0.1"); },
         LintKind::NotInDiagnosis,
         {}},
        {"a polled slave that the diagnosis list lacks",
         [](Config& c) { c.read(1, kHR, "0", "1").write(1, kHR, "0", "1").watch(1, "10.0.0.9"); },
         LintKind::NotInDiagnosis,
         {{R(1), W(1)}}},
        {"a diagnosis entry that requests poll",
         [](Config& c) { c.write(1, kHR, "0", "1").watch(1, " 10.0.0.1"); },
         LintKind::NotPolled,
         {}},
        {"a diagnosis entry no request polls",
         [](Config& c) { c.read(1, kHR, "0", "1").watch(1, "10.0.0.1").watch(2, "10.0.0.9"); },
         LintKind::NotPolled,
         {{D(2)}}},
    };
    // Each case gets a fresh Config, so nothing leaks between cases. NotInDiagnosis gathers every
    // row polling an unwatched slave into one finding, reads and writes alike, and a diagnosis
    // entry with a leading space still matches its slave.
    for (const LintCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Config config;
        tc.build(config);
        const qx::LintReport report =
            qx::lint_configuration(*config.table, config.settings, config.diagnosis);
        std::vector<std::vector<LintRow>> found;
        for (const qx::LintFinding& f : report.findings)
            if (f.kind == tc.kind)
                found.push_back(f.rows);
        EXPECT_EQ(found, tc.expected);
    }
}

TEST(Lint, SeverityOfEachKind) {
    Config c;
    // Number Byte IN is 20 and the report sits on bytes 3 to 10: rows 1 and 2 share bytes 2 and 3
    // and both touch the report, row 3 (bytes 19 and 20) and row 4 (bytes 30 to 33) pass the
    // limit, and rows 2 and 4 repeat row 1. Row 6 follows the empty row 5, so it is reported only
    // as dropped, though byte 40 lies past the limit too.
    c.set(ParGenField::DNet_NB_IN, "20").set(ParGenField::DNet_En_Mod_Error, "1");
    c.read(1, kHR, "0", "2")
        .read(2, kHR, "2", "2")
        .read(3, kHR, "19", "1")
        .read(4, kHR, "30", "2")
        .read(6, kHR, "40", "1");
    c.watch(1, "10.0.0.7");
    const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
    std::vector<std::pair<LintKind, LintSeverity>> seen;
    for (const qx::LintFinding& f : report.findings)
        seen.emplace_back(f.kind, f.severity);
    // The expected order groups findings by kind, from overlaps to entries no request polls, and
    // within a kind by row.
    const std::vector<std::pair<LintKind, LintSeverity>> expected = {
        {LintKind::Overlap, LintSeverity::Error},         // rows 1 and 2 on bytes 2 and 3
        {LintKind::PastLimit, LintSeverity::Error},       // row 3
        {LintKind::PastLimit, LintSeverity::Error},       // row 4
        {LintKind::OverErrorReport, LintSeverity::Error}, // row 1
        {LintKind::OverErrorReport, LintSeverity::Error}, // row 2
        {LintKind::Duplicate, LintSeverity::Warning},     // row 2 repeats row 1
        {LintKind::Duplicate, LintSeverity::Warning},     // row 4 repeats row 1
        {LintKind::DroppedRows, LintSeverity::Warning},   // row 6
        {LintKind::NotInDiagnosis, LintSeverity::Hint},   // 10.0.0.1
        {LintKind::NotPolled, LintSeverity::Hint},        // 10.0.0.7
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(report.has_errors());
    // Three warnings: the two duplicates and the dropped row.
    EXPECT_EQ(report.count(LintSeverity::Warning), 3);

    Config clean;
    // Watching the one polled slave avoids both hints, so a single request leaves no finding at
    // all.
    clean.read(1, kHR, "0", "2").watch(1, "10.0.0.1");
    EXPECT_FALSE(qx::lint_configuration(*clean.table, clean.settings, clean.diagnosis).has_errors());
    EXPECT_TRUE(qx::lint_configuration(*clean.table, clean.settings, clean.diagnosis).findings.empty());
}

TEST(Lint, SentencesNameRowsAndPlaces) {
    Config c;
    c.set(ParGenField::DNet_NB_OUT, "100");
    // Four coils each from byte 4 bit 0 and from bit 3 share only bit 3, which the message names;
    // registers at 10 and 11 cover bytes 10 to 13 and 11 to 18, sharing 11 to 13.
    c.read(1, kCoil, "4", "4", "0")
        .read(2, kCoil, "4", "4", "3")
        .read(3, kHR, "10", "2")
        .read(4, kHR, "11", "4");
    // Two registers at 98 take bytes 98 to 101; with Number Byte Out 100 the last byte sent is 99,
    // so the message names 100 to 101.
    c.write(1, kHR, "98", "2");
    const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
    std::vector<std::string> errors;
    for (const qx::LintFinding& f : report.findings)
        if (f.severity == LintSeverity::Error)
            errors.push_back(f.message);
    const std::vector<std::string> expected = {
        "Modbus Read rows 1 and 2 overlap in the input area (byte 4, bit 3): each overwrites the other's "
        "data.",
        "Modbus Read rows 3 and 4 overlap in the input area (bytes 11 to 13): each overwrites the other's "
        "data.",
        "Modbus Write row 1 uses bytes 98 to 101 of the output area, past its Number Byte Out of 100: the "
        "DeviceNet master never sends bytes 100 to 101.",
    };
    EXPECT_EQ(errors, expected);
}

TEST(Lint, OverlapsBeyondTheListedOnesAreSummed) {
    Config c;
    // Twenty requests at one place form 20 * 19 / 2 = 190 pairs; kOverlapFindingsPerArea of them
    // are listed and the rest go into one finding, so the expected 90 means a limit of 100.
    for (int r = 1; r <= 20; ++r)
        c.read(r, kHR, "0", "1", "0");
    const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
    int pairs = 0;
    std::string summary;
    for (const qx::LintFinding& f : report.findings) {
        if (f.kind != LintKind::Overlap)
            continue;
        // The summary is the overlap finding that names no row.
        if (f.rows.empty())
            summary = f.message;
        else
            ++pairs;
    }
    EXPECT_EQ(pairs, qx::kOverlapFindingsPerArea);
    EXPECT_EQ(summary, "Modbus Read: 90 more overlapping pairs in the input area are not listed.");
}

// Ethernet settings that cannot work together, and one slave listed twice for its errors: warnings,
// each with its twin that just avoids it.
TEST(Lint, NetworkSettingsAndDiagnosisTwice) {
    // net turns dotted strings into a build function: split_address_check parses each into four
    // octet strings, and ASSERT_TRUE stops the case on one that does not parse.
    auto net = [](const char* ip, const char* mask, const char* gateway = nullptr) {
        return [=](Config& c) {
            const auto set4 = [&c](ParGenField first, const char* dotted) {
                const auto parts = qx::split_address_check(dotted);
                ASSERT_TRUE(parts) << dotted;
                // The octets go to first and the three fields after it, which relies on each
                // address's four fields being consecutive in ParGenField.
                for (int i = 0; i < 4; ++i)
                    c.set(static_cast<ParGenField>(static_cast<int>(first) + i), (*parts)[i].c_str());
            };
            set4(ParGenField::TCP_IP_1, ip);
            set4(ParGenField::TCP_SM_1, mask);
            // Without a gateway argument the gateway fields and TCP_EN_GAT are left as they are.
            if (gateway) {
                c.set(ParGenField::TCP_EN_GAT, "1");
                set4(ParGenField::TCP_GA_1, gateway);
            }
        };
    };
    const std::vector<LintCase> cases = {
        {"mask 255.255.255.0", net("192.168.1.20", "255.255.255.0"), LintKind::MaskGaps, {}},
        {"mask 0.0.0.0", net("192.168.1.20", "0.0.0.0"), LintKind::MaskGaps, {}},
        {"mask 255.255.255.255", net("192.168.1.20", "255.255.255.255"), LintKind::MaskGaps, {}},
        {"mask with a gap", net("192.168.1.20", "255.0.255.0"), LintKind::MaskGaps, {{}}},
        {"mask with a stray low bit", net("192.168.1.20", "255.255.255.1"), LintKind::MaskGaps, {{}}},
        {"address inside its subnet", net("192.168.1.1", "255.255.255.0"), LintKind::AddressNotHost, {}},
        {"network address", net("192.168.1.0", "255.255.255.0"), LintKind::AddressNotHost, {{}}},
        {"broadcast address", net("10.1.255.255", "255.255.0.0"), LintKind::AddressNotHost, {{}}},
        {"last host before the broadcast", net("10.1.255.254", "255.255.0.0"), LintKind::AddressNotHost, {}},
        {"a /31 has no broadcast address", net("10.0.0.1", "255.255.255.254"), LintKind::AddressNotHost, {}},
        {"gateway in the subnet",
         net("192.168.1.20", "255.255.255.0", "192.168.1.1"),
         LintKind::GatewayOutside,
         {}},
        {"gateway outside the subnet",
         net("192.168.1.20", "255.255.255.0", "192.168.2.1"),
         LintKind::GatewayOutside,
         {{}}},
        {"gateway outside but not in use",
         [net](Config& c) {
             // The gateway outside the subnet is set, then TCP_EN_GAT is turned off, which keeps
             // it from being reported.
             net("192.168.1.20", "255.255.255.0", "192.168.2.1")(c);
             c.set(ParGenField::TCP_EN_GAT, "0");
         },
         LintKind::GatewayOutside,
         {}},
        {"gateway in a wider subnet",
         net("172.16.5.9", "255.240.0.0", "172.31.0.1"),
         LintKind::GatewayOutside,
         {}},
        {"different slaves in the diagnosis list",
         [](Config& c) { c.watch(1, "10.0.0.1").watch(2, "10.0.0.2"); },
         LintKind::DiagnosisTwice,
         {}},
        {"one slave twice, written differently",
         [](Config& c) { c.watch(1, "10.0.0.1").watch(2, "10.0.0.2").watch(3, "10.0.0.01"); },
         LintKind::DiagnosisTwice,
         {{D(1), D(3)}}},
        {"one slave three times",
         [](Config& c) { c.watch(1, "10.0.0.1").watch(2, "10.0.0.1").watch(3, "10.0.0.1"); },
         LintKind::DiagnosisTwice,
         {{D(1), D(2)}, {D(1), D(3)}}},
    };
    for (const LintCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Config c;
        tc.build(c);
        const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
        std::vector<std::vector<LintRow>> found;
        for (const qx::LintFinding& f : report.findings) {
            if (f.kind != tc.kind)
                continue;
            // Every network and diagnosis-twice finding is a warning.
            EXPECT_EQ(f.severity, LintSeverity::Warning);
            found.push_back(f.rows);
        }
        EXPECT_EQ(found, tc.expected);
    }
}

// Each finding goes to the window of the file to change: the network findings and the error report
// past Number Byte IN to the communication settings, a request's to Set Access, a diagnosis entry's
// to the diagnosis list.
TEST(Lint, EachFindingBelongsToTheFileToChange) {
    // Writes four octet strings straight into consecutive fields, with no parsing.
    const auto address = [](Config& c, ParGenField first, std::array<const char*, 4> octets) {
        for (int i = 0; i < 4; ++i)
            c.set(static_cast<ParGenField>(static_cast<int>(first) + i), octets[static_cast<std::size_t>(i)]);
    };
    struct Case {
        const char* name;
        std::function<void(Config&)> build;
        LintKind kind;
        qx::LintFile file;
    };
    const std::vector<Case> cases = {
        {"mask with gaps",
         [&](Config& c) {
             address(c, ParGenField::TCP_IP_1, {"10", "0", "0", "5"});
             address(c, ParGenField::TCP_SM_1, {"255", "0", "255", "0"});
         },
         LintKind::MaskGaps, qx::LintFile::Settings},
        {"gateway outside",
         [&](Config& c) {
             address(c, ParGenField::TCP_IP_1, {"10", "0", "0", "5"});
             address(c, ParGenField::TCP_SM_1, {"255", "255", "255", "0"});
             address(c, ParGenField::TCP_GA_1, {"10", "0", "1", "1"});
             c.set(ParGenField::TCP_EN_GAT, "1");
         },
         LintKind::GatewayOutside, qx::LintFile::Settings},
        {"error report past Number Byte IN",
         [](Config& c) {
             // Number Byte IN 4 with the report starting at byte 4 puts the whole report past the
             // limit; this PastLimit finding names no request, so it goes to the settings, unlike
             // a request's.
             c.set(ParGenField::DNet_NB_IN, "4").set(ParGenField::DNet_En_Mod_Error, "1");
             c.set(ParGenField::DNet_Start_Add, "4").watch(1, "10.0.0.1");
         },
         LintKind::PastLimit, qx::LintFile::Settings},
        {"duplicate write", [](Config& c) { c.write(1, kHR, "0", "1").write(2, kHR, "0", "1"); },
         LintKind::Duplicate, qx::LintFile::Access},
        {"overlapping reads", [](Config& c) { c.read(1, kHR, "0", "2").read(2, kHR, "2", "1"); },
         LintKind::Overlap, qx::LintFile::Access},
        {"one slave twice in the diagnosis list",
         [](Config& c) { c.watch(1, "10.0.0.1").watch(2, "10.0.0.1"); }, LintKind::DiagnosisTwice,
         qx::LintFile::Diagnosis},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Config c;
        tc.build(c);
        const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
        int seen = 0;
        for (const qx::LintFinding& f : report.findings) {
            if (f.kind != tc.kind)
                continue;
            ++seen;
            EXPECT_EQ(qx::lint_file(f), tc.file) << f.message;
        }
        // Each case must raise its kind at least once; on failure lint_text prints the whole
        // report.
        EXPECT_GT(seen, 0) << qx::lint_text(report);
    }
}

TEST(Lint, NetworkSentences) {
    Config c;
    c.set(ParGenField::TCP_IP_4, "255").set(ParGenField::TCP_EN_GAT, "1").set(ParGenField::TCP_GA_3, "7");
    const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
    std::vector<std::string> messages;
    for (const qx::LintFinding& f : report.findings)
        messages.push_back(f.message);
    const std::vector<std::string> expected = {
        "The converter's IP address 192.168.0.255 is the broadcast address of its subnet 192.168.0.0 with "
        "mask 255.255.255.0; no device can use it.",
        "The default gateway 192.168.7.1 lies outside the converter's subnet 192.168.0.0 with mask "
        "255.255.255.0: the converter cannot reach it, so slaves on other networks get no requests.",
    };
    EXPECT_EQ(messages, expected);
}

TEST(Lint, JsonShape) {
    Config c;
    // Registers at 0 (bytes 0 and 1) and at 1 (bytes 1 to 4) share byte 1.
    c.read(1, kHR, "0", "1").read(2, kHR, "1", "2");
    // Row 4 follows the empty row 3, so this mnemonic alone gives the dropped-row warning; its
    // quotes and newline never reach the output, since the message names rows only.
    c.table->read.set_cell(4, qx::access_column(AccessList::Read, AccessField::Mnemonic), "say \"hi\"\n");
    // Watching the polled slave keeps the hint count at 0.
    c.watch(1, "10.0.0.1");
    const std::string json = qx::lint_json(qx::lint_configuration(*c.table, c.settings, c.diagnosis));
    // Counts come first, then findings with lower-case severity and snake_case kind names; the
    // text ends with a newline.
    EXPECT_EQ(
        json,
        "{\"errors\":1,\"warnings\":1,\"hints\":0,\"findings\":["
        "{\"severity\":\"error\",\"kind\":\"overlap\",\"rows\":[{\"list\":\"read\",\"row\":1},"
        "{\"list\":\"read\",\"row\":2}],\"message\":\"Modbus Read rows 1 and 2 overlap in the input area "
        "(byte 1): each overwrites the other's data.\"},"
        "{\"severity\":\"warning\",\"kind\":\"dropped_rows\",\"rows\":[{\"list\":\"read\",\"row\":4}],"
        "\"message\":\"Modbus Read row 3 has an empty Slave IP Address, so the list ends there: row 4 holds "
        "data that is neither checked nor saved.\"}]}\n");
}

TEST(ByteMap, SpanOfARequest) {
    struct Case {
        bool bit_type;
        int position, npoint;
        const char* bit;
        long long first_bit, last_bit, last_byte;
    };
    // A register spans 16 bits per point from bit 0 of Position: 453 with one point ends on bit 15
    // of byte 454. Coils start at Bit: eight from byte 454 bit 1 end on bit 0 of byte 455. The
    // last case starts at bit 2 * 8 + 7 = 23 and ends on bit 2022, in byte 252.
    const Case cases[] = {
        {false, 453, 1, "", 453 * 8, 453 * 8 + 15, 454},
        {false, 453, 2, "7", 453 * 8, 453 * 8 + 31, 456}, // a register type ignores Bit
        {true, 454, 8, "0", 454 * 8, 454 * 8 + 7, 454},
        {true, 454, 8, "1", 454 * 8 + 1, 455 * 8, 455},
        {true, 0, 1, "x", 0, 0, 0}, // a Bit that is no number counts as 0
        {true, 2, 2000, "7", 23, 23 + 1999, 2 + 2006 / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.npoint) + "/" + c.bit);
        // first_byte is Position in every case, even when Bit moves first_bit.
        const qx::RequestSpan s = qx::request_span(c.bit_type, c.position, c.npoint, c.bit);
        EXPECT_EQ(s.first_byte, c.position);
        EXPECT_EQ(s.first_bit, c.first_bit);
        EXPECT_EQ(s.last_bit, c.last_bit);
        EXPECT_EQ(s.last_byte, c.last_byte);
    }
}

// Spans that touch on the map (share a byte, follow each other, or lie one above the other) never
// share a colour, however the rows fall: row r's own colour and row r + 10's are the same colour.
TEST(ByteMap, TouchingSpansNeverShareAColour) {
    // Builds whole-byte spans directly, without request_span.
    const auto span = [](int row, std::int64_t first_byte, std::int64_t last_byte) {
        qx::RequestSpan s;
        s.row = row;
        s.first_byte = first_byte;
        s.last_byte = last_byte;
        s.first_bit = first_byte * 8;
        s.last_bit = last_byte * 8 + 7;
        return s;
    };
    struct Case {
        const char* name;
        std::vector<qx::RequestSpan> spans;
    };
    std::vector<qx::RequestSpan> packed; // 40 requests of 2 to 8 bytes one after another
    for (int row = 1, at = 0; row <= 40; ++row) {
        // Sizes cycle 4, 6, 8, 2 bytes for rows 1 to 4, with no gap between spans.
        const int bytes = 2 * (1 + row % 4);
        packed.push_back(span(row, at, at + bytes - 1));
        at += bytes;
    }
    std::vector<qx::RequestSpan> columns; // rows 1 and 11 side by side, 21 under 1, 31 under 11
    // Rows 1 and 11 take bytes 0 to 1 and 2 to 3; rows 21 and 31 the same 16 bytes later, which
    // this test takes as one line down on the map.
    for (const int row : {1, 11, 21, 31})
        columns.push_back(span(row, (row == 11 || row == 31 ? 2 : 0) + (row > 20 ? 16 : 0),
                               (row == 11 || row == 31 ? 3 : 1) + (row > 20 ? 16 : 0)));
    const Case cases[] = {
        {"packed", packed},
        {"every tenth row side by side and one above the other", columns},
        {"overlapping", {span(3, 0, 3), span(13, 2, 5), span(23, 4, 7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::AreaLayout area;
        area.spans = c.spans;
        const qx::AreaMap map = qx::map_area(area);
        int pairs = 0;
        for (const qx::RequestSpan& a : c.spans)
            for (const qx::RequestSpan& b : c.spans) {
                if (a.row >= b.row)
                    continue;
                // side: the spans share a byte or follow each other. above: one span overlaps the
                // other moved 16 bytes along.
                const bool side = a.first_byte <= b.last_byte + 1 && b.first_byte <= a.last_byte + 1;
                const bool above = (a.first_byte <= b.last_byte + 16 && b.first_byte + 16 <= a.last_byte) ||
                                   (a.first_byte + 16 <= b.last_byte && b.first_byte <= a.last_byte + 16);
                if (!side && !above)
                    continue;
                ++pairs;
                const qx::Rgb ca = map.colour(a.row);
                const qx::Rgb cb = map.colour(b.row);
                EXPECT_FALSE(ca.red == cb.red && ca.green == cb.green && ca.blue == cb.blue)
                    << "rows " << a.row << " and " << b.row;
            }
        // Each case must hold at least one touching pair, or it checks nothing.
        EXPECT_GT(pairs, 0);
    }
    // Nothing forces it: a row keeps its own colour.
    qx::AreaLayout lone;
    lone.spans = {span(7, 100, 101)};
    // A lone span shows span_colour of its own row.
    const qx::Rgb own = qx::span_colour(7);
    const qx::Rgb shown = qx::map_area(lone).colour(7);
    EXPECT_TRUE(own.red == shown.red && own.green == shown.green && own.blue == shown.blue);
}

TEST(ByteMap, LayoutTakesRowsUpToTheListEndAndTheSettings) {
    Config c;
    // $20 is read as 32 for Number Byte IN.
    c.set(ParGenField::DNet_NB_IN, "$20").set(ParGenField::DNet_NB_OUT, "many");
    // Row 4 stays empty, which ends the list; coils at byte 7 from bit 5 start at bit 7 * 8 + 5 =
    // 61.
    c.read(1, kHR, "0", "1").read(2, kHR, "none", "1").read(3, kCoil, "7", "3", "5").read(5, kHR, "9", "1");
    const qx::ConfigurationLayout layout = qx::layout_configuration(*c.table, c.settings);
    EXPECT_EQ(layout.input.limit, 32);
    EXPECT_EQ(layout.output.limit,
              qx::kAccessDataAreaSize);       // a count that is no number: as the image takes it
    ASSERT_EQ(layout.input.spans.size(), 2u); // row 2 has no place; row 5 lies after the end
    EXPECT_EQ(layout.input.spans[1].row, 3);
    EXPECT_EQ(layout.input.spans[1].first_bit, 7 * 8 + 5);
    EXPECT_FALSE(layout.input.error_report);
    // Start address 445 puts the eight-byte report on bytes 445 to 452, only in the input area.
    c.set(ParGenField::DNet_En_Mod_Error, "1").set(ParGenField::DNet_Start_Add, "445");
    const qx::ConfigurationLayout with_report = qx::layout_configuration(*c.table, c.settings);
    ASSERT_TRUE(with_report.input.error_report);
    EXPECT_EQ(with_report.input.error_report->first, 445);
    EXPECT_EQ(with_report.input.error_report->last, 452);
    EXPECT_FALSE(with_report.output.error_report);
}

TEST(RowTable, RowsAfterTheEndFollowEveryChange) {
    // Rows 1 and 2 form the list and row 3 is empty, so data on row 5 lies after its end;
    // inserting above row 1 leaves row 1 empty, so rows 2, 3 and 6 all follow the end.
    qx::RowTable rows(10, 3);
    auto after_end = [&rows] { return rows.rows_after_end_holding_data(); };
    rows.set_cell(1, 1, "a");
    rows.set_cell(2, 1, "b");
    rows.set_cell(5, 3, "data");
    EXPECT_EQ(after_end(), std::vector<int>{5});
    qx::Insert_Row(1, rows); // the list now ends before row 1
    EXPECT_EQ(after_end(), (std::vector<int>{2, 3, 6}));
    qx::Delete_Row(1, rows);
    EXPECT_EQ(after_end(), std::vector<int>{5});
    rows.set_cell(5, 3, "");
    // A whitespace-only cell counts as empty.
    rows.set_cell(9, 2, "  ");
    EXPECT_EQ(after_end(), std::vector<int>{});
    rows.set_cell(9, 2, "x");
    EXPECT_EQ(after_end(), std::vector<int>{9});
    qx::Insert_Row(9, rows);
    EXPECT_EQ(after_end(), std::vector<int>{10});
    qx::Insert_Row(5, rows); // row 10's values fall off the end
    EXPECT_EQ(after_end(), std::vector<int>{});
    rows.set_cell(7, 1, "y");
    // Swapping carries row 7's value to row 10, after the end.
    rows.swap_row_values(7, 10);
    EXPECT_EQ(after_end(), std::vector<int>{10});
    rows.clear_values();
    // Column 0 alone does not count as data: row 3's label is not reported.
    rows.set_cell(3, 0, "label");
    EXPECT_EQ(after_end(), std::vector<int>{});
}

} // namespace
