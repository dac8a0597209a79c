/*
 * Sends the version query as one bounded GET and reads the answer from the reply body. A failed
 * request, an empty body or a body without a version leaves answered false with a reason in error.
 * Only a body that holds a version sets answered, newer and version.
 */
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
    if (!response) {
        answer.error = response.error();
        return answer;
    }
    if (!reply_holds_version(response->body)) {
        // A proxy's or a portal's page is no answer of the version server.
        constexpr std::size_t kShown = 60;
        // At most 60 bytes of the body are quoted, with control bytes turned to spaces so the
        // reason stays on one line; a 100-byte body shows its first 60 and ends in ...".
        std::string body = response->body.substr(0, kShown);
        for (char& c : body)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        answer.error = response->body.empty() ? "the answer is empty"
                                              : "the answer holds no version: \"" + body +
                                                    (response->body.size() > kShown ? "...\"" : "\"");
        return answer;
    }
    answer.answered = true;
    answer.newer = reply_names_newer_version(response->body);
    answer.version = reply_version_text(response->body);
    return answer;
}

} // namespace qx::platform
