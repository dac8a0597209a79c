/*
 * Checks a whole configuration for faults that the save checks do not catch, and reports each as a
 * finding with a severity, a kind, the rows it concerns and an English message. Linter::run first
 * lays out both data areas and then runs the checks in a fixed order. The request keys of both
 * lists are computed once, midway, and shared by the duplicate and diagnosis-coverage checks. At
 * the end the findings are sorted stably by severity, so within one severity they keep the order
 * of the checks. The free functions then route findings to files and turn a report into plain text
 * or JSON.
 */
#include "core/tables/lint.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "core/common/addresses.h"
#include "core/common/json.h"
#include "core/common/text.h"

namespace qx {

namespace {

// Findings use their own list enum, which also has a Diagnosis value.
LintList lint_list(AccessList list) {
    return list == AccessList::Read ? LintList::Read : LintList::Write;
}

// "Modbus Read", "Modbus Write": the tab captions, so the user finds the grid.
const char* list_caption(AccessList list) {
    return list == AccessList::Read ? "Modbus Read" : "Modbus Write";
}

const char* area_name(AccessList list) {
    return list == AccessList::Read ? "input area" : "output area";
}

const char* limit_name(AccessList list) {
    return list == AccessList::Read ? "Number Byte IN" : "Number Byte Out";
}

// (4, 4) gives "byte 4"; (4, 7) gives "bytes 4 to 7".
std::string bytes_text(std::int64_t first, std::int64_t last) {
    return first == last ? "byte " + std::to_string(first)
                         : "bytes " + std::to_string(first) + " to " + std::to_string(last);
}

// Where two spans meet: "byte 4, bits 2 to 5" when the shared bits lie in one byte and do not fill
// it, else the bytes.
std::string shared_text(const RequestSpan& a, const RequestSpan& b) {
    // The intersection of two overlapping spans. Bits 34..37 and 36..45 share 36..37, which lie in
    // byte 4 without filling it: "byte 4, bits 4 to 5". Shared bits 32..39 fill byte 4 and give
    // "byte 4".
    const std::int64_t first = std::max(a.first_bit, b.first_bit);
    const std::int64_t last = std::min(a.last_bit, b.last_bit);
    if (first / 8 == last / 8 && (first % 8 != 0 || last % 8 != 7)) {
        const std::string bits =
            first == last ? "bit " + std::to_string(first % 8)
                          : "bits " + std::to_string(first % 8) + " to " + std::to_string(last % 8);
        return "byte " + std::to_string(first / 8) + ", " + bits;
    }
    return bytes_text(first / 8, last / 8);
}

// Row numbers for a sentence: "3, 5 and 9"; beyond `shown` rows, "and N more".
std::string rows_text(const std::vector<int>& rows, std::size_t shown = 10) {
    std::string out;
    // {3, 5, 9} gives "3, 5 and 9"; twelve rows give the first ten joined by commas, then " and 2
    // more".
    const std::size_t n = std::min(rows.size(), shown);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += (i + 1 == n && rows.size() <= shown) ? " and " : ", ";
        out += std::to_string(rows[i]);
    }
    if (rows.size() > shown)
        out += " and " + std::to_string(rows.size() - shown) + " more";
    return out;
}

// Holds references to the three parts of the configuration, which must outlive it, and builds one
// report from them.
class Linter {
public:
    Linter(const AccessTable& table, const ParGenRecord& settings, const DiagnosisList& diagnosis)
        : table_(table), settings_(settings), diagnosis_(diagnosis) {}

    LintReport run() {
        // The layout comes first: overlaps, past_limit and error_report read its spans and limits,
        // and the report keeps it for callers.
        report_.layout = layout_configuration(table_, settings_);
        too_many_requests();
        for (const AccessList list : {AccessList::Read, AccessList::Write})
            unknown_types(list);
        for (const AccessList list : {AccessList::Read, AccessList::Write}) {
            const AreaLayout& area = report_.layout.area(list);
            overlaps(area);
            past_limit(area);
        }
        error_report();
        // This must come before duplicates and diagnosis_coverage, which read requests_.
        for (const AccessList list : {AccessList::Read, AccessList::Write})
            requests_[static_cast<std::size_t>(list)] = request_keys(list);
        for (const AccessList list : {AccessList::Read, AccessList::Write}) {
            duplicates(list);
            dropped_rows(list);
        }
        diagnosis_coverage();
        diagnosis_twice();
        network_settings();
        // The sort is stable, so findings of equal severity keep the order in which the checks
        // added them.
        std::stable_sort(report_.findings.begin(), report_.findings.end(),
                         [](const LintFinding& a, const LintFinding& b) { return a.severity < b.severity; });
        return std::move(report_);
    }

private:
    void add(LintSeverity severity, LintKind kind, std::vector<LintRow> rows, std::string message) {
        report_.findings.push_back({severity, kind, std::move(rows), std::move(message)});
    }

