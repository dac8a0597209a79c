// Loading a line of units: every unit's way through the run against fake units that behave as the
// device does (a loaded unit restarts at the address of its image), and the report and log lines.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/update/crc32.h"
#include "core/update/fleet_run.h"
#include "testkit/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qx::UnitResult;

// Brace initialisation fills serial, configured, crc and fault in that order.
struct FakeUnit {
    std::string serial;
    bool configured = false;
    std::uint32_t crc = 0;
    // Silent: identify answers nothing. Refuses and StuckBit: load fails and the unit stays as it
    // was. NoRestart: the load succeeds but the unit never answers again. SlowLoad: the load first
    // waits 600 ms.
    enum Fault { None, Silent, Refuses, StuckBit, NoRestart, SlowLoad } fault = None;
};

// Units by the address they answer at.
class FakeLine final : public qx::FleetDevices {
public:
    // Takes no lock and replaces any unit already there, so it is only called before run_fleet
    // starts.
    void place(const std::string& address, FakeUnit unit) { units_[address] = std::move(unit); }
    // Counts every call, even to an empty or silent address, so a test can check how often an
    // address was asked.
    std::optional<qx::update::Identity> identify(const std::string& address) override {
        const std::lock_guard lock(mutex_);
        ++identifies_[address];
        const auto it = units_.find(address);
        if (it == units_.end() || it->second.fault == FakeUnit::Silent)
            return std::nullopt;
        qx::update::Identity id;
        id.serial = it->second.serial;
        id.configuration_valid = it->second.configured;
        id.image_crc = it->second.crc;
        return id;
    }
    // The unit is copied under the lock and the lock is released before any wait, so a slow load
    // blocks no other call; at throws if nothing stands at the address.
    qx::LoadOutcome load(const std::string& address, std::string_view image) override {
        FakeUnit unit;
        {
            const std::lock_guard lock(mutex_);
            loads_.push_back(address);
            unit = units_.at(address);
        }
        if (unit.fault == FakeUnit::SlowLoad)
            std::this_thread::sleep_for(600ms);
        if (unit.fault == FakeUnit::Refuses)
            return {qx::LoadOutcome::Refused, "the device refused the configuration image: checksum"};
        if (unit.fault == FakeUnit::StuckBit)
            return {qx::LoadOutcome::VerifyFailed, "read back differs at 0x00012"};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        // A successful load reads the address the unit restarts at from the image, at the
        // parameter-block offset the plan test checks.
        const std::uint8_t* ip = bytes + qx::kParamBlockOffset + 0x028;
        const std::string moved_to = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." +
                                     std::to_string(ip[2]) + "." + std::to_string(ip[3]);
        const std::lock_guard lock(mutex_);
        // The unit leaves its old address and reappears at the image's address with the image's
        // CRC, unless it is set not to restart.
        units_.erase(address);
        unit.configured = true;
        unit.crc = qx::update::crc32(std::span(bytes, image.size()));
        if (unit.fault != FakeUnit::NoRestart)
            units_[moved_to] = unit;
        // A default outcome stands for success; QX1's Ok verdict rests on it.
        return {};
    }
    std::vector<std::string> loads() const {
        const std::lock_guard lock(mutex_);
        return loads_;
    }
    int identifies(const std::string& address) const {
        const std::lock_guard lock(mutex_);
        const auto it = identifies_.find(address);
        return it == identifies_.end() ? 0 : it->second;
    }
    std::optional<FakeUnit> at(const std::string& address) const {
        const std::lock_guard lock(mutex_);
        const auto it = units_.find(address);
        return it == units_.end() ? std::nullopt : std::optional(it->second);
    }

private:
    // mutable so the const readers can lock; run_fleet may call in from several threads at once.
    mutable std::mutex mutex_;
    std::map<std::string, FakeUnit> units_;
    std::map<std::string, int> identifies_;
    std::vector<std::string> loads_;
};

