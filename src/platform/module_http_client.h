#pragma once
// The HTTP GET of a program that keeps Qt Network out of its start-up: the module that holds the
// client (built from http_module.cpp) is loaded on the first request. A module that cannot be loaded
// makes every request fail with the loader's reason; nothing else changes.
#include <QLibrary>
#include <QString>

#include "platform/platform.h"

namespace qx::platform {

// The module's file name, beside the program.
inline constexpr const char* kHttpModuleName = "qx-http";

class ModuleHttpClient final : public HttpClient {
public:
    explicit ModuleHttpClient(QString module_path) : library_(module_path) {}

    HttpResponse get(const HttpRequest& request) override;

private:
    QLibrary library_;
    HttpClient* client_ = nullptr;
};

} // namespace qx::platform
