// The prober's planning, result texts and options, without a network.
#include <gtest/gtest.h>

#include <memory>

#include "core/settings/par_gen.h"
#include "core/tables/diagnosis_list.h"
#include "probe/probe_plan.h"
#include "probe/prober.h"
#include "testkit/probe_test_support.h"

namespace qx::probe {
namespace {

using test::Row;
using test::set_row;

// One access-table row and the read plan_requests should make of it.
struct PlanCase {
    AccessList list;
    Row row;
    int function; // 0: not tried
    int start, count;
    const char* invalid_part; // part of the reason when not tried
};

class PlanRow : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanRow, GivesTheReadTheRowMeans) {
    const PlanCase& c = GetParam();
    auto table = std::make_unique<AccessTable>();
    set_row(*table, c.list, 1, c.row);
    // With a single row set and both lists asked for, the plan holds exactly one request, whether
    // it is tried or not.
    const std::vector<ProbeRequest> plan = plan_requests(*table, Lists::Both);
    ASSERT_EQ(plan.size(), 1u);
    const ProbeRequest& q = plan[0];
    // An untried row keeps its reason in invalid, and the case checks that this reason names the
    // faulty column.
    if (c.function == 0) {
        EXPECT_FALSE(q.probed());
        EXPECT_NE(q.invalid.find(c.invalid_part), std::string::npos) << q.invalid;
        return;
    }
    ASSERT_TRUE(q.probed()) << q.invalid;
    EXPECT_EQ(q.function, c.function);
    EXPECT_EQ(q.start, c.start);
    EXPECT_EQ(q.count, c.count);
}

// Short names that keep each case on one line.
constexpr AccessList R = AccessList::Read;
constexpr AccessList W = AccessList::Write;

// The type is matched regardless of case but not with a trailing space, and "$10" is read as hex
// 16. Reads allow up to 2000 coils or 125 registers. Write rows are held to 1968 coils or 123
// registers, and an Input Register write row is refused under Type. A count of 0, a start of
// 65536, port 70000, unit 256 and an octet of 256 are each refused. Unit 250 is refused with a
// reason naming units 0..247 and 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRow,
    ::testing::Values(
        PlanCase{R, {"10.0.0.1", "502", "1", "Coil Status", "0", "2000"}, 1, 0, 2000, ""},
        PlanCase{R, {"10.0.0.1", "502", "1", "Input Status", "7", "1"}, 2, 7, 1, ""},
        PlanCase{R, {"10.0.0.1", "502", "1", "holding register", "$10", "125"}, 3, 16, 125, ""},
        PlanCase{R, {"10.0.0.1", "502", "1", "INPUT REGISTER", "65535", "1"}, 4, 65535, 1, ""},
        // Write rows are read with the read function of their type: nothing is written.
        PlanCase{W, {"10.0.0.1", "502", "1", "Coil Status", "3", "1"}, 1, 3, 1, ""},
        PlanCase{W, {"10.0.0.1", "502", "1", "Coil Status", "3", "1968"}, 1, 3, 1968, ""},
        PlanCase{W, {"10.0.0.1", "502", "1", "Holding Register", "4", "1"}, 3, 4, 1, ""},
        PlanCase{W, {"10.0.0.1", "502", "1", "Holding Register", "4", "123"}, 3, 4, 123, ""},
        // Rows the device could not use as they stand are not tried.
        PlanCase{W, {"10.0.0.1", "502", "1", "Input Register", "0", "1"}, 0, 0, 0, "Type"},
        PlanCase{R, {"10.0.0.1", "502", "1", "Coil Status ", "0", "1"}, 0, 0, 0, "Type"},
        PlanCase{R, {"10.0.0.1", "502", "1", "Holding Register", "0", "126"}, 0, 0, 0, "NPoint"},
        PlanCase{W, {"10.0.0.1", "502", "1", "Holding Register", "0", "124"}, 0, 0, 0, "NPoint"},
        PlanCase{W, {"10.0.0.1", "502", "1", "Coil Status", "0", "1969"}, 0, 0, 0, "NPoint"},
        PlanCase{R, {"10.0.0.1", "502", "1", "Coil Status", "0", "0"}, 0, 0, 0, "NPoint"},
        PlanCase{R, {"10.0.0.1", "502", "1", "Coil Status", "65536", "1"}, 0, 0, 0, "Address"},
        PlanCase{R, {"10.0.0.1", "70000", "1", "Coil Status", "0", "1"}, 0, 0, 0, "Port"},
        PlanCase{R, {"10.0.0.1", "502", "256", "Coil Status", "0", "1"}, 0, 0, 0, "Slave_ID"},
        PlanCase{R, {"10.0.0.1", "502", "250", "Coil Status", "0", "1"}, 0, 0, 0, "units 0..247 and 255"},
        PlanCase{R, {"10.0.0.256", "502", "1", "Coil Status", "0", "1"}, 0, 0, 0, "IP_Address"}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return "Case" + std::to_string(info.index); });

