#include "shell/window_registry.h"

namespace qx::gui {

// One window per id: adding an id again replaces its window in place, keeping the creation order.
void Window_Registry::add(Window_Id id, QWidget* window) {
    for (Entry& e : entries_) {
        if (e.id == id) {
            e.window = window;
            return;
        }
    }
    entries_.push_back({id, window});
}

QWidget* Window_Registry::find(Window_Id id) const {
    for (const Entry& e : entries_)
        if (e.id == id)
            return e.window;
    return nullptr;
}

void Window_Registry::Set_Lang_All() const {
    for (const Entry& e : entries_)
        if (auto* w = dynamic_cast<Language_Window*>(e.window.data()))
            w->Set_Lang();
}

std::vector<Window_Id> Window_Registry::ids() const {
    std::vector<Window_Id> result;
    for (const Entry& e : entries_)
        result.push_back(e.id);
    return result;
}

} // namespace qx::gui
