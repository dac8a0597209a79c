// Where the prober is not built there is no Live View: its buttons are disabled and say why.
#include "core/strings/slots.h"
#include "gui/live/live_view.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

bool live_view_built() {
    return false;
}

void register_live_view(ShellContext& context, QWidget*) {
    // Registered all the same, so that every build lists the same windows.
    context.windows.add_on_demand(WindowId::LiveView, []() -> QWidget* { return nullptr; });
}

void show_live_view(ShellContext&, const AccessTable&, const ParGenRecord&, const DiagnosisList&) {}

void set_live_view_button(StyledButton* button, const StringTable& strings, bool) {
    button->setText(text_of(strings, slot::live_view::kCaption));
    button->set_hint(text_of(strings, slot::live_view::kNotBuilt));
    button->setEnabled(false);
}

} // namespace qx::gui
