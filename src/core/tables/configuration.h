#pragma once
// A whole configuration in memory: its three files read as the editing windows read them.
#include <filesystem>
#include <memory>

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

// Reads ParGen.xml, ModbusTCPM_SetAccess.xml and Diagnosis.xml of `folder` into `c`. A missing file
// gives its defaults; the first file that cannot be read stops the reading with its reader's error.
Status read_configuration(const std::filesystem::path& folder, Configuration& c);

} // namespace qx
