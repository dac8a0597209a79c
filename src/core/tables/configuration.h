#pragma once
// A whole configuration in memory: its three files read as the editing windows read them.
#include <filesystem>
#include <memory>
#include <vector>

#include "core/common/result.h"
#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

namespace qx {

struct Configuration {
    std::unique_ptr<AccessTable> table = std::make_unique<AccessTable>(); // large: kept on the heap
    ParGenRecord settings;
    DiagnosisList diagnosis;
};

// A file of a configuration that could not be read, with its reader's error.
struct UnreadableFile {
    std::filesystem::path file;
    Status status;
};

// Reads ParGen.xml, ModbusTCPM_SetAccess.xml and Diagnosis.xml of `folder` into `c`, each whatever
// becomes of the others. A missing file gives its defaults, as does one that cannot be read, which is
// listed, in that order of the files.
std::vector<UnreadableFile> read_configuration_files(const std::filesystem::path& folder, Configuration& c);

// The same, failing with the first unreadable file's error.
Status read_configuration(const std::filesystem::path& folder, Configuration& c);

} // namespace qx
