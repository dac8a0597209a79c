#include "platform/module_http_client.h"

namespace qx::platform {

HttpResponse ModuleHttpClient::get(const HttpRequest& request) {
    if (!client_) {
        using Factory = HttpClient* (*)();
        const auto factory = reinterpret_cast<Factory>(library_.resolve("qx_http_client"));
        if (!factory) {
            HttpResponse failed;
            failed.error = "The HTTP module could not be loaded: " + library_.errorString().toStdString();
            return failed;
        }
        client_ = factory();
    }
    return client_->get(request);
}

} // namespace qx::platform
