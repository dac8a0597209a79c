#pragma once
// Fakes of the platform services for tests: they record every call and answer as told, and never
// start a program, open a browser or touch the network.
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qx::platform {

class Fake_Process_Runner final : public Process_Runner {
public:
    struct Call {
        std::filesystem::path program;
        std::string parameters;
        bool hidden = false;
        std::chrono::milliseconds timeout{0};
    };
    Run_Result run_and_wait(const std::filesystem::path& program, const std::string& parameters, bool hidden,
                            std::chrono::milliseconds timeout) override;

    Run_Result result{true, true, 0, {}};
    std::vector<Call> calls;
    // Runs inside run_and_wait, where the real program would run (e.g. to look at the windows then).
    std::function<void()> while_running;
};

class Fake_Url_Opener final : public Url_Opener {
public:
    bool open_url(const std::string& url) override;

    bool result = true;
    std::vector<std::string> opened;
};

class Fake_Pinger final : public Pinger {
public:
    Ping_Result ping(const std::string& ipv4, std::chrono::milliseconds timeout) override;

    Ping_Result result{Ping_Outcome::Reply, {}};
    std::vector<std::string> addresses;
};

class Fake_Http_Client final : public Http_Client {
public:
    Http_Response get(const Http_Request& request) override;

    Http_Response response{};
    std::vector<Http_Request> requests;
};

// All four fakes together, usable wherever a Platform is expected.
struct Fake_Platform {
    Fake_Process_Runner process;
    Fake_Url_Opener url;
    Fake_Pinger pinger;
    Fake_Http_Client http;
    Platform services{process, url, pinger, http};

    Fake_Platform() = default;
    Fake_Platform(const Fake_Platform&) = delete;
    Fake_Platform& operator=(const Fake_Platform&) = delete;
};

} // namespace qx::platform
