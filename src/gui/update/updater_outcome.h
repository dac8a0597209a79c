#pragma once
// The line that tells how a run of the updater ended, for the two windows that start it: each gives
// its own texts (a slot per exit it has words for), the reading of the run is the same.
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/strings/string_table.h"
#include "core/update/transfer.h"
#include "platform/platform.h"

namespace qx::gui {

struct UpdaterOutcomeSlots {
    // Put before the reason a start failed; without it the reason stands alone.
    std::optional<int> not_started;
    int timed_out;
    // Put before the exit code of any exit not in `exits`.
    int failed;
    std::initializer_list<std::pair<update::UpdateResult, int>> exits;
};

QString updater_outcome_text(const platform::RunResult& run, const StringTable& strings,
                             const UpdaterOutcomeSlots& texts);

} // namespace qx::gui
