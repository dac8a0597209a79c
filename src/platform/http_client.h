#pragma once
// One HTTP GET through Qt Network. The caller is blocked in a local event loop until the reply is in,
// fails or the request's bound runs out; meanwhile windows repaint and timers run, while user input is
// held back and delivered afterwards, so nothing the user does can start a second request.
#include "platform/platform.h"

namespace qx::platform {

// Redirects followed before the request counts as failed.
inline constexpr int kMaxRedirects = 3;

class NetworkHttpClient final : public HttpClient {
public:
    HttpResponse get(const HttpRequest& request) override;
};

} // namespace qx::platform