// Read row 4 is left blank, so read row 5 lies past the list's end. Write row 1's address has a
// leading space, and write row 2's unit is not a number.
TEST(ProbePlan, TakesRowsUpToEachListsEndReadListFirstAndGroupsBySlave) {
    auto table = std::make_unique<AccessTable>();
    set_row(*table, AccessList::Read, 1, {"10.0.0.1", "502", "1", "Coil Status", "0", "1"});
    set_row(*table, AccessList::Read, 2, {"10.0.0.2", "502", "1", "Coil Status", "0", "1"});
    set_row(*table, AccessList::Read, 3, {"10.0.0.1", "503", "1", "Coil Status", "0", "1"});
    // Row 4 is blank: row 5 lies after the list's end.
    set_row(*table, AccessList::Read, 5, {"10.0.0.9", "502", "1", "Coil Status", "0", "1"});
    set_row(*table, AccessList::Write, 1, {" 10.0.0.1", "502", "2", "Holding Register", "0", "1"});
    set_row(*table, AccessList::Write, 2, {"10.0.0.1", "502", "x", "Holding Register", "0", "1"});

    const std::vector<ProbeRequest> both = plan_requests(*table, Lists::Both);
    // Three read rows plus both write rows, the invalid one included. The read list comes first,
    // so both[3] is write row 1, with the leading space trimmed from its address.
    ASSERT_EQ(both.size(), 5u);
    EXPECT_EQ(both[3].list, AccessList::Write);
    EXPECT_EQ(both[3].address, "10.0.0.1");
    EXPECT_EQ(plan_requests(*table, Lists::Read).size(), 3u);
    EXPECT_EQ(plan_requests(*table, Lists::Write).size(), 2u);

    // Tried requests are grouped by address and port, in order of first appearance, and each group
    // lists plan indices. The first address on port 502 gathers read row 1 and write row 1
    // (indices 0 and 3). The same address on port 503 forms a group of its own.
    const std::vector<SlaveGroup> groups = group_by_slave(both);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(dotted(groups[0].ip), "10.0.0.1");
    EXPECT_EQ(groups[0].port, 502);
    EXPECT_EQ(groups[0].requests, (std::vector<std::size_t>{0, 3})); // the invalid write row 2 is in none
    EXPECT_EQ(groups[1].requests, (std::vector<std::size_t>{1}));
    EXPECT_EQ(groups[2].port, 503);
}