    void too_many_requests() {
        // Only rows up to each list's end count.
        const int total = table_.read.list_end() + table_.write.list_end();
        if (total > kAccessRequestCapacity)
            add(LintSeverity::Error, LintKind::TooManyRequests, {},
                "The two lists hold " + std::to_string(total) +
                    " requests together; the device takes at most " + std::to_string(kAccessRequestCapacity) +
                    ".");
    }

    // A Type the list does not offer, compared as the image compiler compares: it gives the request
    // no Modbus function, and the configuration does not compile.
    void unknown_types(AccessList list) {
        const RowTable& rows = table_.list(list);
        const int column = access_column(list, AccessField::Type);
        const std::span<const char* const> types =
            access_field(AccessField::Type).choices[static_cast<std::size_t>(list)];
        const int end = rows.list_end();
        for (int r = 1; r <= end; ++r) {
            const std::string_view type = rows.cell(r, column);
            // Checked against this list's own choices, so a type the other list offers may still
            // be reported here.
            if (!is_choice(types, type))
                add(LintSeverity::Error, LintKind::UnknownType, {{lint_list(list), r}},
                    std::string(list_caption(list)) + " row " + std::to_string(r) +
                        ", Type: " + not_a_choice_text(types, type) +
                        ". The request has no Modbus function, so the configuration cannot be loaded into "
                        "the device.");
        }
    }

    // Sweeps the spans in order of their first bit; each one is compared with the spans still open.
    void overlaps(const AreaLayout& area) {
        std::vector<const RequestSpan*> order;
        order.reserve(area.spans.size());
        for (const RequestSpan& s : area.spans)
            order.push_back(&s);
        // Sorted by first bit, ties by row, so spans with equal starts meet in row order.
        std::sort(order.begin(), order.end(), [](const RequestSpan* a, const RequestSpan* b) {
            return std::tie(a->first_bit, a->row) < std::tie(b->first_bit, b->row);
        });
        std::vector<const RequestSpan*> open;
        int reported = 0;
        long long more = 0;
        for (const RequestSpan* s : order) {
            // Spans ending before s starts cannot meet s or any later span, since later spans
            // start no earlier. Each span left in open started no later than s and ends at or
            // after its start, so it overlaps s.
            std::erase_if(open, [s](const RequestSpan* o) { return o->last_bit < s->first_bit; });
            for (const RequestSpan* o : open) {
                // After kOverlapFindingsPerArea pairs, any further pairs are only counted for the
                // summary finding below.
                if (reported == kOverlapFindingsPerArea) {
                    ++more;
                    continue;
                }
                ++reported;
                // Each pair is named lower row first.
                const RequestSpan& a = o->row < s->row ? *o : *s;
                const RequestSpan& b = o->row < s->row ? *s : *o;
                add(LintSeverity::Error, LintKind::Overlap,
                    {{lint_list(area.list), a.row}, {lint_list(area.list), b.row}},
                    std::string(list_caption(area.list)) + " rows " + std::to_string(a.row) + " and " +
                        std::to_string(b.row) + " overlap in the " + area_name(area.list) + " (" +
                        shared_text(a, b) + "): each overwrites the other's data.");
            }
            open.push_back(s);
        }
        if (more > 0)
            add(LintSeverity::Error, LintKind::Overlap, {},
                std::string(list_caption(area.list)) + ": " + std::to_string(more) +
                    " more overlapping pairs in the " + area_name(area.list) + " are not listed.");
    }

    void past_limit(const AreaLayout& area) {
        for (const RequestSpan& s : area.spans) {
            // Only spans that reach the limit or go past it are reported. With a limit of 16, a
            // span over bytes 14..17 is reported and the master misses bytes 16 to 17.
            if (s.last_byte < area.limit)
                continue;
            const std::int64_t first_out = std::max<std::int64_t>(s.first_byte, area.limit);
            add(LintSeverity::Error, LintKind::PastLimit, {{lint_list(area.list), s.row}},
                std::string(list_caption(area.list)) + " row " + std::to_string(s.row) + " uses " +
                    bytes_text(s.first_byte, s.last_byte) + " of the " + area_name(area.list) +
                    ", past its " + limit_name(area.list) + " of " + std::to_string(area.limit) +
                    ": the DeviceNet master never " +
                    (area.list == AccessList::Read ? "receives " : "sends ") +
                    bytes_text(first_out, s.last_byte) + ".");
        }
    }

