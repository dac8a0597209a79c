// qxcfg lint / map: the review of a whole configuration and the picture of its DeviceNet areas.
#include <iostream>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/tables/byte_map_svg.h"
#include "core/tables/configuration.h"
#include "core/tables/lint.h"

namespace {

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
    std::vector<std::string> rest;
    bool json = false;
    for (const std::string& a : args) {
        if (a == "--json")
            json = true;
        else
            rest.push_back(a);
    }
    qx::Configuration c;
    if (const int status = load_configuration(rest, "lint", kLintUsage, c).exit_code; status != kExitOk)
        return status;
    const qx::LintReport report = qx::lint_configuration(*c.table, c.settings, c.diagnosis);
    std::cout << (json ? qx::lint_json(report) : qx::lint_text(report));
    return report.has_errors() ? kExitFailure : kExitOk;
}

int run_map(const std::vector<std::string>& args) {
    using namespace qx::cli;
    std::vector<std::string> rest;
    std::filesystem::path svg;
    if (const std::string fault = file_option(args, "--svg", svg, rest); !fault.empty())
        return usage_error(kMapUsage, fault);
    qx::Configuration c;
    if (const int status = load_configuration(rest, "map", kMapUsage, c).exit_code; status != kExitOk)
        return status;
    const qx::ConfigurationLayout layout = qx::layout_configuration(*c.table, c.settings);
    if (const qx::Status s = qx::save_file_atomic(svg, qx::byte_map_svg(layout)); !s) {
        std::cerr << "qxcfg map: " << s.error << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

const qx::cli::VerbRegistration kLintRegistration{{"lint", kLintUsage, &run_lint}};
const qx::cli::VerbRegistration kMapRegistration{{"map", kMapUsage, &run_map}};

} // namespace
