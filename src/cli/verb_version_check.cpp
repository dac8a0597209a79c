// qxcfg version-check: the configurator's version check from the command line, for anyone checking
// the server side.
#include <QCoreApplication>
#include <iostream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "platform/http_client.h"
#include "platform/version_server.h"

namespace {

constexpr const char* kUsage =
    "qxcfg version-check [--url URL]  ask the version server as the configurator does (URL: the whole "
    "version query);\n"
    "                                 prints \"newer: VERSION\" or \"up to date\", exit 1 when the "
    "request fails or\n"
    "                                 the answer holds no version, with the reason";

// Parses the optional --url, asks the server once and prints its verdict. Exit 2 means a bad
// command line and exit 1 a failed or empty answer.
int run(const std::vector<std::string>& args) {
    qx::VersionQuery query;
    qx::cli::ArgumentParser arguments(kUsage);
    // Without --url, query.url keeps the default that VersionQuery gives it.
    arguments.text("--url", query.url).needs("URL").not_empty().once();
    if (!arguments.parse(args))
        return qx::cli::kExitUsage;

    // The request runs in Qt's event loop, which needs the application object.
    int argc = 1;
    char name[] = "qxcfg";
    char* argv[] = {name, nullptr};
    // argc and argv are locals that outlive the application object, as Qt needs.
    const QCoreApplication app(argc, argv);

    qx::platform::NetworkHttpClient http;
    // When answered is false, nothing about newer or version is used and only the error is
    // printed.
    const qx::platform::VersionAnswer answer = qx::platform::ask_version_server(http, query);
    if (!answer.answered) {
        std::cerr << "qxcfg version-check: " << query.url << ": " << answer.error << "\n";
        return qx::cli::kExitFailure;
    }
    // An answered query that is not newer prints "up to date".
    if (answer.newer)
        std::cout << "newer: " << answer.version << "\n";
    else
        std::cout << "up to date\n";
    return qx::cli::kExitOk;
}

// The registration runs before main, adding "version-check" to registry().
const qx::cli::VerbRegistration reg{{"version-check", kUsage, &run}};

} // namespace