    void error_report() {
        const AreaLayout& input = report_.layout.input;
        // Nothing to check when the layout places no error report.
        if (!input.error_report)
            return;
        const ByteRange r = *input.error_report;
        const std::string region = "the Modbus error report (" + bytes_text(r.first, r.last) + ")";
        // Reported without rows, since the limit is a setting; lint_file sends this finding to the
        // settings file.
        if (r.last >= input.limit)
            add(LintSeverity::Error, LintKind::PastLimit, {},
                "The Modbus error report (" + bytes_text(r.first, r.last) +
                    " of the input area) lies past Number Byte IN of " + std::to_string(input.limit) +
                    ": the DeviceNet master does not receive all of it.");
        for (const RequestSpan& s : input.spans) {
            // Skips spans lying wholly before or after the report; any other span shares at least
            // one byte with it.
            if (s.last_byte < r.first || s.first_byte > r.last)
                continue;
            add(LintSeverity::Error, LintKind::OverErrorReport, {{LintList::Read, s.row}},
                "Modbus Read row " + std::to_string(s.row) + " uses " +
                    bytes_text(s.first_byte, s.last_byte) + " of the input area, over " + region +
                    ": the report and the data overwrite each other.");
        }
    }

    // Requests compare by value, as the device sees them: the numbers converted and cut to the bits
    // the image keeps (16 for port, address and NPoint, 8 for the unit), the type by the function it
    // selects. Packed into two words, so that sorting a list's keys stays cheap.
    struct RequestKey {
        std::uint64_t slave;   // address << 32 | port << 16 | unit << 8 | function
        std::uint64_t objects; // first object << 16 | NPoint
        int row;
        // The address fills the top 32 bits of `slave`.
        std::uint32_t ip() const { return static_cast<std::uint32_t>(slave >> 32); }
        bool same_request(const RequestKey& o) const { return slave == o.slave && objects == o.objects; }
    };

    // Gives 1 to 4 by position in Coil Status, Input Status, Holding Register, Input Register,
    // comparing the trimmed text through equals_upper; the write list accepts only positions 0 and
    // 2.
    static std::uint8_t function_of(AccessList list, std::string_view type) {
        const std::string_view t = trim(type);
        const std::array<const char*, 4> types{kCoilStatus, kInputStatus, kHoldingRegister, kInputRegister};
        for (std::size_t k = 0; k < types.size(); ++k)
            if (equals_upper(t, types[k]) && (list == AccessList::Read || k == 0 || k == 2))
                return static_cast<std::uint8_t>(k + 1);
        return 0; // not a type this list knows: such rows still compare equal among themselves
    }

    // The requests of a list up to its end whose slave and object numbers all convert, in row order.
    std::vector<RequestKey> request_keys(AccessList list) const {
        const RowTable& rows = table_.list(list);
        const int end = rows.list_end();
        std::vector<RequestKey> keys;
        keys.reserve(static_cast<std::size_t>(end));
        using F = AccessField;
        const int ip_c = access_column(list, F::IP_Address), port_c = access_column(list, F::Port),
                  slave_c = access_column(list, F::Slave_ID), type_c = access_column(list, F::Type),
                  address_c = access_column(list, F::Address), npoint_c = access_column(list, F::NPoint);
        for (int r = 1; r <= end; ++r) {
            const auto ip = ipv4_text_value(rows.cell(r, ip_c));
            const auto port = parse_int(rows.cell(r, port_c));
            const auto slave = parse_int(rows.cell(r, slave_c));
            const auto address = parse_int(rows.cell(r, address_c));
            const auto npoint = parse_int(rows.cell(r, npoint_c));
            // A row with any field that does not convert gets no key, so it takes no part in the
            // duplicate or diagnosis-coverage checks.
            if (!ip || !port || !slave || !address || !npoint)
                continue; // the save check reports such a row
            // Negative values keep their low bits: -1 masked with 0xFFFF gives 0xFFFF, and port
            // 70000 gives 4464.
            const auto low = [](std::int32_t v, std::uint32_t mask) {
                return static_cast<std::uint64_t>(v) & mask;
            };
            keys.push_back({std::uint64_t{*ip} << 32 | low(*port, 0xFFFF) << 16 | low(*slave, 0xFF) << 8 |
                                static_cast<std::uint64_t>(function_of(list, rows.cell(r, type_c))),
                            low(*address, 0xFFFF) << 16 | low(*npoint, 0xFFFF), r});
        }
        return keys;
    }

