#pragma once
// What the windows that save a file of the open configuration ask and show before writing it: the
// whole-configuration review, whose errors (data that overlaps, lies past the area sizes or over the
// error report) are listed with the choice to go on or go back, and whose warnings about the file
// being saved are shown without stopping anything; and the question before overwriting a file that
// another program changed after the window read it.
#include <QString>
#include <filesystem>
#include <optional>

#include "core/common/file_io.h"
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
                                const ParGenRecord* settings = nullptr,
                                const DiagnosisList* diagnosis = nullptr);

// True when the report holds no error, or when the user, shown the errors, chooses to go on; the
// question defaults to going back. With a `file`, the warnings that concern it are listed in that
// question, or, without errors, shown in a message of their own that stops nothing.
bool review_allows(MessageService& messages, const StringTable& strings, QWidget* parent,
                   const LintReport& report, std::optional<LintFile> file = std::nullopt);

// Shows, in one message, the report's warnings that concern `file`; nothing when there are none.
// Rows after a list's end are left out: the table windows ask about them before the review.
void show_review_warnings(MessageService& messages, const StringTable& strings, QWidget* parent,
                          const LintReport& report, LintFile file);

// True when `file` still holds what `stamp` recorded when the window read it, or when the user,
// asked with "<file>" + `changed_text`, chooses to overwrite it. The question defaults to No, which
// goes back to the window with nothing written.
bool overwrite_allowed(MessageService& messages, QWidget* parent, const std::filesystem::path& file,
                       const FileStamp& stamp, const QString& changed_text);

} // namespace qx::gui
