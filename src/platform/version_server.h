#pragma once
// The version check's one request: the query with its headers, and what the reply means.
#include <string>

#include "core/shell/version_check.h"
#include "platform/platform.h"

namespace qx::platform {

struct VersionAnswer {
    bool answered = false; // a reply with a 2xx status arrived that holds a version or the word for none
    bool newer = false;    // it names a version newer than the running one
    std::string version;   // the version the reply names, when answered
    std::string error;     // why there is no answer
};

// GET of the query with the Accept and User-Agent headers the server expects, bounded by the query's
// bound. Any failure, a reply that holds no version among them, is an answer of "no newer version"
// with the reason in `error`.
VersionAnswer ask_version_server(HttpClient& http, const VersionQuery& query);

} // namespace qx::platform
