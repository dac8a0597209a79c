/*
 * Nothing beyond separators and NUL is refused on this system.
 */
#include "core/shell/configurations_os.h"

namespace qx {

bool system_refuses_character(char32_t) {
    return false;
}

bool is_device_name(std::string_view) {
    return false;
}

} // namespace qx
