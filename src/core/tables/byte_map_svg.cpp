/*
 * Renders both DeviceNet areas of a configuration layout as one SVG picture. draw_area takes each
 * area's AreaMap and writes one line of 16 bytes at a time. Runs of bits that look alike become
 * one rectangle, and byte outlines and the error-report hatch are laid on top. byte_map_svg stacks
 * the input area, the output area and a legend, then wraps them in the svg element once the total
 * height is known.
 */
#include "core/tables/byte_map_svg.h"

#include <cstdio>

namespace qx {

namespace {

constexpr int kBytesPerLine = kMapBytesPerLine;
constexpr int kBitWidth = 6;
constexpr int kByteWidth = kBitWidth * 8;
constexpr int kLineHeight = 16;
constexpr int kLeft = 48; // room for the first byte's number of each line
// 48 + 16 * 48 + 16 = 832 pixels: the label margin, a line of bytes at 6 pixels per bit, and a
// right margin.
constexpr int kWidth = kLeft + kBytesPerLine * kByteWidth + 16;
constexpr const char* kConflict = "#dc2828";
constexpr const char* kFree = "#ffffff";
constexpr const char* kOutside = "#d0d0d0";

std::string hex_colour(Rgb c) {
    char text[8];
    // "#rrggbb" plus the terminating NUL fills the 8 characters when each component is 0..255.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::string xml_text(std::string_view text) {
    std::string out;
    // Only &, < and > are escaped; the result is used only as element text.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string rect(int x, int y, int w, int h, const std::string& fill, const std::string& extra = "") {
    return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"" + extra + "/>";
}

std::string text_at(int x, int y, std::string_view text, const char* extra = "") {
    return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"" + extra + ">" +
           xml_text(text) + "</text>";
}

// The fill of one bit and the rows it names.
struct BitLook {
    std::string fill;
    int row = 0;
    // Row and count take part in the equality, so a run ends where the owning row changes even
    // when the colour stays the same.
    int count = 0;
    bool operator==(const BitLook&) const = default;
};

BitLook bit_look(const AreaMap& map, int byte, int bit) {
    const BitUse& use = map.bit(byte, bit);
    if (use.count == 0)
        return {byte >= map.limit ? kOutside : kFree, 0, 0};
    // Conflict red replaces the row colour, and the run still names the first row and the count.
    return {map.conflict(byte, bit) ? kConflict : hex_colour(map.colour(use.row)), use.row, use.count};
}

std::string run_title(const char* list, const BitLook& look) {
    if (look.count == 0)
        return "";
    // E.g. "Modbus Read row 5 and 2 more" for a bit used by three rows.
    std::string t = std::string(list) + " row " + std::to_string(look.row);
    if (look.count > 1)
        t += " and " + std::to_string(look.count - 1) + " more";
    return "<title>" + t + "</title>";
}

// One area from `top`; gives the y below it.
int draw_area(std::string& svg, const AreaLayout& area, int top) {
    const AreaMap map = map_area(area);
    const bool input = area.list == AccessList::Read;
    const char* list = input ? "Modbus Read" : "Modbus Write";
    svg += text_at(8, top + 14,
                   std::string(input ? "DeviceNet input area (Modbus Read), Number Byte IN "
                                     : "DeviceNet output area (Modbus Write), Number Byte Out ") +
                       std::to_string(area.limit),
                   " font-weight=\"bold\"");
    top += 24;
    // Rounded up: 455 bytes give 29 lines, the last holding bytes 448..454.
    const int lines = (map.bytes + kBytesPerLine - 1) / kBytesPerLine;
    for (int line = 0; line < lines; ++line) {
        const int y = top + line * kLineHeight;
        const int first = line * kBytesPerLine;
        const int last = std::min(map.bytes, first + kBytesPerLine) - 1;
        svg += text_at(kLeft - 6, y + 11, std::to_string(first), " text-anchor=\"end\"");
        // Runs of bits that look the same, one rectangle each.
        const int first_bit = first * 8, end_bit = (last + 1) * 8;
        // Runs stop at the line end because end_bit is that line's end, so no rectangle wraps onto
        // the next line.
        for (int b = first_bit; b < end_bit;) {
            const BitLook look = bit_look(map, b / 8, b % 8);
            int e = b + 1;
            while (e < end_bit && bit_look(map, e / 8, e % 8) == look)
                ++e;
            const int x = kLeft + (b - first_bit) * kBitWidth;
            if (look.count == 0)
                svg += rect(x, y, (e - b) * kBitWidth, kLineHeight - 2, look.fill);
            else
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string((e - b) * kBitWidth) + "\" height=\"" +
                       std::to_string(kLineHeight - 2) + "\" fill=\"" + look.fill + "\">" +
                       run_title(list, look) + "</rect>";
            b = e;
        }
        // Byte outlines come after the bit fills so the grid lies on top. The hatch is drawn first
        // so its outline still shows.
        for (int byte = first; byte <= last; ++byte) {
            const int x = kLeft + (byte - first) * kByteWidth;
            if (map.in_error_report(byte))
                svg += rect(x, y, kByteWidth, kLineHeight - 2, "url(#hatch)");
            svg +=
                rect(x, y, kByteWidth, kLineHeight - 2, "none", " stroke=\"#808080\" stroke-width=\"0.5\"");
        }
    }
    // The 12 pixels leave a gap before the next area or the legend.
    return top + lines * kLineHeight + 12;
}

} // namespace

std::string byte_map_svg(const ConfigurationLayout& layout) {
    std::string body;
    // The body is built before the svg element because the picture's height is known only after
    // both areas and the legend.
    int y = draw_area(body, layout.input, 8);
    y = draw_area(body, layout.output, y);
    // Legend.
    const int box = 12;
    auto key = [&](int x, const std::string& fill, const char* label) {
        body += rect(x, y, box * 2, box, fill, " stroke=\"#808080\" stroke-width=\"0.5\"");
        body += text_at(x + box * 2 + 6, y + 10, label);
    };
    // The sample uses colour 1 to stand for a request, since each row's colour varies.
    key(kLeft, hex_colour(span_colour(1)), "a request (colour by row)");
    key(kLeft + 200, kConflict, "used twice, past the limit or over the error report");
    y += box + 8;
    key(kLeft, kOutside, "past Number Byte IN / Out");
    key(kLeft + 200, "url(#hatch)", "Modbus error report: 8 bytes from Start Address DeviceNet (input area)");
    y += box + 8;
    body += text_at(kLeft, y + 10, "Each byte shows bits 0 to 7 from left to right.");
    y += 16;
    body += text_at(kLeft, y + 10,
                    "The error report is read as the 64-bit error map of the diagnosis list, placed at Start "
                    "Address DeviceNet.");
    y += 24;

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
                      "\" height=\"" + std::to_string(y) +
                      "\" font-family=\"Verdana, sans-serif\" font-size=\"11\">";
    // The hatch pattern must be defined here for the url(#hatch) fills of draw_area and the
    // legend.
    svg += "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#404040\" "
           "stroke-width=\"1.5\"/></pattern></defs>";
    // The background is drawn first so that everything in the body paints over it.
    svg += rect(0, 0, kWidth, y, "#f8f7ed");
    svg += body;
    svg += "</svg>\n";
    return svg;
}

} // namespace qx
