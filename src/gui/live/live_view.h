#pragma once
// Opening the Live View from the windows that offer it (Set Access, the main window), in every
// build. Where the prober is not built there is no Live View: the buttons are disabled and say why
// (live_view_stub.cpp stands in for live_view.cpp).
#include <QWidget>

namespace qx {
struct AccessTable;
struct DiagnosisList;
struct ParGenRecord;
class StringTable;
} // namespace qx

namespace qx::gui {

struct ShellContext;
class StyledButton;

// Whether this build has the Live View.
bool live_view_built();

// Registers the Live View under WindowId::LiveView, built on its first showing and owned by `owner`
// (nothing is built where the prober is not).
void register_live_view(ShellContext& context, QWidget* owner);

// Shows the Live View (modal) watching these records: the requests of both lists, the settings'
// areas and time-out, the diagnosis entries. Nothing where it is not built.
void show_live_view(ShellContext& context, const AccessTable& table, const ParGenRecord& settings,
                    const DiagnosisList& diagnosis);

// A button that opens the Live View: its caption and tool tip, enabled when `usable` and built.
void set_live_view_button(StyledButton* button, const StringTable& strings, bool usable);

} // namespace qx::gui
