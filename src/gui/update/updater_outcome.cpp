/*
 * Turns a platform run result into the updater's outcome line, checking in turn a start that
 * failed, a run that never finished, an exit listed in `exits`, and any other exit.
 */
#include "gui/update/updater_outcome.h"

#include "gui/widgets/qt_text.h"

namespace qx::gui {

QString updater_outcome_text(const platform::RunResult& run, const StringTable& strings,
                             const UpdaterOutcomeSlots& texts) {
    if (!run)
        return (texts.not_started ? qs(strings[*texts.not_started]) : QString()) + qs(run.error());
    if (!run->finished)
        return qs(strings[texts.timed_out]);
    // The first listed exit whose value equals the exit code wins, so a duplicate entry never
    // shows.
    for (const auto& [exit, text] : texts.exits)
        if (static_cast<int>(exit) == run->exit_code)
            return qs(strings[text]);
    return qs(strings[texts.failed]) + QString::number(run->exit_code);
}

} // namespace qx::gui