// Builds configuration A from a default ParGenRecord, then parses and checks the given rows
// against it, which fills each unit's final fields.
struct Fleet {
    qx::test::TempDir dir;
    std::vector<qx::FleetUnit> units;
    explicit Fleet(const std::string& rows) {
        fs::create_directories(dir.path() / "A");
        EXPECT_TRUE(qx::write_pargen(dir.path() / "A" / "ParGen.xml", qx::ParGenRecord()));
        auto parsed = qx::parse_fleet_plan("serial,address,configuration,new_address,devicenet_id\n" + rows);
        EXPECT_TRUE(parsed) << parsed.error();
        units = *parsed;
        const qx::StringTable strings;
        const qx::Status s = qx::check_fleet_plan(units, dir.path(), strings);
        EXPECT_TRUE(s) << s.error;
    }
    // Four units at a time and millisecond waits keep the silent and never-restarting cases short.
    static qx::FleetRunOptions quick() {
        qx::FleetRunOptions o;
        o.parallel = 4;
        o.backoff = 1ms;
        o.restart_time = 50ms;
        o.restart_poll = 5ms;
        return o;
    }
    // The result of each plan row.
    static std::vector<UnitResult> results(const qx::FleetRunSummary& s, std::size_t n) {
        std::vector<UnitResult> r(n, UnitResult::NotFound);
        for (const qx::UnitReport& u : s.reports)
            r[u.index] = u.result;
        return r;
    }
};

constexpr const char* kSixUnits = "QX1,127.0.0.101,A,127.0.0.201,1\n"
                                  "QX2,127.0.0.102,A,127.0.0.202,2\n"
                                  "QX3,127.0.0.103,A,127.0.0.203,3\n"
                                  "QX4,127.0.0.104,A,127.0.0.204,4\n"
                                  "QX5,127.0.0.105,A,127.0.0.205,5\n"
                                  "QX6,127.0.0.106,A,127.0.0.206,6\n";

// One unit per verdict: QX1 loads and moves, QX9 answers where QX2 was planned, QX3 is silent, QX4
// refuses, QX5 fails its read-back and QX6 never comes back. A second run on the same fake line
// follows.
TEST(FleetRun, EachUnitEndsWithItsOwnVerdictAndARerunSkipsWhatIsLoaded) {
    Fleet run(kSixUnits);
    FakeLine line;
    line.place("127.0.0.101", {"QX1"});
    line.place("127.0.0.102", {"QX9"}); // another unit stands where QX2 was planned
    line.place("127.0.0.103", {"QX3", false, 0, FakeUnit::Silent});
    line.place("127.0.0.104", {"QX4", false, 0, FakeUnit::Refuses});
    line.place("127.0.0.105", {"QX5", false, 0, FakeUnit::StuckBit});
    line.place("127.0.0.106", {"QX6", false, 0, FakeUnit::NoRestart});

    const qx::FleetRunSummary first = qx::run_fleet(run.units, line, Fleet::quick());
    EXPECT_EQ(
        Fleet::results(first, 6),
        (std::vector<UnitResult>{UnitResult::Ok, UnitResult::WrongSerial, UnitResult::NotFound,
                                 UnitResult::Refused, UnitResult::VerifyFailed, UnitResult::NotRestarted}));
    EXPECT_FALSE(first.all_good());
    EXPECT_EQ(first.reports.size(), 6u);
    // The wrong unit and the silent one are never written to; the silent one was asked three times.
    for (const std::string& loaded : line.loads()) {
        EXPECT_NE(loaded, "127.0.0.102");
        EXPECT_NE(loaded, "127.0.0.103");
    }
    EXPECT_EQ(line.identifies("127.0.0.103"), 3);
    // QX1 restarted at its new address holding the image planned for it.
    const std::optional<FakeUnit> moved = line.at("127.0.0.201");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->serial, "QX1");
    for (const qx::UnitReport& r : first.reports) {
        if (r.index == 0) {
            // The CRC QX1 holds after loading equals the CRC reported for row 0, so the report
            // carries the CRC of the image sent.
            EXPECT_EQ(moved->crc, r.image_crc);
        }
    }

    // Again: QX1 is found at its planned address with its image and left alone.
    const std::size_t loads_before = line.loads().size();
    const qx::FleetRunSummary second = qx::run_fleet(run.units, line, Fleet::quick());
    EXPECT_EQ(Fleet::results(second, 6)[0], UnitResult::AlreadyLoaded);
    for (std::size_t i = loads_before; i < line.loads().size(); ++i)
        EXPECT_NE(line.loads()[i], "127.0.0.101");
}

