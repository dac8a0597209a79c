/*
 * Resolves the module's exported factory on the first request and forwards every request to the
 * client it returns. A failed resolve leaves client_ null, so each later request tries the load
 * again and fails with the loader's reason.
 */
#include "platform/module_http_client.h"

namespace qx::platform {

HttpResponse ModuleHttpClient::get(const HttpRequest& request) {
    if (!client_) {
        using Factory = HttpClient* (*)();
        const auto factory = reinterpret_cast<Factory>(library_.resolve("qx_http_client"));
        if (!factory)
            return Status::failure("The HTTP module could not be loaded: " +
                                   library_.errorString().toStdString());
        client_ = factory();
    }
    return client_->get(request);
}

} // namespace qx::platform
