#pragma once
// Text in an 8-bit code page, as language files without a byte order mark may hold it. The
// decoding differs by system (code_page_win.cpp, code_page_posix.cpp; CMake builds one of them).
#include <string>
#include <string_view>

namespace qx {

// `bytes` in the system's 8-bit code page, as UTF-8: on Windows the ANSI code page of the user,
// elsewhere Windows-1252.
std::string decode_code_page(std::string_view bytes);

// Appends `c` as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Keeps well-formed UTF-8 sequences and turns every other byte into U+FFFD.
std::string sanitize_utf8(std::string_view s);

} // namespace qx