    void duplicates(AccessList list) {
        // A copy, because diagnosis_coverage needs requests_ in row order and this sort would
        // reorder it.
        std::vector<RequestKey> keys = requests_[static_cast<std::size_t>(list)];
        std::sort(keys.begin(), keys.end(), [](const RequestKey& a, const RequestKey& b) {
            return std::tie(a.slave, a.objects, a.row) < std::tie(b.slave, b.objects, b.row);
        });
        std::vector<std::pair<int, int>> pairs; // (first row, repeating row)
        // Within a run of equal requests, each later row pairs with the run's first, lowest row:
        // rows 2, 5 and 9 give (2, 5) and (2, 9).
        for (std::size_t i = 1, first = 0; i < keys.size(); ++i) {
            if (!keys[i].same_request(keys[first])) {
                first = i;
                continue;
            }
            pairs.emplace_back(keys[first].row, keys[i].row);
        }
        // The findings then follow the repeating row; a row repeats in at most one pair, so no
        // ties arise.
        std::sort(pairs.begin(), pairs.end(), [](auto a, auto b) { return a.second < b.second; });
        for (const auto& [first_row, row] : pairs)
            add(LintSeverity::Warning, LintKind::Duplicate,
                {{lint_list(list), row}, {lint_list(list), first_row}},
                std::string(list_caption(list)) + " row " + std::to_string(row) + " repeats row " +
                    std::to_string(first_row) + " (same slave, type, address and NPoint): the slave is " +
                    (list == AccessList::Read ? "read" : "written") + " twice for the same data.");
    }

    void dropped_rows(AccessList list) {
        const RowTable& rows = table_.list(list);
        const std::vector<int> dropped = rows.rows_after_end_holding_data();
        if (dropped.empty())
            return;
        std::vector<LintRow> refs;
        refs.reserve(dropped.size());
        for (const int r : dropped)
            refs.push_back({lint_list(list), r});
        // The message names row list_end() + 1 as the row whose empty address ends the list.
        const int gap = rows.list_end() + 1;
        add(LintSeverity::Warning, LintKind::DroppedRows, std::move(refs),
            std::string(list_caption(list)) + " row " + std::to_string(gap) +
                " has an empty Slave IP Address, so the list ends there: " +
                (dropped.size() == 1 ? "row " : "rows ") + rows_text(dropped) +
                (dropped.size() == 1 ? " holds" : " hold") + " data that is neither checked nor saved.");
    }

    void diagnosis_coverage() {
        // Polled slaves in order of their first request, read list first.
        std::unordered_map<std::uint32_t, std::size_t> polled_index;
        std::vector<std::pair<std::uint32_t, std::vector<LintRow>>> polled;
        for (const AccessList list : {AccessList::Read, AccessList::Write}) {
            for (const RequestKey& k : requests_[static_cast<std::size_t>(list)]) {
                // try_emplace keeps the first index, so `polled` stays in first-request order and
                // gathers all rows of a slave under one entry.
                auto [it, added] = polled_index.try_emplace(k.ip(), polled.size());
                if (added)
                    polled.push_back({k.ip(), {}});
                polled[it->second].second.push_back({lint_list(list), k.row});
            }
        }
        std::unordered_map<std::uint32_t, int> listed; // address -> diagnosis row
        const RowTable& entries = diagnosis_.rows;
        const int end = entries.list_end();
        for (int r = 1; r <= end; ++r)
            if (const auto ip = ipv4_text_value(entries.cell(r, kDiagnosisIPColumn)))
                listed.try_emplace(*ip, r);

        for (const auto& [ip, rows] : polled) {
            if (listed.contains(ip))
                continue;
            const LintRow& first = rows.front();
            // For a slave on three rows the message reads, for example, "Modbus Read row 2 and 2
            // more".
            const std::string others =
                rows.size() > 1 ? " and " + std::to_string(rows.size() - 1) + " more" : std::string();
            add(LintSeverity::Hint, LintKind::NotInDiagnosis, rows,
                "The slave " + ipv4_dotted(ip) + " is polled by " +
                    list_caption(first.list == LintList::Read ? AccessList::Read : AccessList::Write) +
                    " row " + std::to_string(first.row) + others +
                    " but is not in the Error / Diagnosis list: its errors are not reported.");
        }
        // Each diagnosis row whose address no keyed request uses gets its own hint, repeated
        // addresses included; rows whose address does not parse are skipped.
        for (int r = 1; r <= end; ++r) {
            const auto ip = ipv4_text_value(entries.cell(r, kDiagnosisIPColumn));
            if (!ip || polled_index.contains(*ip))
                continue;
            add(LintSeverity::Hint, LintKind::NotPolled, {{LintList::Diagnosis, r}},
                "Error / Diagnosis row " + std::to_string(r) + " names " + ipv4_dotted(*ip) +
                    ", which no request polls: its error bit never reports anything.");
        }
    }

