// Fuzz target: any bytes as Vururivadu.xml. Besides not crashing, a file that reads is written back
// and reads again to the same values (line ends inside a value come back as LF, as XML reads them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/app_state.h"

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

std::string xml_line_ends(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out += s[i];
        }
    }
    return out;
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
    check(again.Active_Conf_Name == xml_line_ends(state.Active_Conf_Name));
    check(again.Last_IP_Address == xml_line_ends(state.Last_IP_Address));
    check(again.Language_Name == xml_line_ends(state.Language_Name));
    check(again.Enable_Internet == state.Enable_Internet);
    check(again.Enable_Update == state.Enable_Update);
    check(again.Enable_Jump_Field_Tables == state.Enable_Jump_Field_Tables);
    check(again.Double_Click_Auto_Size == state.Double_Click_Auto_Size);
    return 0;
}
