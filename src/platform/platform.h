#pragma once
// The few services the windows need from the operating system, each behind a small interface with one
// implementation per system; the fakes for tests live with the tests (tests/support/platform).
#include <chrono>
#include <filesystem>
#include <string>

#include "core/common/result.h"

namespace qx::platform {

// ---- Starting a program and waiting for its end --------------------------------------------------

// How a started program ended; a program that could not be started is a failure that says why, for
// the user.
struct ProgramExit {
    bool finished = false; // it ended before the time-out
    int exit_code = -1;    // its exit code when it finished
};
using RunResult = Result<ProgramExit>;

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts `program` with the command-line text `parameters` (split as a shell would, quotes
    // respected), its window hidden when `hidden`, and blocks the calling thread until the program
    // ends or `timeout` passes. No events are processed meanwhile. A program still running at the
    // time-out is ended (asked to terminate, then killed) before this returns.
    virtual RunResult run_and_wait(const std::filesystem::path& program, const std::string& parameters,
                                   bool hidden, std::chrono::milliseconds timeout) = 0;
};

// ---- Opening a URL with the desktop's default handler --------------------------------------------

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no handler could be asked to open it.
    virtual bool open_url(const std::string& url) = 0;
};

// ---- ICMP echo -----------------------------------------------------------------------------------

enum class PingOutcome {
    Reply,       // the address answered
    NoReply,     // nothing came back within the time-out
    BadAddress,  // the text is not a dotted IPv4 address
    Failed,      // this echo could not be sent (no route, a send error)
    Unavailable, // the system lets this user send no ICMP echo at all, by any means
};

struct PingResult {
    PingOutcome outcome = PingOutcome::Failed;
    Status status;      // failed with the system's reason when Failed or Unavailable
    std::string method; // how the echo went out, e.g. "ICMP datagram socket"; empty when it did not
};

class Pinger {
public:
    virtual ~Pinger() = default;
    // One echo request to the dotted IPv4 address, waiting at most `timeout` for the reply.
    virtual PingResult ping(const std::string& ipv4, std::chrono::milliseconds timeout) = 0;
};

// ---- One HTTP GET --------------------------------------------------------------------------------

struct HttpRequest {
    std::string url;                          // "http://host[:port]/path?query"
    std::string accept;                       // Accept header, empty: none
    std::string user_agent;                   // User-Agent header, empty: none
    std::chrono::milliseconds timeout{10000}; // bounds the whole request: connecting, redirects, body
};

// A reply with a 2xx status; anything else (no reply, a time-out, another status) is a failure that
// says why, for diagnostics.
struct HttpReply {
    int status = 0;   // HTTP status
    std::string body; // the reply body as received
};
using HttpResponse = Result<HttpReply>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // No cookies, no proxy, no authentication, a few redirects followed; blocks until the reply ends,
    // fails or the request's time-out runs out.
    virtual HttpResponse get(const HttpRequest& request) = 0;
};

// ---- All of them together ------------------------------------------------------------------------

struct Platform {
    ProcessRunner& process;
    UrlOpener& url;
    Pinger& pinger;
    HttpClient& http;
};

// The real services of the running system.
Platform& system_platform();

} // namespace qx::platform
