/*
 * Works out where each access-table request puts its data in the two DeviceNet areas, and how the
 * map draws them. request_span turns Position, NPoint and Bit into a bit and byte run.
 * lay_out_list keeps the rows that parse into a span. layout_configuration adds each area's byte
 * limit and the optional error report to the layouts. map_area, rows_on_byte and span_colours then
 * only read a finished AreaLayout, so a layout must be built before it is drawn.
 */
#include "core/tables/byte_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/common/text.h"

namespace qx {

RequestSpan request_span(bool bit_type, std::int64_t position, std::int64_t npoint,
                         std::string_view bit_text) {
    RequestSpan span;
    span.bit_type = bit_type;
    span.first_byte = position;
    if (bit_type) {
        // Bit counts only for bit types. Example: Position 10, NPoint 5, Bit 6 gives bits 86..90,
        // last_byte 10 + (5 + 6 - 1) / 8 = 11.
        const std::int64_t bit = parse_int_or(bit_text, 0);
        span.last_byte = position + (npoint + bit - 1) / 8;
        span.first_bit = position * 8 + std::max<std::int64_t>(bit, 0);
        // The max keeps last_bit from falling below first_bit when a negative Bit pulls the plain
        // sum down, since first_bit was clamped to bit 0.
        span.last_bit = std::max(span.first_bit, position * 8 + bit + npoint - 1);
    } else {
        // Two bytes per register: Position 4, NPoint 3 gives bytes 4..9, bits 32..79.
        span.last_byte = position + 2 * npoint - 1;
        span.first_bit = position * 8;
        span.last_bit = position * 8 + 16 * npoint - 1;
    }
    return span;
}

namespace {

// The grid columns of the fields a span reads.
struct SpanColumns {
    int type, position, npoint, bit;
    explicit SpanColumns(AccessList list)
        : type(access_column(list, AccessField::Type)), position(access_column(list, AccessField::Position)),
          npoint(access_column(list, AccessField::NPoint)), bit(access_column(list, AccessField::Bit)) {}
};

// A row whose Position or NPoint is not an int32, or whose Position is negative or NPoint is below
// 1, gives no span. The row number is stored so the map and its tooltips can name it.
std::optional<RequestSpan> span_of(const RowTable& rows, AccessList list, const SpanColumns& c, int row) {
    const std::optional<std::int32_t> position = parse_int(rows.cell(row, c.position));
    const std::optional<std::int32_t> npoint = parse_int(rows.cell(row, c.npoint));
    if (!position || !npoint || *position < 0 || *npoint < 1)
        return std::nullopt;
    RequestSpan span = request_span(access_is_bit_type(list, rows.cell(row, c.type)), *position, *npoint,
                                    rows.cell(row, c.bit));
    span.row = row;
    return span;
}

} // namespace

std::optional<RequestSpan> row_span(const AccessTable& table, AccessList list, int row) {
    return span_of(table.list(list), list, SpanColumns(list), row);
}

int area_limit(const ParGenRecord& settings, AccessList list) {
    const ParGenField field = list == AccessList::Read ? ParGenField::DNet_NB_IN : ParGenField::DNet_NB_OUT;
    // A negative setting is clamped to 0, which makes every used byte of that area count as past
    // the limit.
    return std::max(parse_int_or(settings[field], kAccessDataAreaSize), 0);
}

namespace {

void lay_out_list(const AccessTable& table, AreaLayout& area) {
    const RowTable& rows = table.list(area.list);
    const SpanColumns columns(area.list);
    // Rows 1..list_end are scanned, both ends included, so spans come out in row order; map_area
    // and span_colours rely on that order.
    const int end = rows.list_end();
    area.spans.reserve(static_cast<std::size_t>(end));
    for (int r = 1; r <= end; ++r)
        if (const std::optional<RequestSpan> span = span_of(rows, area.list, columns, r))
            area.spans.push_back(*span);
}

} // namespace

AreaMap map_area(const AreaLayout& area) {
    AreaMap map;
    map.limit = area.limit;
    map.error_report = area.error_report;
    // Every bit of the drawn area gets a BitUse, whatever the limit. Bytes past the limit are
    // still drawn so that spans over them can show as conflicts.
    map.bits.resize(static_cast<std::size_t>(map.bytes) * 8);
    map.colour_index = span_colours(area);
    const std::int64_t drawn_bits = static_cast<std::int64_t>(map.bits.size());
    for (const RequestSpan& s : area.spans) {
        // Spans are clipped to the drawn bits; a span that starts past the end draws nothing
        // because its loop never runs.
        const std::int64_t last = std::min(s.last_bit, drawn_bits - 1);
        for (std::int64_t b = s.first_bit; b <= last; ++b) {
            BitUse& use = map.bits[static_cast<std::size_t>(b)];
            // count counts every span on the bit. Only the first span in row order names it, so
            // the lowest row wins a shared bit.
            if (use.count++ == 0)
                use.row = s.row;
        }
    }
    return map;
}

std::vector<int> rows_on_byte(const AreaLayout& area, int byte) {
    std::vector<int> rows;
    const std::int64_t first = std::int64_t{byte} * 8;
    for (const RequestSpan& s : area.spans)
        if (s.first_bit <= first + 7 && s.last_bit >= first)
            rows.push_back(s.row);
    return rows;
}

namespace {

// Soft colours that tell apart at a glance, none of them the red of a conflict, the grey of bytes
// past the limit or the white of free bytes.
constexpr std::array<Rgb, kSpanColourCount> kSpanColours{{
    {120, 196, 232}, // sky
    {244, 186, 108}, // orange
    {146, 212, 136}, // green
    {198, 158, 226}, // lavender
    {246, 226, 112}, // yellow
    {104, 188, 176}, // teal
    {236, 158, 192}, // pink
    {164, 176, 236}, // periwinkle
    {196, 212, 104}, // lime
    {212, 172, 136}, // tan
}};

// Whether two spans touch on the map: they share a byte, follow each other, or lie one above the
// other (a line holds kMapBytesPerLine bytes).
bool touching(const RequestSpan& a, const RequestSpan& b) {
    const auto near = [](std::int64_t first, std::int64_t last, const RequestSpan& s, std::int64_t shift) {
        // Two byte runs that overlap or lie side by side, after the second is moved by `shift`
        // bytes.
        return s.first_byte + shift <= last + 1 && first <= s.last_byte + shift + 1;
    };
    return near(a.first_byte, a.last_byte, b, 0) ||
           near(a.first_byte + 1, a.last_byte - 1, b, kMapBytesPerLine) ||
           near(a.first_byte + 1, a.last_byte - 1, b, -kMapBytesPerLine);
}

} // namespace

Rgb span_colour(int index) {
    // The double modulo maps any int onto 0..9: index 1 is sky, 11 is sky again, and 0 gives the
    // tenth colour.
    return kSpanColours[static_cast<std::size_t>(((index - 1) % kSpanColourCount + kSpanColourCount) %
                                                 kSpanColourCount)];
}

std::vector<int> span_colours(const AreaLayout& area) {
    int rows = 0;
    for (const RequestSpan& s : area.spans)
        rows = std::max(rows, s.row);
    // Indexed by row up to the highest row with a span; rows without a span keep 0.
    std::vector<int> colour(static_cast<std::size_t>(rows) + 1, 0);
    std::vector<const RequestSpan*> done;
    done.reserve(area.spans.size());
    // Spans are coloured in row order, each checked only against the spans already coloured before
    // it.
    for (const RequestSpan& s : area.spans) {
        // Row r takes colour r where no span it touches has it, else the next free one after it.
        std::array<bool, kSpanColourCount> taken{};
        for (const RequestSpan* t : done)
            if (touching(s, *t))
                taken[static_cast<std::size_t>((colour[static_cast<std::size_t>(t->row)] - 1) %
                                               kSpanColourCount)] = true;
        // The stored index stays unreduced, e.g. 13 rather than 3. When all ten colours are taken
        // by neighbours, the row keeps its own number and shares a colour.
        int chosen = s.row;
        for (int k = 0; k < kSpanColourCount; ++k) {
            const int candidate = s.row + k;
            // Example: row 12 touches a span coloured 2; (12 - 1) % 10 = 1 is taken, so row 13's
            // slot 2 is tried and chosen, giving 13.
            if (!taken[static_cast<std::size_t>((candidate - 1) % kSpanColourCount)]) {
                chosen = candidate;
                break;
            }
        }
        colour[static_cast<std::size_t>(s.row)] = chosen;
        // Pointers into area.spans stay valid because the area is const for the whole loop.
        done.push_back(&s);
    }
    return colour;
}

ConfigurationLayout layout_configuration(const AccessTable& table, const ParGenRecord& settings) {
    ConfigurationLayout layout;
    layout.input.limit = area_limit(settings, AccessList::Read);
    layout.output.limit = area_limit(settings, AccessList::Write);
    lay_out_list(table, layout.input);
    lay_out_list(table, layout.output);
    if (pargen_flag_set(settings[ParGenField::DNet_En_Mod_Error])) {
        // The image keeps the low 16 bits; a text that does not convert gives 3, as in the image.
        const std::int64_t start = parse_int_or(settings[ParGenField::DNet_Start_Add], 3) & 0xFFFF;
        // The report covers 8 bytes from the start, both ends included, and only in the input
        // area.
        layout.input.error_report = ByteRange{start, start + kErrorReportBytes - 1};
    }
    return layout;
}

} // namespace qx
