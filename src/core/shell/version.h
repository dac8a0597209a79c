#pragma once
// The running version of the configurator: shown by the About box and compared by the update check,
// so there is exactly one place to change it.
namespace qx {

inline constexpr const char* Running_Version = "2.001";

} // namespace qx
