#include "cli/verbs.h"

#include <iostream>
#include <system_error>

#include "core/common/file_io.h"
#include "core/shell/configurations.h"
#include "core/tables/configuration.h"

namespace qx::cli {

int usage_error(const char* usage) {
    std::cerr << "usage: " << usage << "\n";
    return kExitUsage;
}

FolderArgument folder_argument(const std::vector<std::string>& args, const char* verb, const char* usage) {
    FolderArgument result;
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        result.exit_code = usage_error(usage);
        return result;
    }
    result.folder = path_from_utf8(args[0]);
    std::error_code ec;
    if (!std::filesystem::is_directory(result.folder, ec)) {
        std::cerr << "qxcfg " << verb << ": \"" << shown_path(result.folder) << "\" is not a folder\n";
        result.exit_code = kExitFailure;
    } else if (!is_configuration_folder(result.folder)) {
        std::cerr << "qxcfg " << verb << ": \"" << shown_path(result.folder)
                  << "\" is not a configuration folder (it holds none of ParGen.xml, "
                     "ModbusTCPM_SetAccess.xml, Diagnosis.xml and no bin folder)\n";
        result.exit_code = kExitFailure;
    }
    return result;
}

FolderArgument load_configuration(const std::vector<std::string>& args, const char* verb, const char* usage,
                                  Configuration& c) {
    FolderArgument argument = folder_argument(args, verb, usage);
    if (argument.exit_code != kExitOk)
        return argument;
    if (const Status s = read_configuration(argument.folder, c); !s) {
        std::cerr << "qxcfg " << verb << ": " << s.error << "\n";
        argument.exit_code = kExitFailure;
    }
    return argument;
}

} // namespace qx::cli
