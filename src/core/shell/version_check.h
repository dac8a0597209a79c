#pragma once
// The rules of the version check that need no network: the version query's address and headers, the
// version number of a text, and what a reply of the version server means.
#include <chrono>
#include <string>
#include <string_view>

namespace qx {

// The reply by which the server says it knows no version.
inline constexpr std::string_view kNoVersionReply = "VER. 0.000";

// The headers the version server has always been sent.
inline constexpr const char* kVersionAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr const char* kVersionUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// Connecting and the whole reply together; a server that accepts and never answers must not hold the
// program longer than this.
inline constexpr std::chrono::milliseconds kVersionCheckBound{10000};

// The version server's host, a build setting; empty means the maker's web host.
std::string version_host();

// "http://" + version host + "/home/download/GetversionSW.asp?nomesw=" + the software code.
std::string version_query_url();

// Where and how long a version check asks: the program's own query unless a test or the
// command-line tool points it elsewhere.
struct VersionQuery {
    std::string url = version_query_url();
    std::chrono::milliseconds bound = kVersionCheckBound;
};

// A version text d.ddd as the integer of its four digits ("2.001" is 2001): the part after the first
// blank, trimmed; its characters 1, 3, 4 and 5 (the point is skipped whatever it is, anything after
// the fifth ignored) read by the common integer conversion. -1 when it holds no version.
int Conv_Version(std::string_view Ver_str);

// The version a reply names: the part after its first blank (all of it without one), trimmed.
std::string reply_version_text(std::string_view reply);

// True when the reply is an answer of the version server: a version, or its word for none
// ("VER. 0.000" in any letter case). An empty reply or a page of any other kind holds none.
bool reply_holds_version(std::string_view reply);

// True when the reply body names a version newer than the running one. An empty reply (also what
// a failed request leaves) and "VER. 0.000" in any letter case name none.
bool reply_names_newer_version(std::string_view reply);

} // namespace qx
