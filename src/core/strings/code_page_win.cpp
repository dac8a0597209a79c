/*
 * Converts bytes in the user's ANSI code page to UTF-8 in two passes, first to UTF-16 and then to
 * UTF-8. Each pass is sized by a length query.
 */
#include <windows.h>

#include "core/strings/code_page.h"

namespace qx {

std::string decode_code_page(std::string_view s) {
    if (s.empty())
        return {};
    if (s.size() > 0x7FFFFFFF)
        return sanitize_utf8(s); // beyond what the conversion takes; no language file is that large
    const int size = static_cast<int>(s.size());
    const int wide_len = MultiByteToWideChar(CP_ACP, 0, s.data(), size, nullptr, 0);
    // If a conversion fails, sanitize_utf8 is used instead, replacing invalid bytes with U+FFFD.
    if (wide_len <= 0)
        return sanitize_utf8(s);
    // Lengths are passed explicitly, so no terminating null is counted and each buffer holds only
    // the text.
    std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), size, wide.data(), wide_len);
    const int utf8_len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
    if (utf8_len <= 0)
        return sanitize_utf8(s);
    std::string out(static_cast<std::size_t>(utf8_len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, out.data(), utf8_len, nullptr, nullptr);
    return out;
}

} // namespace qx