    void diagnosis_twice() {
        std::unordered_map<std::uint32_t, int> first_row;
        const RowTable& entries = diagnosis_.rows;
        const int end = entries.list_end();
        for (int r = 1; r <= end; ++r) {
            const auto ip = ipv4_text_value(entries.cell(r, kDiagnosisIPColumn));
            if (!ip)
                continue;
            // Each later row naming an address pairs with its first row: rows 3, 7 and 12 give (3,
            // 7) and (3, 12).
            const auto [it, added] = first_row.try_emplace(*ip, r);
            if (!added)
                add(LintSeverity::Warning, LintKind::DiagnosisTwice,
                    {{LintList::Diagnosis, it->second}, {LintList::Diagnosis, r}},
                    "Error / Diagnosis rows " + std::to_string(it->second) + " and " + std::to_string(r) +
                        " both name " + ipv4_dotted(*ip) +
                        ": one slave takes two bits of the "
                        "error report.");
        }
    }

    // Four octet fields as an address; nothing when one is not a number 0..255 (the save check says so).
    std::optional<std::uint32_t> settings_address(ParGenField first) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // This relies on the four octet fields being consecutive in ParGenField, starting at
            // `first`.
            const auto octet = parse_int(settings_[static_cast<ParGenField>(static_cast<int>(first) + i)]);
            if (!octet || *octet < 0 || *octet > 255)
                return std::nullopt;
            // The first octet ends up highest: 192, 168, 0, 1 gives 0xC0A80001.
            value = value << 8 | static_cast<std::uint32_t>(*octet);
        }
        return value;
    }

    void network_settings() {
        const auto address = settings_address(ParGenField::TCP_IP_1);
        const auto mask = settings_address(ParGenField::TCP_SM_1);
        if (!address || !mask)
            return;
        const std::uint32_t host_bits = ~*mask;
        if ((host_bits & (host_bits + 1)) != 0) {
            add(LintSeverity::Warning, LintKind::MaskGaps, {},
                "The subnet mask " + ipv4_dotted(*mask) +
                    " has gaps in its one bits; the converter's network stack expects the ones to run "
                    "together from the left, as in 255.255.255.0.");
            return; // no sense in placing the address and the gateway in such a subnet
        }
        const std::uint32_t network = *address & *mask;
        // /31 and /32 have no network or broadcast address of their own.
        if (host_bits > 1 && (*address == network || *address == (network | host_bits)))
            add(LintSeverity::Warning, LintKind::AddressNotHost, {},
                "The converter's IP address " + ipv4_dotted(*address) + " is the " +
                    (*address == network ? "network" : "broadcast") + " address of its subnet " +
                    ipv4_dotted(network) + " with mask " + ipv4_dotted(*mask) + "; no device can use it.");
        // The gateway is checked only when its enable flag is set; a gateway that does not parse
        // is skipped.
        if (!pargen_flag_set(settings_[ParGenField::TCP_EN_GAT]))
            return;
        if (const auto gateway = settings_address(ParGenField::TCP_GA_1);
            gateway && (*gateway & *mask) != network)
            add(LintSeverity::Warning, LintKind::GatewayOutside, {},
                "The default gateway " + ipv4_dotted(*gateway) + " lies outside the converter's subnet " +
                    ipv4_dotted(network) + " with mask " + ipv4_dotted(*mask) +
                    ": the converter cannot reach it, so slaves on other networks get no requests.");
    }

    const AccessTable& table_;
    // Filled in run() after the area checks, indexed by the AccessList value.
    std::array<std::vector<RequestKey>, 2> requests_; // by list
    const ParGenRecord& settings_;
    const DiagnosisList& diagnosis_;
    LintReport report_;
};

} // namespace

