// Opening the Live View where the prober is built (live_view_stub.cpp stands in elsewhere).
#include "gui/live/live_view.h"

#include <QPointer>

#include "core/strings/slots.h"
#include "gui/live/ULiveView.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

bool live_view_built() {
    return true;
}

// The lambda keeps a reference to context and a QPointer to owner, so a deleted owner yields null
// instead of a dangling parent.
void register_live_view(ShellContext& context, QWidget* owner) {
    context.windows.add_on_demand(WindowId::LiveView,
                                  [&context, owner = QPointer<QWidget>(owner)]() -> QWidget* {
                                      if (!owner)
                                          return nullptr; // none once the program is ending
                                      return new TFLiveView(context, owner);
                                  });
}

void show_live_view(ShellContext& context, const AccessTable& table, const ParGenRecord& settings,
                    const DiagnosisList& diagnosis) {
    auto* view = context.windows.find_as<TFLiveView>(WindowId::LiveView);
    // Without a view, nothing is shown.
    if (!view)
        return;
    // The records are handed over before exec, so the view watches them from the start of the
    // modal loop.
    view->watch(table, settings, diagnosis);
    view->exec();
}

void set_live_view_button(StyledButton* button, const StringTable& strings, bool usable) {
    button->setText(text_of(strings, slot::live_view::kCaption));
    button->set_hint(text_of(strings, slot::live_view::kHint));
    button->setEnabled(usable);
}

} // namespace qx::gui
