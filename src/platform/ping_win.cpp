// ICMP echo on Windows through the system's ICMP helper API.
// The order of these headers matters: each needs the ones before it.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <array>
#include <string>

#include "platform/system_services.h"

namespace qx::platform {
namespace {

class IcmpPinger final : public Pinger {
public:
    PingResult ping(const std::string& ipv4, std::chrono::milliseconds timeout) override {
        PingResult result;
        IN_ADDR address{};
        // Anything but a dotted IPv4 address is rejected before the ICMP service is opened.
        if (InetPtonA(AF_INET, ipv4.c_str(), &address) != 1) {
            result.outcome = PingOutcome::BadAddress;
            return result;
        }
        const HANDLE icmp = IcmpCreateFile();
        if (icmp == INVALID_HANDLE_VALUE) {
            result.outcome = PingOutcome::Unavailable;
            result.status = Status::failure("Cannot open the ICMP service (error " +
                                            std::to_string(GetLastError()) + ")");
            return result;
        }
        // The terminating null is excluded from the sent size, so exactly 32 bytes go out.
        char payload[] = "abcdefghijklmnopqrstuvwabcdefghi"; // the 32 bytes the system's ping sends
        // Holds one reply structure, the echoed 32 bytes and 8 more for an ICMP error message,
        // plus 64 spare bytes.
        std::array<unsigned char, sizeof(ICMP_ECHO_REPLY) + sizeof payload - 1 + 8 + 64> reply{};
        const DWORD got =
            IcmpSendEcho(icmp, address.S_un.S_addr, payload, sizeof payload - 1, nullptr, reply.data(),
                         static_cast<DWORD>(reply.size()), static_cast<DWORD>(timeout.count()));
        // Read at once, before closing the handle can change the thread's last error.
        const DWORD error = GetLastError();
        IcmpCloseHandle(icmp);
        result.method = "ICMP helper API";
        // A reply whose status is not success, for example a router reporting the destination
        // unreachable, counts as no reply below.
        if (got > 0 && reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS) {
            result.outcome = PingOutcome::Reply;
        } else if (got > 0 || error == IP_REQ_TIMED_OUT) {
            result.outcome = PingOutcome::NoReply;
        } else {
            // The outcome stays at its default, Failed, and the method is still set even though
            // nothing answered.
            result.status = Status::failure("The echo request failed (error " + std::to_string(error) + ")");
        }
        return result;
    }
};

} // namespace

std::unique_ptr<Pinger> detail::make_pinger() {
    return std::make_unique<IcmpPinger>();
}

} // namespace qx::platform
