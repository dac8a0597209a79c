// The table windows where the prober is not built: no Test button, no test.
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/USetAccessTCP.h"

namespace qx::gui {

void TFSetAccessTCP::create_test_controls() {}
void TFSetAccessTCP::Btn_TestClick() {}
void TFSetAccessTCP::set_test_texts(const StringTable&) {}
void TFSetAccessTCP::stop_test() {}

void TFDiagnosisModbusTCPMaster::create_test_controls() {}
void TFDiagnosisModbusTCPMaster::mark_entry(int) {}
void TFDiagnosisModbusTCPMaster::Btn_TestClick() {}
void TFDiagnosisModbusTCPMaster::set_test_texts(const StringTable&) {}
void TFDiagnosisModbusTCPMaster::stop_test() {}

} // namespace qx::gui