TEST(FleetRun, AFailingCanaryStopsTheRunAndAStopStartsNothingMore) {
    Fleet run(kSixUnits);
    FakeLine line;
    for (int i = 1; i <= 6; ++i)
        line.place("127.0.0.10" + std::to_string(i), {"QX" + std::to_string(i)});
    line.place("127.0.0.102", {"QX2", false, 0, FakeUnit::Refuses});
    qx::FleetRunOptions options = Fleet::quick();
    options.canary = 2;
    // With canary 2 and QX2 refusing, only the first two units are tried and the other four count
    // as not started, with no load reaching them.
    const qx::FleetRunSummary canary = qx::run_fleet(run.units, line, options);
    EXPECT_TRUE(canary.canary_failed);
    EXPECT_EQ(canary.reports.size(), 2u);
    EXPECT_EQ(canary.not_started, 4u);
    EXPECT_FALSE(canary.all_good());
    for (const std::string& loaded : line.loads())
        EXPECT_TRUE(loaded == "127.0.0.101" || loaded == "127.0.0.102") << loaded;

    std::atomic<bool> stop{true};
    // Canary is reset so only the stop flag, already set before the run, limits this run: no unit
    // starts.
    options.canary = 0;
    options.stop = &stop;
    const qx::FleetRunSummary stopped = qx::run_fleet(run.units, line, options);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.reports.empty());
    EXPECT_EQ(stopped.not_started, 6u);
}

TEST(FleetRun, ASlowUnitHoldsUpNoOther) {
    Fleet run(kSixUnits);
    FakeLine line;
    for (int i = 1; i <= 6; ++i)
        line.place("127.0.0.10" + std::to_string(i), {"QX" + std::to_string(i)});
    // QX1's load sleeps 600 ms outside the fake's lock; with four at a time the five others must
    // report first, so QX1's report comes last.
    line.place("127.0.0.101", {"QX1", false, 0, FakeUnit::SlowLoad});
    const qx::FleetRunSummary s = qx::run_fleet(run.units, line, Fleet::quick());
    ASSERT_EQ(s.reports.size(), 6u);
    EXPECT_TRUE(s.all_good());
    EXPECT_EQ(s.reports.back().index, 0u) << "the five others ended while the slow one loaded";
}

TEST(FleetRun, ReportAndLogLines) {
    Fleet run("QX1,127.0.0.101,A,127.0.0.201,1\n");
    qx::UnitReport report;
    report.image_crc = 0x00ABCDEF;
    report.result = UnitResult::VerifyFailed;
    report.seconds = 12.345;
    report.message = "read back differs, at 0x12";
    // CRC as eight uppercase hex digits with leading zeros, seconds to one decimal (12.345 gives
    // 12.3), the message quoted because it holds a comma, and a CRLF ending.
    EXPECT_EQ(qx::fleet_report_line(run.units[0], report),
              "QX1,127.0.0.101,127.0.0.201,A,00ABCDEF,verify failed,12.3,\"read back differs, at 0x12\"\r\n");

    // The log writes this time point with its milliseconds and a trailing Z.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797267903123));
    ASSERT_TRUE(qx::append_fleet_log(run.units[0], report, when));
    report.result = UnitResult::Ok;
    report.message.clear();
    ASSERT_TRUE(qx::append_fleet_log(run.units[0], report, when));
    // The log is fleet-log.csv in the unit's configuration folder; its header comes once before
    // the first row, and an empty message leaves a trailing comma.
    EXPECT_EQ(qx::test::read_all(run.dir.path() / "A" / "fleet-log.csv"),
              "time,serial,address,new_address,configuration,image_crc,result,seconds,message\r\n"
              "2026-12-14T17:05:03.123Z,QX1,127.0.0.101,127.0.0.201,A,00ABCDEF,verify failed,12.3,"
              "\"read back differs, at 0x12\"\r\n"
              "2026-12-14T17:05:03.123Z,QX1,127.0.0.101,127.0.0.201,A,00ABCDEF,ok,12.3,\r\n");
}

} // namespace
