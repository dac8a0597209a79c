#pragma once
// A review of the whole configuration, beyond the save checks that look at one row at a time: data
// spans that overwrite each other or that the DeviceNet master never sees, the same request twice,
// more requests than the device takes, rows left out after a gap, slaves whose errors are or are not
// reported, and Ethernet settings that cannot work together. Each finding names its rows and says in a
// sentence what the device would do.
#include <string>
#include <vector>

#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/byte_map.h"
#include "core/tables/diagnosis_list.h"

namespace qx {

// Error: the device would run with corrupted or missing data. Warning: likely a mistake, harmless
// to the data. Hint: worth a look.
enum class LintSeverity { Error, Warning, Hint };

enum class LintKind {
    Overlap,         // two requests share bits of one area
    PastLimit,       // a span (or the error report) beyond DNet_NB_IN / DNet_NB_OUT
    OverErrorReport, // a read request's span over the Modbus error report
    TooManyRequests, // more than the image's request table holds
    UnknownType,     // a Type that is none of its list's, so the request has no Modbus function
    Duplicate,       // same slave, function, address and count twice in a list
    DroppedRows,     // rows holding data after the list end
    NotInDiagnosis,  // a polled slave missing from the diagnosis list
    NotPolled,       // a diagnosis entry no request polls
    MaskGaps,        // a subnet mask whose one bits do not run together from the left
    GatewayOutside,  // a default gateway in use outside the converter's subnet
    AddressNotHost,  // the converter's address is its subnet's network or broadcast address
    DiagnosisTwice,  // one slave address in two diagnosis entries
};

// The list a finding's row belongs to.
enum class LintList { Read, Write, Diagnosis };

struct LintRow {
    LintList list = LintList::Read;
    int row = 0; // 1-based
    bool operator==(const LintRow&) const = default;
};

struct LintFinding {
    LintSeverity severity = LintSeverity::Error;
    LintKind kind = LintKind::Overlap;
    std::vector<LintRow> rows; // the rows involved, the first one the row to look at
    std::string message;       // a sentence for the user
};

struct LintReport {
    ConfigurationLayout layout;
    std::vector<LintFinding> findings; // errors first, then warnings, then hints

    bool has_errors() const;
    int count(LintSeverity severity) const;
};

// The file of the configuration a finding asks to change, so that the window editing it shows it:
// the communication settings for the network findings and the error report past Number Byte IN, the
// list of the finding's first row otherwise, the access table for findings about both lists.
enum class LintFile { Settings, Access, Diagnosis };
LintFile lint_file(const LintFinding& finding);

// Pairs of overlapping requests reported one by one per area; beyond this one finding sums up the
// rest, so a list stacked at one Position stays readable.
inline constexpr int kOverlapFindingsPerArea = 100;

// Lays out the configuration and reviews it: the access table (rows up to each list end), the
// communication settings (area sizes, error report) and the diagnosis list (entries up to its end).
LintReport lint_configuration(const AccessTable& table, const ParGenRecord& settings,
                              const DiagnosisList& diagnosis);

// "error", "warning", "hint"; "read", "write", "diagnosis"; "overlap", "past_limit", ...
const char* lint_severity_name(LintSeverity severity);
const char* lint_list_name(LintList list);
const char* lint_kind_name(LintKind kind);

// One line per finding, "error: <message>", then a count line.
std::string lint_text(const LintReport& report);

// {"errors":n,"warnings":n,"hints":n,"findings":[{"severity","kind","rows":[{"list","row"}],"message"}]}
std::string lint_json(const LintReport& report);

} // namespace qx