TEST(ProbeResults, LinesJsonAndSummary) {
    // The fields come in this order: list, row, address text, the same address as a 32-bit number,
    // port, unit, function, start, count and the reason a request is not tried.
    ProbeRequest regs{AccessList::Read, 3, "10.0.0.1", 0x0A000001, 502, 1, 3, 0, 2, {}};
    ProbeRequest coils{AccessList::Write, 2, "10.0.0.1", 0x0A000001, 502, 1, 1, 0, 3, {}};
    ProbeRequest bad{
        AccessList::Read, 7, "nowhere", 0, 0, 0, 0, 0, 0, "IP_Address \"nowhere\" is not an IPv4 address"};
    const std::vector<ProbeRequest> plan{regs, coils, bad, regs};
    const std::vector<ProbeResult> results{{Outcome::Ok, 0, {1000, 1001}, 0.44, {}},
                                           {Outcome::Exception, 2, {}, 1.0, {}},
                                           {Outcome::Invalid, 0, {}, 0, bad.invalid},
                                           {Outcome::Timeout, 0, {}, 1000, {}}};
    // The third argument is the time-out to report; it appears only in a time-out's text. The noun
    // follows the function: registers for function 3, bits for function 1.
    EXPECT_EQ(result_line(plan[0], results[0], 1000), "read 3: ok, 2 registers: 1000 1001 (0.4 ms)");
    // An exception's line adds the exception's name and no time.
    EXPECT_EQ(result_line(plan[1], results[1], 1000), "write 2: exception 2 (illegal data address)");
    EXPECT_EQ(result_line(plan[3], results[3], 250), "read 3: time-out after 250 ms");
    EXPECT_EQ(result_line(plan[2], results[2], 1000),
              "read 7: not tried: IP_Address \"nowhere\" is not an IPv4 address");
    const ProbeResult bits{Outcome::Ok, 0, {1, 0, 1}, 2, {}};
    // Coils are shown as bits, one digit each, and the time keeps one decimal: 2 gives "2.0 ms".
    EXPECT_EQ(result_line(coils, bits, 1000), "write 2: ok, 3 bits: 1 0 1 (2.0 ms)");
    // One value, one request: the noun in the singular.
    EXPECT_EQ(result_line(coils, {Outcome::Ok, 0, {1}, 2, {}}, 1000), "write 2: ok, 1 bit: 1 (2.0 ms)");
    EXPECT_EQ(result_line(regs, {Outcome::Ok, 0, {7}, 2, {}}, 1000), "read 3: ok, 1 register: 7 (2.0 ms)");
    // With only answered requests, the summary has no part after the semicolon.
    EXPECT_EQ(summary_line({results[0]}), "1 of 1 request answered");
    EXPECT_EQ(summary_line({results[3]}), "0 of 1 request answered; 1 time-out");

    // Each request gives one object with the same keys in the same order. An untried one has null
    // for every number and for ms, and its reason goes in detail with its quotes escaped. An
    // exception has null values. The result word here is "invalid", not the line's "not tried".
    EXPECT_EQ(
        results_json({regs, coils, bad}, {results[0], results[1], results[2]}),
        "[{\"list\":\"read\",\"row\":3,\"address\":\"10.0.0.1\",\"port\":502,\"unit\":1,\"function\":3,"
        "\"start\":0,\"count\":2,\"result\":\"ok\",\"exception\":null,\"values\":[1000,1001],\"ms\":0.4,"
        "\"detail\":null},"
        "{\"list\":\"write\",\"row\":2,\"address\":\"10.0.0.1\",\"port\":502,\"unit\":1,\"function\":1,"
        "\"start\":0,\"count\":3,\"result\":\"exception\",\"exception\":2,\"values\":null,\"ms\":1.0,"
        "\"detail\":null},"
        "{\"list\":\"read\",\"row\":7,\"address\":\"nowhere\",\"port\":null,\"unit\":null,\"function\":null,"
        "\"start\":null,\"count\":null,\"result\":\"invalid\",\"exception\":null,\"values\":null,\"ms\":null,"
        "\"detail\":\"IP_Address \\\"nowhere\\\" is not an IPv4 address\"}]");

    // Requests that were not answered are counted by kind: exceptions by their name, then
    // time-outs, then untried requests.
    EXPECT_EQ(summary_line(results),
              "1 of 4 requests answered; 1 illegal data address, 1 time-out, 1 not tried");
    // A window's own words, the exception's name included.
    SummaryWords words;
    // Each word is used exactly as given, so the words carry their own spaces; exception_name
    // gives the text for each exception code.
    words.of = " von ";
    words.answered = " beantwortet";
    words.timeout = "Zeitablauf";
    words.not_tried = "nicht versucht";
    words.exception_name = [](int code) { return "Ausnahme " + std::to_string(code); };
    EXPECT_EQ(summary_line(results, words),
              "1 von 4 beantwortet; 1 Ausnahme 2, 1 Zeitablauf, 1 nicht versucht");
}

