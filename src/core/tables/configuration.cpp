#include "core/tables/configuration.h"

#include "core/image/compiler.h"

namespace qx {

Status read_configuration(const std::filesystem::path& folder, Configuration& c) {
    const CompileSources files = CompileSources::in_folder(folder);
    if (Status s = read_pargen(files.ParGen_File, c.settings); !s)
        return s;
    if (Status s = Read_Access_Table(files.ModbusTCPM_SetAccess_File, *c.table); !s)
        return s;
    return Read_Diagnosis_List(files.Diagnosis_File, c.diagnosis);
}

} // namespace qx
