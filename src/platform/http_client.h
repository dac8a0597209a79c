#pragma once
// One HTTP/1.0 GET over a plain TCP connection, blocking the calling thread (the version check is
// meant to block the window that asked).
#include "platform/platform.h"

namespace qx::platform {

class SocketHttpClient final : public HttpClient {
public:
    HttpResponse get(const HttpRequest& request) override;
};

// Splits a raw HTTP reply into status and body; false when it does not start with a status line.
bool parse_http_reply(const std::string& reply, int& status, std::string& body);

} // namespace qx::platform
