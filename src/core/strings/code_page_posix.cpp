#include "core/strings/code_page.h"

namespace qx {

namespace {

// Windows-1252: bytes 0x80..0x9F carry the typographic characters; the five bytes the code page leaves
// undefined keep their C1 control code, as Windows itself maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::string decode_code_page(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F)
            append_utf8(out, kCp1252High[b - 0x80]);
        else
            append_utf8(out, b);
    }
    return out;
}

} // namespace qx
