/*
 * Windows rules for folder names: control characters and <>:"|?* are refused, and reserved device
 * names are detected.
 */
#include "core/shell/configurations_os.h"

#include "core/common/text.h"

#include <string>

namespace qx {

bool system_refuses_character(char32_t c) {
    return c < 32 ||
           (c < 128 && std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos);
}

bool is_device_name(std::string_view name) {
    // Example: "com3 .txt" gives the stem "COM3" after upper-casing and dropping the blank, so it
    // is a device name.
    std::string stem = to_upper_ascii(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

} // namespace qx
