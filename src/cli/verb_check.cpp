// qxcfg check DIR: the save checks of the three editing dialogs, run over DIR's files as the dialogs
// would load them.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/image/compiler.h"
#include "core/settings/par_gen.h"
#include "core/strings/string_table.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

namespace {

constexpr const char* kUsage =
    "qxcfg check DIR  run the save checks on DIR's ParGen.xml, ModbusTCPM_SetAccess.xml and Diagnosis.xml;\n"
    "  one line per file, \"FILE: passes\" or \"FILE: MESSAGE\", then \"all checks pass\";\n"
    "  exit 1 when any fails";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kUsage);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    const FolderArgument argument = folder_argument(arguments.operand(0), "check");
    if (argument.exit_code != kExitOk)
        return argument.exit_code;
    const std::filesystem::path& folder = argument.folder;
    const qx::StringTable strings;
    // The compiler's reading of each file runs first: whatever `compile` refuses fails here in the
    // same words, before the windows' checks look at the values.
    auto image = std::make_unique<qx::ConfigImage>();
    int failures = 0;
    auto report = [&](const char* file, const std::string& message) {
        std::cout << file << ": " << message << "\n";
        ++failures;
    };
    auto passes = [&](const char* file) {
        std::error_code ec;
        const bool present = std::filesystem::exists(folder / file, ec);
        std::cout << file << (present ? ": passes" : ": missing, its defaults pass") << "\n";
    };

    {
        constexpr const char* name = "ParGen.xml";
        qx::ParGenRecord record;
        if (const qx::Status s = qx::compile_settings(*image, folder / name); !s)
            report(name, s.error);
        else if (const qx::Status s = qx::read_pargen(folder / name, record); !s)
            report(name, s.error);
        else if (const qx::CheckResult r = qx::Controllo_Dati(record, strings); !r)
            report(name, r.message);
        else
            passes(name);
    }
    {
        constexpr const char* name = "ModbusTCPM_SetAccess.xml";
        auto table = std::make_unique<qx::AccessTable>();
        if (const qx::Status s = qx::compile_access_table(*image, folder / name); !s)
            report(name, s.error);
        else if (const qx::Status s = qx::Read_Access_Table(folder / name, *table); !s)
            report(name, s.error);
        else if (const qx::CheckResult r = qx::Controllo_dati(*table, strings); !r)
            report(name, r.message);
        else
            passes(name);
    }
    {
        constexpr const char* name = "Diagnosis.xml";
        qx::DiagnosisList list;
        if (const qx::Status s = qx::compile_diagnosis_list(*image, folder / name); !s)
            report(name, s.error);
        else if (const qx::Status s = qx::Read_Diagnosis_List(folder / name, list); !s)
            report(name, s.error);
        else if (const qx::CheckResult r = qx::Controllo_dati(list, strings); !r)
            report(name, r.message);
        else
            passes(name);
    }
    if (failures != 0)
        return kExitFailure;
    std::cout << "all checks pass\n";
    return kExitOk;
}

const qx::cli::VerbRegistration kRegistration{{"check", kUsage, &run}};

} // namespace
