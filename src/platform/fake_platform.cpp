/*
 * Implements the fakes' calls. Each call appends its arguments to the fake's public record and
 * returns the preset answer, so a test sets the answer first and reads the record after.
 */
#include "platform/fake_platform.h"

namespace qx::platform {

Run_Result Fake_Process_Runner::run_and_wait(const std::filesystem::path& program, const std::string& parameters,
                                             bool hidden, std::chrono::milliseconds timeout) {
    calls.push_back({program, parameters, hidden, timeout});
    // The hook runs after the call is recorded, so it already finds this call at the back of
    // `calls`.
    if (while_running)
        while_running();
    return result;
}

bool Fake_Url_Opener::open_url(const std::string& url) {
    opened.push_back(url);
    return result;
}

Ping_Result Fake_Pinger::ping(const std::string& ipv4, std::chrono::milliseconds) {
    addresses.push_back(ipv4);
    return result;
}

Http_Response Fake_Http_Client::get(const Http_Request& request) {
    requests.push_back(request);
    return response;
}

} // namespace qx::platform
