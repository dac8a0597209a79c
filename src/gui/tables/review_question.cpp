#include "gui/tables/review_question.h"

#include <memory>

#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

namespace {

// Findings listed in a message; the rest are counted. The Set Access map lists them all.
constexpr int kFindingsShown = 8;

// `heading`, then a bullet line for each finding that `wanted` picks (at most kFindingsShown), then
// `more_slot`'s text and the count of those not listed; empty when none is picked.
template <typename Wanted>
QString finding_list(const StringTable& strings, const LintReport& report, int heading_slot, int more_slot,
                     Wanted wanted) {
    QString text = qs(strings[heading_slot]);
    int listed = 0;
    for (const LintFinding& f : report.findings) {
        if (!wanted(f))
            continue;
        if (listed++ < kFindingsShown)
            text += QStringLiteral("\n\u2022 ") + qs(f.message);
    }
    if (listed == 0)
        return {};
    if (listed > kFindingsShown)
        text += QStringLiteral("\n") + qs(strings[more_slot]) + QString::number(listed - kFindingsShown);
    return text;
}

} // namespace

LintReport review_configuration(const AppState& state, const AccessTable* table, const ParGenRecord* settings,
                                const DiagnosisList* diagnosis) {
    std::unique_ptr<AccessTable> saved_table;
    if (!table) {
        saved_table = std::make_unique<AccessTable>();
        (void)Read_Access_Table(state.ModbusTCPM_SetAccess_File, *saved_table);
        table = saved_table.get();
    }
    ParGenRecord saved_settings;
    if (!settings) {
        (void)read_pargen(state.ParGen_File, saved_settings);
        settings = &saved_settings;
    }
    DiagnosisList saved_diagnosis;
    if (!diagnosis) {
        (void)Read_Diagnosis_List(state.Diagnosis_File, saved_diagnosis);
        diagnosis = &saved_diagnosis;
    }
    return lint_configuration(*table, *settings, *diagnosis);
}

namespace {

// The report's warnings that concern `file`, listed; empty when there are none. Rows after a list's
// end are left out: the table windows ask about them before the review.
QString warning_list(const StringTable& strings, const LintReport& report, LintFile file) {
    namespace s = slot::review;
    return finding_list(strings, report, s::kWarningsFound, s::kMoreWarnings, [file](const LintFinding& f) {
        return f.severity == LintSeverity::Warning && f.kind != LintKind::DroppedRows && lint_file(f) == file;
    });
}

} // namespace

bool review_allows(MessageService& messages, const StringTable& strings, QWidget* parent,
                   const LintReport& report, std::optional<LintFile> file) {
    namespace s = slot::review;
    const QString errors =
        finding_list(strings, report, s::kErrorsFound, s::kMoreErrors,
                     [](const LintFinding& f) { return f.severity == LintSeverity::Error; });
    const QString warnings = file ? warning_list(strings, report, *file) : QString();
    if (errors.isEmpty()) {
        if (!warnings.isEmpty())
            messages.warning(parent, warnings);
        return true;
    }
    // One question: the errors, the warnings beside them, then the choice.
    QString text = errors;
    if (!warnings.isEmpty())
        text += QStringLiteral("\n\n") + warnings;
    return messages.question(parent, text + QStringLiteral("\n\n") + qs(strings[s::kGoOnAnyway]),
                             DefaultAnswer::No);
}

void show_review_warnings(MessageService& messages, const StringTable& strings, QWidget* parent,
                          const LintReport& report, LintFile file) {
    if (const QString warnings = warning_list(strings, report, file); !warnings.isEmpty())
        messages.warning(parent, warnings);
}

bool overwrite_allowed(MessageService& messages, QWidget* parent, const std::filesystem::path& file,
                       const FileStamp& stamp, const QString& changed_text) {
    if (!file_changed_since(file, stamp))
        return true;
    return messages.question(
        parent, QStringLiteral("\"") + qs(shown_path(file)) + QStringLiteral("\"") + changed_text,
        DefaultAnswer::No);
}

} // namespace qx::gui
