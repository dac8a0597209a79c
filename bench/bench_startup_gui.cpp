// Start-up of qx-configurator, from process start until its main window is shown with every window
// created (the program quits right there with --quit-after-start), against a bare Qt window started
// the same way in the same run. Both run on the offscreen platform in a fresh executable folder.
// Counters: time_ratio (configurator / bare, target <= 3) and memory_ratio (peak resident set,
// target <= 1.5).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double seconds = 0;
    long peak_kb = 0;
    bool ok = false;
};

Run run_once(const std::vector<std::string>& command) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env_text.emplace_back(*e);
    env_text.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> env;
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_Startup_Versus_Bare_Window(benchmark::State& state) {
    char pattern[] = "/tmp/qx_bench_startup_XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::vector<std::string> configurator{QX_CONFIGURATOR_PATH, "--exe-folder", folder,
                                                "--quit-after-start"};
    const std::vector<std::string> bare{QX_BARE_WINDOW_PATH};
    run_once(configurator); // warm the file cache and create the folders once
    run_once(bare);

    double conf_seconds = 0, bare_seconds = 0;
    long conf_peak = 0, bare_peak = 0;
    for (auto _ : state) {
        // Alternate so that both see the same machine load.
        const Run b = run_once(bare);
        const Run c = run_once(configurator);
        if (!b.ok || !c.ok) {
            state.SkipWithError("a program did not start or end cleanly");
            break;
        }
        bare_seconds += b.seconds;
        conf_seconds += c.seconds;
        bare_peak = std::max(bare_peak, b.peak_kb);
        conf_peak = std::max(conf_peak, c.peak_kb);
        state.SetIterationTime(c.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bare_seconds > 0 && bare_peak > 0) {
        state.counters["configurator_ms"] = conf_seconds / n * 1000;
        state.counters["bare_window_ms"] = bare_seconds / n * 1000;
        state.counters["time_ratio"] = conf_seconds / bare_seconds;
        state.counters["configurator_peak_kb"] = static_cast<double>(conf_peak);
        state.counters["bare_window_peak_kb"] = static_cast<double>(bare_peak);
        state.counters["memory_ratio"] = static_cast<double>(conf_peak) / static_cast<double>(bare_peak);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_Startup_Versus_Bare_Window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (!qx::bench::initialize(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
