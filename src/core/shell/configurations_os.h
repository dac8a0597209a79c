#pragma once
// What the system refuses in a configuration's folder name (configurations_win.cpp,
// configurations_posix.cpp; CMake builds one of them).
#include <string_view>

namespace qx {

// A character the system refuses in a folder name beyond the separators and NUL: on Windows the
// control characters and <>:"|?*; elsewhere none.
bool system_refuses_character(char32_t c);

// A name the system takes for a device, with or without an extension: on Windows CON, PRN, AUX, NUL,
// COM1-9 and LPT1-9 in any letter case; elsewhere none.
bool is_device_name(std::string_view name);

} // namespace qx
