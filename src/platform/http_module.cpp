// The HTTP GET as a module of its own, so that Qt Network and the libraries it brings are loaded
// only when the first request is sent, not while the program starts.
#include <QtGlobal>

#include "platform/http_client.h"

extern "C" Q_DECL_EXPORT qx::platform::HttpClient* qx_http_client() {
    static qx::platform::NetworkHttpClient client;
    return &client;
}
