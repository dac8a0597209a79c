#pragma once
// The Linux ICMP echo with its ways of sending chosen by the caller; system_platform() uses the
// defaults. Tests narrow them down to reach each way and the case where none is allowed.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace qx::platform {

// The ways tried in this order; the first one the system allows sends the echo.
struct IcmpMethods {
    bool datagram_socket = true; // unprivileged, where net.ipv4.ping_group_range admits the user's group
    bool raw_socket = true;      // needs CAP_NET_RAW
    // Candidates for the system's ping program; the first executable one is used. Empty: none.
    std::vector<std::filesystem::path> ping_programs;
};

// "ping" in every folder of PATH, then in the usual system folders.
std::vector<std::filesystem::path> default_ping_programs();

std::unique_ptr<Pinger> make_linux_pinger(IcmpMethods methods);

} // namespace qx::platform
