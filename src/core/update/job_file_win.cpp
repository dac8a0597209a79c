#include "core/update/job_file.h"

namespace qx {

const char* const kUpdaterProgramName = "Ethernet_Update.exe";

} // namespace qx
