// The Windows system files of the platform layer, where Qt (and so tst_platform) is not at hand:
// starting a program and waiting for it, and the ICMP echo. The program started is this test
// program itself, asked to sleep and exit with a code, so the test needs nothing installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <windows.h>

#include "platform/system_services.h"

namespace {

using namespace std::chrono_literals;
using namespace qx::platform;

std::filesystem::path this_program() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return std::filesystem::path(std::wstring(buffer, n));
}

TEST(ProcessWin, RunsAndWaits) {
    struct Case {
        const char* name;
        std::string parameters;
        std::chrono::milliseconds timeout; // generous where the program ends: starting one is slow under Wine
        bool finished;
        int exit_code;
    };
    const Case cases[] = {
        {"ends with its code", "--sleep-then-exit 0 3", 30000ms, true, 3},
        {"quoted arguments", "\"--sleep-then-exit\" \"0\" \"7\"", 30000ms, true, 7},
        {"time-out", "--sleep-then-exit 2500 0", 500ms, false, -1},
    };
    const auto runner = detail::make_process_runner();
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = runner->run_and_wait(this_program(), c.parameters, true, c.timeout);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(r) << c.name << ": " << r.error();
        EXPECT_EQ(r->finished, c.finished) << c.name;
        EXPECT_EQ(r->exit_code, c.exit_code) << c.name;
        if (!c.finished) {
            EXPECT_GE(took, c.timeout) << c.name;
            EXPECT_LT(took, c.timeout + 1000ms) << c.name;
        }
    }
}

TEST(ProcessWin, AProgramThatCannotStartSaysWhy) {
    const std::filesystem::path missing = this_program().parent_path() / "missing" / "Ethernet_Update.exe";
    const RunResult r = detail::make_process_runner()->run_and_wait(missing, "", false, 1000ms);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error().find("Ethernet_Update.exe"), std::string::npos) << r.error();
}

TEST(PingWin, LoopbackAndBadAddresses) {
    const auto pinger = detail::make_pinger();
    for (const char* bad : {"", "abc", "999.1.1.1", "1.2.3", "127.0.0.1 "})
        EXPECT_EQ(pinger->ping(bad, 200ms).outcome, PingOutcome::BadAddress) << bad;
    const PingResult r = pinger->ping("127.0.0.1", 2000ms);
    if (r.outcome == PingOutcome::Failed || r.outcome == PingOutcome::Unavailable)
        GTEST_SKIP() << "no ICMP here: " << r.status.error;
    EXPECT_EQ(r.outcome, PingOutcome::Reply);
}

} // namespace

int main(int argc, char** argv) {
    // Started by ProcessWin: sleep, then exit with the code given.
    if (argc == 4 && std::string(argv[1]) == "--sleep-then-exit") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return std::atoi(argv[3]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
