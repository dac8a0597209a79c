// Fuzz target: any bytes as Vururivadu.xml. Besides not crashing, a file that reads is written back
// and reads again to exactly the same values: the writer keeps a carriage return as a character
// reference, so even line ends survive unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/shell/app_state.h"

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qx::AppState state;
    state.Exe_Folder = "fuzz";
    if (!qx::load_setting_bytes(state, bytes))
        return 0;

    qx::AppState again;
    again.Exe_Folder = "fuzz";
    check(qx::load_setting_bytes(again, qx::setting_text(state)).ok);
    check(again.Active_Conf_Name == state.Active_Conf_Name);
    check(again.Last_IP_Address == state.Last_IP_Address);
    check(again.Language_Name == state.Language_Name);
    check(again.Enable_Internet == state.Enable_Internet);
    check(again.Enable_Update == state.Enable_Update);
    check(again.Enable_Jump_Field_Tables == state.Enable_Jump_Field_Tables);
    check(again.Double_Click_Auto_Size == state.Double_Click_Auto_Size);
    return 0;
}
