// qxcfg probe DIR: tries every request of DIR's access table against its slave, reading only.
#include <iostream>
#include <memory>

#include "cli/verbs.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "probe/prober.h"

namespace {

constexpr const char* kUsage =
    "qxcfg probe DIR [OPTIONS]  try each request of DIR's access table against its slave with a read\n"
    "  (write requests too: the same objects are read, never written); one line per request; OPTIONS:\n"
    "  --list read|write|both (both), --timeout-ms N (1..600000, else TCP_TimeOut of ParGen.xml),\n"
    "  --parallel N (slaves at once, 1..256, 16), --json (one array); exit 1 when any request got no\n"
    "  answer or an exception";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    using qx::probe::Lists;
    Lists lists = Lists::Both;
    std::optional<int> timeout_ms;
    // kDefaultParallel is used when --parallel is absent.
    int parallel = qx::probe::kDefaultParallel;
    bool json = false;
    ArgumentParser arguments(kUsage);
    arguments.flag("--json", json);
    arguments.word("--list", {{"read", Lists::Read}, {"write", Lists::Write}, {"both", Lists::Both}}, lists);
    arguments.number("--timeout-ms", 1, 600000, timeout_ms);
    arguments.number("--parallel", 1, 256, parallel);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    const FolderArgument argument = folder_argument(arguments.operand(0), "probe");
    if (argument.exit_code != kExitOk)
        return argument.exit_code;
    // Of the folder's files, only the access table and ParGen.xml are used here.
    const qx::CompileSources files = qx::CompileSources::in_folder(argument.folder);
    auto table = std::make_unique<qx::AccessTable>();
    if (const qx::Status s = qx::Read_Access_Table(files.ModbusTCPM_SetAccess_File, *table); !s) {
        std::cerr << "qxcfg probe: " << s.error << "\n";
        return kExitFailure;
    }
    // ParGen.xml is read only when no --timeout-ms was given, so a bad ParGen.xml does not matter
    // when the option is present.
    if (!timeout_ms) {
        // The configuration's own time-out; 0 (or a value that does not convert) gives the default.
        qx::ParGenRecord settings;
        if (const qx::Status s = qx::read_pargen(files.ParGen_File, settings); !s) {
            std::cerr << "qxcfg probe: " << s.error << "\n";
            return kExitFailure;
        }
        timeout_ms = qx::probe::configured_timeout_ms(settings);
    }

    // The plan is filtered by --list. The table is released once the plan exists and is not used
    // again.
    const std::vector<qx::probe::ProbeRequest> plan = qx::probe::plan_requests(*table, lists);
    table.reset();
    qx::probe::ProbeOptions options;
    options.timeout_ms = *timeout_ms;
    options.parallel = parallel;
    // results and plan share their indexes, which both output branches depend on.
    const std::vector<qx::probe::ProbeResult> results = qx::probe::probe_requests(plan, options);
    if (json) {
        std::cout << qx::probe::results_json(plan, results) << "\n";
    } else {
        for (std::size_t i = 0; i < plan.size(); ++i)
            std::cout << qx::probe::result_line(plan[i], results[i], *timeout_ms) << "\n";
        // The summary goes to stderr and only in text mode, so with --json stdout carries nothing
        // but the array.
        std::cerr << qx::probe::summary_line(results) << "\n";
    }
    // The exit is decided only after all output is written: a single unanswered request gives
    // kExitFailure.
    for (const qx::probe::ProbeResult& r : results)
        if (!qx::probe::answered(r))
            return kExitFailure;
    return kExitOk;
}

const qx::cli::VerbRegistration kRegistration{{"probe", kUsage, &run}};

} // namespace
