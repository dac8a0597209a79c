#pragma once
// The configurator's identity: its running version (shown by the About box and compared by the update
// check, so there is exactly one place to change it), its codes and the maker's web addresses.
#include <string>

#ifndef QX_MAKER_HOST
#define QX_MAKER_HOST "www.quonix.example"
#endif

namespace qx {

inline constexpr const char* Running_Version = "2.001";
inline constexpr const char* Software_Code = "QX-CFG1";
inline constexpr const char* Device_Code = "QX-GW01";
inline constexpr const char* Manual_Code = "QX-MAN1";

// The maker's web host, a build setting.
inline constexpr const char* Maker_Host = QX_MAKER_HOST;

// The maker's home page, telling it which program sent the visitor.
inline std::string Home_Page_URL() {
    return std::string("http://") + Maker_Host + "/HOME/default.asp?frompg=" + Software_Code;
}

// The download page, at the device's section.
inline std::string Download_Page_URL() {
    return std::string("http://") + Maker_Host + "/Home/download/download.asp#" + Device_Code;
}

} // namespace qx
