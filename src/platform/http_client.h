#pragma once
// One HTTP/1.0 GET over a plain TCP connection, blocking the calling thread (the version check is
// meant to block the window that asked).
#include "platform/platform.h"

namespace qx::platform {

class Socket_Http_Client final : public Http_Client {
public:
    Http_Response get(const Http_Request& request) override;
};

// Splits a raw HTTP reply into status and body; false when it does not start with a status line.
bool parse_http_reply(const std::string& reply, int& status, std::string& body);

} // namespace qx::platform
