// qxcfg report: the printed report of a configuration, as the configurator's Print Report writes it,
// with the built-in English texts.
#include <QGuiApplication>
#include <iostream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/tables/configuration.h"
#include "report/report.h"

namespace {

// Each usage line opens "qxcfg VERB ", which usage_error relies on to find the verb's name.
constexpr const char* kUsage =
    "qxcfg report DIR --pdf FILE  write the report of DIR's configuration into FILE as PDF: the\n"
    "  communication settings, both request lists, the diagnosis list, the DeviceNet areas and the\n"
    "  review's findings";

// Parses --pdf FILE and DIR, loads the configuration, then writes the PDF. It returns kExitUsage
// for a bad command line, the loader's own code when the folder fails, and kExitFailure when
// writing fails.
int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    std::filesystem::path pdf;
    ArgumentParser arguments(kUsage);
    file_option(arguments, "--pdf", pdf);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    qx::Configuration c;
    const FolderArgument folder = load_configuration(arguments.operand(0), "report", c);
    if (folder.exit_code != kExitOk)
        return folder.exit_code;

    // Fonts need the application object; it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv must stay valid while the application object lives, so they are locals that
    // last the whole function.
    int argc = 1;
    char name[] = "qxcfg";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);

    const qx::StringTable strings; // the built-in English texts
    // A DIR with a trailing separator has no file name, so its parent's name is used: "/x/conf/"
    // gives "conf".
    const std::filesystem::path absolute = std::filesystem::absolute(folder.folder);
    const std::string conf_name =
        qx::path_text((absolute.has_filename() ? absolute : absolute.parent_path()).filename());
    const qx::report::Report report(
        {conf_name, qx::report::report_date_now(), *c.table, c.settings, c.diagnosis}, strings);
    // The write error is printed with the verb's prefix.
    if (const qx::Status s = report.write_pdf(pdf); !s) {
        std::cerr << "qxcfg report: " << s.error << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

// The registration runs during static initialisation, adding the verb to registry() before main
// starts.
const qx::cli::VerbRegistration reg{{"report", kUsage, &run}};

} // namespace
