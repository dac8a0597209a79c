/*
 * Builds the version query address and interprets the version server's replies, with no network
 * access. Both reply predicates trim the reply and handle the no-version word on their own.
 * Otherwise they rely on Conv_Version, which reads the text after the first blank as d.ddd.
 */
#include "core/shell/version_check.h"

#include "core/common/text.h"
#include "core/shell/version.h"

#ifndef QX_VERSION_HOST
#define QX_VERSION_HOST ""
#endif

namespace qx {

std::string version_host() {
    const std::string host = QX_VERSION_HOST;
    return host.empty() ? std::string(kMakerHost) : host;
}

std::string version_query_url() {
    return "http://" + version_host() + "/home/download/GetversionSW.asp?nomesw=" + kSoftwareCode;
}

std::string reply_version_text(std::string_view reply) {
    const std::size_t blank = reply.find(' ');
    return std::string(trim(blank == std::string_view::npos ? reply : reply.substr(blank + 1)));
}

int Conv_Version(std::string_view Ver_str) {
    // Characters, not bytes: a letter of two bytes in the point's place is still one character.
    const std::string t = reply_version_text(Ver_str);
    std::string_view chars[5];
    std::size_t at = 0;
    for (std::string_view& c : chars) {
        // Fewer than five characters after trimming means no version, so the result is -1.
        if (at >= t.size())
            return -1;
        std::size_t end = at + 1;
        while (end < t.size() && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80)
            ++end;
        c = std::string_view(t).substr(at, end - at);
        at = end;
    }
    std::string digits;
    // Index 1 is the point and is dropped: "2.001" gives the characters 2 . 0 0 1, the digits
    // "2001" and the result 2001.
    for (const int k : {0, 2, 3, 4})
        digits += chars[k];
    return parse_int_or(digits, -1);
}

bool reply_holds_version(std::string_view reply) {
    return to_upper_ascii(trim(reply)) == kNoVersionReply || Conv_Version(trim(reply)) != -1;
}

bool reply_names_newer_version(std::string_view reply) {
    const std::string norm = to_upper_ascii(trim(reply));
    if (norm.empty() || norm == kNoVersionReply)
        return false;
    const int running = Conv_Version(kRunningVersion);
    const int offered = Conv_Version(trim(reply));
    // For "Ver. 2.010", the offered 2010 exceeds the running 2001, so the result is true. If
    // either conversion fails, the result is false.
    return running != -1 && offered != -1 && offered > running;
}

} // namespace qx
