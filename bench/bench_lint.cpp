// The layout and review of a full configuration (1024 requests, 512 in each list, all 64 diagnosis
// addresses) beside the save check of the Set Access window on the same rows, in the same run.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "testkit/full_configuration.h"

#include "core/strings/string_table.h"
#include "core/tables/lint.h"

namespace {

void BM_Layout_And_Lint(benchmark::State& state) {
    const qx::bench::FullConfiguration& c = qx::bench::full_configuration();
    qx::LintReport report;
    for (auto _ : state) {
        report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
        benchmark::DoNotOptimize(report.findings.data());
    }
    if (!report.findings.empty())
        state.SkipWithError(("unexpected finding: " + report.findings.front().message).c_str());
    state.counters["requests"] = 2 * qx::bench::kRequestsPerList;
}
BENCHMARK(BM_Layout_And_Lint)->Unit(benchmark::kMicrosecond);

// The floor: the checks that OK runs on the same rows (all pass).
void BM_Checks_Of_OK(benchmark::State& state) {
    const qx::bench::FullConfiguration& c = qx::bench::full_configuration();
    const qx::StringTable strings;
    qx::CheckResult result;
    for (auto _ : state) {
        result = qx::Controllo_dati(*c.table, strings);
        benchmark::DoNotOptimize(result);
    }
    if (!result)
        state.SkipWithError(("unexpected check result: " + result.message).c_str());
}
BENCHMARK(BM_Checks_Of_OK)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return qx::bench::run_with_ratios(argc, argv, {{"BM_Layout_And_Lint", "BM_Checks_Of_OK", 1.5}});
}
