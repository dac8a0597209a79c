#include "shell/window_registry.h"

namespace qx::gui {

// One window per id: adding an id again replaces its window in place, keeping the creation order.
void WindowRegistry::add(WindowId id, QWidget* window) {
    for (Entry& e : entries_) {
        if (e.id == id) {
            e.window = window;
            return;
        }
    }
    entries_.push_back({id, window});
}

QWidget* WindowRegistry::find(WindowId id) const {
    for (const Entry& e : entries_)
        if (e.id == id)
            return e.window;
    return nullptr;
}

void WindowRegistry::set_lang_all() const {
    for (const Entry& e : entries_)
        if (auto* w = dynamic_cast<LanguageWindow*>(e.window.data()))
            w->Set_Lang();
}

std::vector<WindowId> WindowRegistry::ids() const {
    std::vector<WindowId> result;
    for (const Entry& e : entries_)
        result.push_back(e.id);
    return result;
}

} // namespace qx::gui
