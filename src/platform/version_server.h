#pragma once
// The version check's one request: the query with its headers, and what the reply means.
#include <string>

#include "platform/platform.h"
#include "shell/version_check.h"

namespace qx::platform {

struct VersionAnswer {
    bool answered = false; // a reply with a 2xx status arrived
    bool newer = false;    // it names a version newer than the running one
    std::string version;   // the version the reply names, when answered
    std::string error;     // why there is no answer
};

// GET of the query with the Accept and User-Agent headers the server expects, bounded by the query's
// bound. Any failure is an answer of "no newer version".
VersionAnswer ask_version_server(HttpClient& http, const VersionQuery& query);

} // namespace qx::platform
