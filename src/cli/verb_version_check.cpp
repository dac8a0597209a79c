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

int run(const std::vector<std::string>& args) {
    qx::VersionQuery query;
    if (!args.empty()) {
        if (args[0] != "--url")
            return qx::cli::usage_error(kUsage, args[0].starts_with("-")
                                                    ? qx::cli::unknown_option(args[0])
                                                    : "unexpected argument \"" + args[0] + "\"");
        if (args.size() == 1 || args[1].empty())
            return qx::cli::usage_error(kUsage, "--url needs a URL");
        if (args.size() > 2)
            return qx::cli::usage_error(kUsage, "one argument too many: \"" + args[2] + "\"");
        query.url = args[1];
    }

    // The request runs in Qt's event loop, which needs the application object.
    int argc = 1;
    char name[] = "qxcfg";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);

    qx::platform::NetworkHttpClient http;
    const qx::platform::VersionAnswer answer = qx::platform::ask_version_server(http, query);
    if (!answer.answered) {
        std::cerr << "qxcfg version-check: " << query.url << ": " << answer.error << "\n";
        return qx::cli::kExitFailure;
    }
    if (answer.newer)
        std::cout << "newer: " << answer.version << "\n";
    else
        std::cout << "up to date\n";
    return qx::cli::kExitOk;
}

const qx::cli::VerbRegistration reg{{"version-check", kUsage, &run}};

} // namespace
