#include "gui/tables/review_question.h"

#include <memory>

#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

namespace {

// Errors listed in the question; the rest are counted. The Set Access map lists them all.
constexpr int kErrorsShown = 8;

} // namespace

LintReport review_configuration(const AppState& state, const AccessTable* table,
                                const ParGenRecord* settings) {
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
    DiagnosisList diagnosis;
    (void)Read_Diagnosis_List(state.Diagnosis_File, diagnosis);
    return lint_configuration(*table, *settings, diagnosis);
}

bool review_allows(MessageService& messages, const StringTable& strings, QWidget* parent,
                   const LintReport& report) {
    namespace s = slot::review;
    if (!report.has_errors())
        return true;
    QString text = qs(strings[s::kErrorsFound]);
    int listed = 0;
    for (const LintFinding& f : report.findings) {
        if (f.severity != LintSeverity::Error)
            continue;
        if (listed++ < kErrorsShown)
            text += QStringLiteral("\n\u2022 ") + qs(f.message);
    }
    if (listed > kErrorsShown)
        text += QStringLiteral("\n") + qs(strings[s::kMoreErrors]) + QString::number(listed - kErrorsShown);
    text += QStringLiteral("\n\n") + qs(strings[s::kGoOnAnyway]);
    return messages.question(parent, text, DefaultAnswer::No);
}

} // namespace qx::gui
