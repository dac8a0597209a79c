// The printed report of a full configuration (1024 requests, 64 diagnosis entries): built and
// written as PDF (laid out on pages, drawn, saved), against the same document built and saved as
// HTML, which lays out and draws nothing. The figure that matters is the PDF's time (target: under
// 2 s) and its ratio to the HTML's, printed at the end (target: 10).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <filesystem>
#include <random>

#include "bench_support.h"
#include "testkit/full_configuration.h"

#include "core/common/file_io.h"
#include "report/report.h"

namespace fs = std::filesystem;

namespace {

fs::path out_folder() {
    static const fs::path folder = [] {
        std::random_device seed;
        fs::path f = fs::temp_directory_path() / ("qx_bench_report_" + std::to_string(seed()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

qx::report::ReportInput input() {
    const auto& c = qx::bench::full_configuration();
    return {"Full", QStringLiteral("2026-01-01 00:00"), *c.table, c.settings, c.diagnosis};
}

void BM_Report_Pdf(benchmark::State& state) {
    const qx::StringTable strings;
    const fs::path file = out_folder() / "report.pdf";
    for (auto _ : state) {
        const qx::report::Report report(input(), strings);
        if (const qx::Status s = report.write_pdf(file); !s) {
            state.SkipWithError(s.error.c_str());
            break;
        }
    }
    state.counters["pages"] = qx::report::Report(input(), strings).page_count();
}

// The floor: the same document built, written as HTML.
void BM_Report_Html(benchmark::State& state) {
    const qx::StringTable strings;
    const fs::path file = out_folder() / "report.html";
    for (auto _ : state) {
        const qx::report::Report report(input(), strings);
        const QByteArray html = report.document().toHtml().toUtf8();
        if (const qx::Status s = qx::save_file_atomic(file, std::string_view(html.constData(), html.size()));
            !s) {
            state.SkipWithError(s.error.c_str());
            break;
        }
    }
}

BENCHMARK(BM_Report_Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report_Html)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int app_argc = 1;
    QGuiApplication app(app_argc, argv);
    const int status =
        qx::bench::run_with_ratios(argc, argv, {{"BM_Report_Pdf", "BM_Report_Html", 10.0, true}});
    std::error_code ec;
    fs::remove_all(out_folder(), ec);
    return status;
}
