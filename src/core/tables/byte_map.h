#pragma once
// Where the requests of a configuration put their data in the converter's two DeviceNet areas: read
// requests fill the input area, write requests take from the output area. One request occupies a
// run of bits starting at its Position; the save check of the access table and the map both take
// that run from request_span(), so the two can never disagree.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"

namespace qx {

// The bits and bytes a request occupies, as absolute bit numbers (byte * 8 + bit) of its area.
struct RequestSpan {
    int row = 0; // 1-based row of the request in its list
    bool bit_type = false;
    std::int64_t first_bit = 0;
    std::int64_t last_bit = 0;
    std::int64_t first_byte = 0; // = Position
    // The last byte by the save check's rule: Position + (NPoint + Bit - 1) div 8 for bit types,
    // Position + 2 * NPoint - 1 for register types.
    std::int64_t last_byte = 0;

    bool overlaps(const RequestSpan& other) const {
        return first_bit <= other.last_bit && other.first_bit <= last_bit;
    }
};

// The span of a request from its numbers. `bit_text` is the Bit field as stored: for bit types it
// counts as 0 when it is not a number; register types ignore it and start at bit 0 of Position.
// The bits start at bit Bit of Position (a Bit below 0 starts at bit 0 of Position).
RequestSpan request_span(bool bit_type, std::int64_t position, std::int64_t npoint,
                         std::string_view bit_text);

// The span of row `row` of a list, or nothing when its Position is not a number 0 or more or its NPoint
// not a number 1 or more (such a row fails the save check and has no place).
std::optional<RequestSpan> row_span(const AccessTable& table, AccessList list, int row);

// A run of whole bytes, both ends included.
struct ByteRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The Modbus error report: a 64-bit map, one bit per diagnosis entry, 8 bytes of the input area
// from DNet_Start_Add (the start address ranges over 1..445, so 8 bytes from it always fit 455).
inline constexpr int kErrorReportBytes = 8;

// One DeviceNet area and the requests that use it.
struct AreaLayout {
    AccessList list = AccessList::Read;    // Read: the input area; Write: the output area
    int limit = kAccessDataAreaSize;       // DNet_NB_IN or DNet_NB_OUT: bytes the DeviceNet master sees
    std::vector<RequestSpan> spans;        // rows 1 up to the list end that have a place, in row order
    std::optional<ByteRange> error_report; // input area only, while the error check is on
};

struct ConfigurationLayout {
    static AreaLayout area_of(AccessList list) {
        AreaLayout area;
        area.list = list;
        return area;
    }

    AreaLayout input = area_of(AccessList::Read);
    AreaLayout output = area_of(AccessList::Write);

    const AreaLayout& area(AccessList list) const { return list == AccessList::Read ? input : output; }
};

// The map's lines: 16 bytes each, as the window, the report and the SVG draw it.
inline constexpr int kMapBytesPerLine = 16;

// The colours of the spans: kSpanColourCount soft colours, never the red of a conflict.
inline constexpr int kSpanColourCount = 10;
// Colour `index` (1, 2, ...; index k and k + kSpanColourCount are the same).
Rgb span_colour(int index);

// Who uses each bit of an area, for drawing it: the first row (lowest first bit) and how many rows.
struct BitUse {
    int row = 0; // 0: free
    int count = 0;
};

// The picture of one area, byte by byte, as the map and its SVG show it.
struct AreaMap {
    int bytes = kAccessDataAreaSize; // bytes drawn: the whole area the access table can place data in
    int limit = kAccessDataAreaSize;
    std::optional<ByteRange> error_report;
    std::vector<BitUse> bits;      // bytes * 8, bit b of byte n at n * 8 + b
    std::vector<int> colour_index; // by row, as span_colours gives them

    // The colour of a row's span.
    Rgb colour(int row) const {
        return span_colour(row > 0 && static_cast<std::size_t>(row) < colour_index.size()
                               ? colour_index[static_cast<std::size_t>(row)]
                               : row);
    }

    const BitUse& bit(int byte, int bit_in_byte) const {
        return bits[static_cast<std::size_t>(byte * 8 + bit_in_byte)];
    }
    bool in_error_report(int byte) const {
        return error_report && byte >= error_report->first && byte <= error_report->last;
    }
    // A used bit the device cannot keep: used twice, past the limit or over the error report.
    bool conflict(int byte, int bit_in_byte) const {
        const BitUse& use = bit(byte, bit_in_byte);
        return use.count > 1 || (use.count == 1 && (byte >= limit || in_error_report(byte)));
    }
};

AreaMap map_area(const AreaLayout& area);

// The rows whose bits lie in `byte`, in row order.
std::vector<int> rows_on_byte(const AreaLayout& area, int byte);

// Of each row of the area (indexed by row, 0 unused), the index of its span's colour: row r takes
// colour r unless a span it touches on the map (shares a byte with, follows, or lies above or below)
// has it already, then the next colour that none of them has. Spans that touch never share a colour
// while none touches more than kSpanColourCount - 1 others (only bits of many one-bit requests
// packed together can).
std::vector<int> span_colours(const AreaLayout& area);

// The byte counts of the DeviceNet areas as the image compiler takes them from the settings: the
// integer conversion, 455 for a text that does not convert.
int area_limit(const ParGenRecord& settings, AccessList list);

// Lays out both lists (rows 1 up to their list end) against the settings.
ConfigurationLayout layout_configuration(const AccessTable& table, const ParGenRecord& settings);

} // namespace qx
