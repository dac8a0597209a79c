// qxcfg lint / map: the review of a whole configuration and the picture of its DeviceNet areas.
#include <iostream>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/tables/byte_map_svg.h"
#include "core/tables/configuration.h"
#include "core/tables/lint.h"

namespace {

// An exit of 1 comes only from error findings; the other findings are printed but leave the exit
// at kExitOk.
constexpr const char* kLintUsage =
    "qxcfg lint DIR [--json]   review DIR's configuration as a whole: data that overlaps, lies past\n"
    "  Number Byte IN / Out or over the error report, repeated requests, rows left out after a gap,\n"
    "  slaves missing from or never polled for the diagnosis list; one line per finding (--json: one\n"
    "  object); exit 1 when any finding is an error";
constexpr const char* kMapUsage =
    "qxcfg map DIR --svg FILE  draw DIR's DeviceNet input and output areas, the bytes and bits each\n"
    "  request uses, as an SVG picture into FILE";

int run_lint(const std::vector<std::string>& args) {
    using namespace qx::cli;
    bool json = false;
    ArgumentParser arguments(kLintUsage);
    arguments.flag("--json", json);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    qx::Configuration c;
    // load_configuration reports its own errors, and its exit code is returned unchanged.
    if (const int status = load_configuration(arguments.operand(0), "lint", c).exit_code; status != kExitOk)
        return status;
    // The lint sees the table, the settings and the diagnosis list together, so it can judge the
    // configuration as a whole.
    const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
    // The whole report goes to stdout as a single text or JSON document.
    std::cout << (json ? qx::lint_json(report) : qx::lint_text(report));
    return report.has_errors() ? kExitFailure : kExitOk;
}

int run_map(const std::vector<std::string>& args) {
    using namespace qx::cli;
    std::filesystem::path svg;
    ArgumentParser arguments(kMapUsage);
    file_option(arguments, "--svg", svg);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    qx::Configuration c;
    if (const int status = load_configuration(arguments.operand(0), "map", c).exit_code; status != kExitOk)
        return status;
    // The layout comes from the access table and the settings only; the diagnosis list plays no
    // part in the picture.
    const qx::ConfigurationLayout layout = qx::layout_configuration(*c.table, c.settings);
    // On success nothing is printed; the picture goes only to FILE.
    if (const qx::Status s = qx::save_file_atomic(svg, qx::byte_map_svg(layout)); !s) {
        std::cerr << "qxcfg map: " << s.error << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

// One file registers two verbs, each with its own usage text and entry point.
const qx::cli::VerbRegistration kLintRegistration{{"lint", kLintUsage, &run_lint}};
const qx::cli::VerbRegistration kMapRegistration{{"map", kMapUsage, &run_map}};

} // namespace
