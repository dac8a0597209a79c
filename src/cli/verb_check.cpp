// qxcfg check DIR: the save checks of the three editing dialogs, run over DIR's files as the dialogs
// would load them.
#include <filesystem>
#include <iostream>

#include "cli/verbs.h"
#include "core/image/configuration_check.h"
#include "core/strings/string_table.h"

namespace {

constexpr const char* kUsage =
    "qxcfg check DIR  run the save checks on DIR's ParGen.xml, ModbusTCPM_SetAccess.xml and Diagnosis.xml;\n"
    "  one line per file, \"FILE: passes\" or \"FILE: MESSAGE\", then \"all checks pass\";\n"
    "  exit 1 when any fails";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kUsage);
    // DIR is the only operand and no options are declared. A second operand or any argument
    // starting with "-" is a usage error, and the run exits with kExitUsage.
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    const FolderArgument argument = folder_argument(arguments.operand(0), "check");
    // A folder that is refused ends the run with the exit code folder_argument gave, passed on
    // unchanged.
    if (argument.exit_code != kExitOk)
        return argument.exit_code;
    const std::filesystem::path& folder = argument.folder;
    const qx::StringTable strings;
    int failures = 0;
    // The loop goes on after a failure, so every file gets its line. A file that is absent but
    // whose status passes reports that its defaults pass.
    for (const qx::FileCheck& check : qx::check_configuration_files(folder, strings)) {
        if (!check.status) {
            std::cout << check.file << ": " << check.status.error << "\n";
            ++failures;
        } else {
            std::cout << check.file << (check.present ? ": passes" : ": missing, its defaults pass") << "\n";
        }
    }
    // "all checks pass" is printed only when no file failed. Otherwise the run exits 1 after all
    // the lines.
    if (failures != 0)
        return kExitFailure;
    std::cout << "all checks pass\n";
    return kExitOk;
}

const qx::cli::VerbRegistration kRegistration{{"check", kUsage, &run}};

} // namespace
