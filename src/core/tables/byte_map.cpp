#include "core/tables/byte_map.h"

#include <algorithm>
#include <cmath>

#include "core/common/text.h"

namespace qx {

RequestSpan request_span(bool bit_type, std::int64_t position, std::int64_t npoint,
                         std::string_view bit_text) {
    RequestSpan span;
    span.bit_type = bit_type;
    span.first_byte = position;
    if (bit_type) {
        const std::int64_t bit = parse_int_or(bit_text, 0);
        span.last_byte = position + (npoint + bit - 1) / 8;
        span.first_bit = position * 8 + std::max<std::int64_t>(bit, 0);
        span.last_bit = std::max(span.first_bit, position * 8 + bit + npoint - 1);
    } else {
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
    return std::max(parse_int_or(settings[field], kAccessDataAreaSize), 0);
}

namespace {

void lay_out_list(const AccessTable& table, AreaLayout& area) {
    const RowTable& rows = table.list(area.list);
    const SpanColumns columns(area.list);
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
    map.bits.resize(static_cast<std::size_t>(map.bytes) * 8);
    const std::int64_t drawn_bits = static_cast<std::int64_t>(map.bits.size());
    for (const RequestSpan& s : area.spans) {
        const std::int64_t last = std::min(s.last_bit, drawn_bits - 1);
        for (std::int64_t b = s.first_bit; b <= last; ++b) {
            BitUse& use = map.bits[static_cast<std::size_t>(b)];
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

Rgb span_colour(int row) {
    // Hue by the golden angle in 0..300 degrees, leaving out the reds; soft saturation and value.
    const double hue = 30.0 + std::fmod(row * 137.507764, 300.0);
    const double s = 0.45, v = 0.92;
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    const double m = v - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue / 60.0) % 6) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
    }
    auto channel = [m](double value) { return static_cast<std::uint8_t>(std::lround((value + m) * 255)); };
    return {channel(r), channel(g), channel(b)};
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
        layout.input.error_report = ByteRange{start, start + kErrorReportBytes - 1};
    }
    return layout;
}

} // namespace qx
