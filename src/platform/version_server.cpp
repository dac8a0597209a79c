#include "platform/version_server.h"

namespace qx::platform {

VersionAnswer ask_version_server(HttpClient& http, const VersionQuery& query) {
    HttpRequest request;
    request.url = query.url;
    request.accept = kVersionAccept;
    request.user_agent = kVersionUserAgent;
    request.timeout = query.bound;
    const HttpResponse response = http.get(request);

    VersionAnswer answer;
    if (!response.ok) {
        answer.error = response.error;
        return answer;
    }
    answer.answered = true;
    answer.newer = reply_names_newer_version(response.body);
    answer.version = reply_version_text(response.body);
    return answer;
}

} // namespace qx::platform