// The diagnosis list's slaves are checked on the ports the access table polls them on, else on 502.
TEST(PlanConnections, PortsTheAccessTablePollsElse502) {
    auto table = std::make_unique<AccessTable>();
    // The read rows give the first address port 1502, and the third address port 70000, which is
    // not a usable port.
    set_row(*table, AccessList::Read, 1, {"10.0.0.1", "1502", "1", "Holding Register", "0", "1"});
    set_row(*table, AccessList::Read, 2, {"10.0.0.3", "70000", "1", "Holding Register", "0", "1"});
    // The zero-padded address is taken as the same host as the unpadded one, which gives the first
    // address port 502 as well; write row 2 repeats an address and port already seen.
    set_row(*table, AccessList::Write, 1, {"010.0.0.001", "502", "1", "Coil Status", "0", "1"});
    set_row(*table, AccessList::Write, 2, {"10.0.0.1", "1502", "1", "Coil Status", "0", "1"});
    set_row(*table, AccessList::Write, 4, {"10.0.0.2", "503", "1", "Coil Status", "0", "1"}); // after the end
    DiagnosisList list;
    // The leading space is trimmed, "bad" gives one untried entry, and a repeated address is
    // checked again on its own row.
    const char* addresses[] = {" 10.0.0.1", "10.0.0.2", "10.0.0.3", "bad", "10.0.0.1"};
    for (int row = 1; row <= 5; ++row)
        list.rows.set_cell(row, kDiagnosisIPColumn, addresses[row - 1]);
    list.rows.set_cell(7, kDiagnosisIPColumn, "10.0.0.9"); // after the list's end
    const std::vector<ProbeRequest> plan = plan_connections(list, *table);
    std::vector<std::string> got;
    for (const ProbeRequest& q : plan)
        got.push_back(std::to_string(q.row) + " " +
                      (q.probed() ? q.address + ":" + std::to_string(q.port) : q.invalid));
    // Each diagnosis row yields one request for each port found for its address, or one request on
    // 502 when none is found.
    const std::vector<std::string> expected{"1 10.0.0.1:1502",
                                            "1 10.0.0.1:502",
                                            "2 10.0.0.2:502",
                                            "3 10.0.0.3:502", // its only row has no port
                                            "4 IP_Address \"bad\" is not an IPv4 address",
                                            "5 10.0.0.1:1502",
                                            "5 10.0.0.1:502"};
    EXPECT_EQ(got, expected);
    // A connection request carries function 0: it checks only the connection and reads nothing.
    EXPECT_EQ(plan[0].function, 0);
}

TEST(ProbeOptions, TimeOutOfTheConfiguration) {
    // Only whole numbers from 1 to 600000 are taken; zero, larger values, negatives, non-numbers
    // and empty text all give the default.
    const std::pair<const char*, int> cases[] = {
        {"250", 250},
        {"1", 1},
        {"600000", 600000},
        {"0", kDefaultTimeoutMs},
        {"600001", kDefaultTimeoutMs},
        {"-5", kDefaultTimeoutMs},
        {"abc", kDefaultTimeoutMs},
        {"", kDefaultTimeoutMs},
    };
    for (const auto& [text, ms] : cases) {
        ParGenRecord settings;
        settings[ParGenField::TCP_TimeOut] = text;
        EXPECT_EQ(configured_timeout_ms(settings), ms) << text;
    }
}

TEST(ProbeResults, ExceptionNames) {
    EXPECT_STREQ(exception_name(1), "illegal function");
    EXPECT_STREQ(exception_name(10), "gateway path unavailable");
    EXPECT_STREQ(exception_name(11), "gateway target device failed to respond");
    // A code without a name of its own, here 9, gives the generic text.
    EXPECT_STREQ(exception_name(9), "unknown exception");
}

} // namespace
} // namespace qx::probe