// Network findings belong to the settings. A PastLimit finding without rows is the error report
// past Number Byte IN, also a setting. Other findings without rows, such as too many requests or
// the overlap summary, go to the access table; otherwise the list of the first row decides.
LintFile lint_file(const LintFinding& finding) {
    switch (finding.kind) {
    case LintKind::MaskGaps:
    case LintKind::GatewayOutside:
    case LintKind::AddressNotHost:
        return LintFile::Settings;
    default:
        break;
    }
    if (finding.rows.empty())
        return finding.kind == LintKind::PastLimit ? LintFile::Settings : LintFile::Access;
    return finding.rows.front().list == LintList::Diagnosis ? LintFile::Diagnosis : LintFile::Access;
}

bool LintReport::has_errors() const {
    return std::any_of(findings.begin(), findings.end(),
                       [](const LintFinding& f) { return f.severity == LintSeverity::Error; });
}

int LintReport::count(LintSeverity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [severity](const LintFinding& f) {
        return f.severity == severity;
    }));
}

LintReport lint_configuration(const AccessTable& table, const ParGenRecord& settings,
                              const DiagnosisList& diagnosis) {
    // A fresh Linter for each call.
    return Linter(table, settings, diagnosis).run();
}

const char* lint_severity_name(LintSeverity severity) {
    switch (severity) {
    case LintSeverity::Error:
        return "error";
    case LintSeverity::Warning:
        return "warning";
    case LintSeverity::Hint:
        break;
    }
    return "hint";
}

const char* lint_list_name(LintList list) {
    switch (list) {
    case LintList::Read:
        return "read";
    case LintList::Write:
        return "write";
    case LintList::Diagnosis:
        break;
    }
    return "diagnosis";
}

const char* lint_kind_name(LintKind kind) {
    switch (kind) {
    case LintKind::Overlap:
        return "overlap";
    case LintKind::PastLimit:
        return "past_limit";
    case LintKind::OverErrorReport:
        return "over_error_report";
    case LintKind::TooManyRequests:
        return "too_many_requests";
    case LintKind::Duplicate:
        return "duplicate";
    case LintKind::DroppedRows:
        return "dropped_rows";
    case LintKind::NotInDiagnosis:
        return "not_in_diagnosis";
    case LintKind::NotPolled:
        return "not_polled";
    case LintKind::MaskGaps:
        return "mask_gaps";
    case LintKind::GatewayOutside:
        return "gateway_outside";
    case LintKind::AddressNotHost:
        return "address_not_host";
    case LintKind::UnknownType:
        return "unknown_type";
    case LintKind::DiagnosisTwice:
        break;
    }
    return "diagnosis_twice";
}

// One line per finding in report order, then one summary line with the three counts.
std::string lint_text(const LintReport& report) {
    std::string out;
    for (const LintFinding& f : report.findings)
        out += std::string(lint_severity_name(f.severity)) + ": " + f.message + "\n";
    out += counted(report.count(LintSeverity::Error), "error") + ", " +
           counted(report.count(LintSeverity::Warning), "warning") + ", " +
           counted(report.count(LintSeverity::Hint), "hint") + "\n";
    return out;
}

// One JSON object holding the three counts and the findings, each finding with its rows as list
// and row objects; a newline follows.
std::string lint_json(const LintReport& report) {
    std::vector<std::string> findings;
    findings.reserve(report.findings.size());
    for (const LintFinding& f : report.findings) {
        std::vector<std::string> rows;
        for (const LintRow& r : f.rows)
            rows.push_back(JsonObject{}
                               .str("list", lint_list_name(r.list))
                               .num("row", static_cast<std::uint64_t>(r.row))
                               .text());
        findings.push_back(JsonObject{}
                               .str("severity", lint_severity_name(f.severity))
                               .str("kind", lint_kind_name(f.kind))
                               .raw("rows", json_array(rows, false))
                               .str("message", f.message)
                               .text());
    }
    return JsonObject{}
               .num("errors", static_cast<std::uint64_t>(report.count(LintSeverity::Error)))
               .num("warnings", static_cast<std::uint64_t>(report.count(LintSeverity::Warning)))
               .num("hints", static_cast<std::uint64_t>(report.count(LintSeverity::Hint)))
               .raw("findings", json_array(findings, false))
               .text() +
           "\n";
}

} // namespace qx
