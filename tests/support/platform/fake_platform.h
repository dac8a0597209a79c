#pragma once
// Fakes of the platform services for tests: they record every call and answer as told, and never
// start a program, open a browser or touch the network.
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qx::platform {

class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        std::filesystem::path program;
        std::string parameters;
        bool hidden = false;
        std::chrono::milliseconds timeout{0};
    };
    RunResult run_and_wait(const std::filesystem::path& program, const std::string& parameters, bool hidden,
                           std::chrono::milliseconds timeout) override;

    RunResult result = ProgramExit{true, 0};
    std::vector<Call> calls;
    // Runs inside run_and_wait, where the real program would run (e.g. to look at the windows then).
    std::function<void()> while_running;
};

class FakeUrlOpener final : public UrlOpener {
public:
    bool open_url(const std::string& url) override;

    bool result = true;
    std::vector<std::string> opened;
};

class FakePinger final : public Pinger {
public:
    PingResult ping(const std::string& ipv4, std::chrono::milliseconds timeout) override;

    PingResult result{PingOutcome::Reply, {}, {}};
    std::vector<std::string> addresses;
};

class FakeHttpClient final : public HttpClient {
public:
    HttpResponse get(const HttpRequest& request) override;

    HttpResponse response = Status::failure({}); // no reply
    std::vector<HttpRequest> requests;
    std::function<void()> on_get; // runs while a request is being answered
};

// All four fakes together, usable wherever a Platform is expected.
struct FakePlatform {
    FakeProcessRunner process;
    FakeUrlOpener url;
    FakePinger pinger;
    FakeHttpClient http;
    Platform services{process, url, pinger, http};

    FakePlatform() = default;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
};

} // namespace qx::platform
