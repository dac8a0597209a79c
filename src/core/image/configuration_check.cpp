/*
 * Checks each of the three configuration files in three stages: the compiler's step, then the
 * dialog's reader, then the dialog's data check, keeping the first failure per file. The files are
 * checked independently, so a fault in one does not hide faults in the others. The compiler steps
 * write into one shared ConfigImage that is never serialised or saved. check_configuration_folder
 * reduces the three results to the first failing file, prefixed with its name.
 */
#include "core/image/configuration_check.h"

#include <memory>

#include "core/image/compiler.h"
#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

namespace qx {
namespace {

// The compiler's reading, the dialog's reading, then the dialog's check: the first that fails.
template <class Compile, class Read, class Check>
Status check_file(const std::filesystem::path& file, Compile compile, Read read, Check check) {
    // The compiler runs first, so a file it refuses is reported in the compiler's words even if
    // the dialog's reader would accept it.
    if (Status s = compile(file); !s)
        return s;
    if (Status s = read(file); !s)
        return s;
    if (const CheckResult r = check(); !r)
        return Status::failure(r.message);
    return Status::success();
}

} // namespace

std::array<FileCheck, 3> check_configuration_files(const std::filesystem::path& folder,
                                                   const StringTable& strings) {
    std::array<FileCheck, 3> checks{FileCheck{"ParGen.xml"}, FileCheck{"ModbusTCPM_SetAccess.xml"},
                                    FileCheck{"Diagnosis.xml"}};
    for (FileCheck& check : checks) {
        std::error_code ec;
        // A missing file still runs through all three stages below. `present` only records it, and
        // an error while testing existence leaves it false.
        check.present = std::filesystem::exists(folder / check.file, ec);
    }
    // ConfigImage holds its request and IP arrays inline, over 32 KiB, so it lives on the heap
    // rather than the stack.
    auto image = std::make_unique<ConfigImage>();
    ParGenRecord settings;
    auto table = std::make_unique<AccessTable>();
    DiagnosisList list;
    // Each stage fills the locals captured by reference, so the check lambda sees what the reader
    // just loaded from this same file.
    checks[0].status = check_file(
        folder / checks[0].file, [&](const auto& f) { return compile_settings(*image, f); },
        [&](const auto& f) { return read_pargen(f, settings); },
        [&] { return Controllo_Dati(settings, strings); });
    checks[1].status = check_file(
        folder / checks[1].file, [&](const auto& f) { return compile_access_table(*image, f); },
        [&](const auto& f) { return Read_Access_Table(f, *table); },
        [&] { return Controllo_dati(*table, strings); });
    checks[2].status = check_file(
        folder / checks[2].file, [&](const auto& f) { return compile_diagnosis_list(*image, f); },
        [&](const auto& f) { return Read_Diagnosis_List(f, list); },
        [&] { return Controllo_dati(list, strings); });
    return checks;
}

Status check_configuration_folder(const std::filesystem::path& folder, const StringTable& strings) {
    // Files are tested in the order ParGen, access table, diagnosis list, and only the first
    // failure is returned.
    for (const FileCheck& check : check_configuration_files(folder, strings))
        if (!check.status)
            return Status::failure(std::string(check.file) + ": " + check.status.error);
    return Status::success();
}

} // namespace qx
