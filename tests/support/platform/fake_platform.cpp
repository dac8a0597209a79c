/*
 * Each fake appends its arguments to a public vector and returns the result the test stored
 * beforehand. The process runner and the HTTP client first run an optional hook, so a test can
 * look at state in the middle of a call.
 */
#include "platform/fake_platform.h"

namespace qx::platform {

RunResult FakeProcessRunner::run_and_wait(const std::filesystem::path& program, const std::string& parameters,
                                          bool hidden, std::chrono::milliseconds timeout) {
    calls.push_back({program, parameters, hidden, timeout});
    if (while_running)
        while_running();
    return result;
}

bool FakeUrlOpener::open_url(const std::string& url) {
    opened.push_back(url);
    return result;
}

PingResult FakePinger::ping(const std::string& ipv4, std::chrono::milliseconds) {
    addresses.push_back(ipv4);
    return result;
}

HttpResponse FakeHttpClient::get(const HttpRequest& request) {
    requests.push_back(request);
    if (on_get)
        on_get();
    return response;
}

} // namespace qx::platform
