#pragma once
// The configurator's identity: its running version (shown by the About box and compared by the update
// check, so there is exactly one place to change it), its codes and the maker's web addresses.
#include <string>

#ifndef QX_MAKER_HOST
#define QX_MAKER_HOST "www.quonix.example"
#endif

namespace qx {

inline constexpr const char* kRunningVersion = "2.001";
inline constexpr const char* kSoftwareCode = "QX-CFG1";
inline constexpr const char* kDeviceCode = "QX-GW01";
inline constexpr const char* kManualCode = "QX-MAN1";

// The maker's web host, a build setting.
inline constexpr const char* kMakerHost = QX_MAKER_HOST;

// The maker's home page, telling it which program sent the visitor.
inline std::string Home_Page_URL() {
    return std::string("http://") + kMakerHost + "/HOME/default.asp?frompg=" + kSoftwareCode;
}

// The download page, at the device's section.
inline std::string Download_Page_URL() {
    return std::string("http://") + kMakerHost + "/Home/download/download.asp#" + kDeviceCode;
}

} // namespace qx
