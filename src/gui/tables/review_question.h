#pragma once
// The whole-configuration review before the configuration is saved or loaded into the device: its
// errors (data that overlaps, lies past the area sizes or over the error report) are listed and the
// user chooses to go on or go back. Warnings and hints stop nothing.
#include "core/tables/lint.h"

class QWidget;

namespace qx {
struct AppState;
}

namespace qx::gui {

class MessageService;

// The open configuration as it would be after saving: the parts given replace the saved files, the
// rest is read from the configuration folder. A file that cannot be read counts with its defaults;
// its own window or the compiler reports it.
LintReport review_configuration(const AppState& state, const AccessTable* table = nullptr,
                                const ParGenRecord* settings = nullptr);

// True when the report holds no error, or when the user, shown the errors, chooses to go on. The
// question defaults to going back.
bool review_allows(MessageService& messages, const StringTable& strings, QWidget* parent,
                   const LintReport& report);

} // namespace qx::gui
